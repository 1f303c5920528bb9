// Streaming reader of StarDict "tabfile" sources: one entry per line, headword TAB definition, split at the
// first TAB; in the definition "\n" is a line break, "\t" a tab and "\\" a backslash (any other backslash
// stays). A trailing CR and a leading UTF-8 byte-order mark are dropped; blank lines are skipped; a line
// without a TAB is an error naming its line. Repeated headwords are separate senses of the format, so they
// stay separate rows.
#pragma once

#include "formats/bytelines.h"
#include "formats/entrysource.h"

namespace store {

class TabfileSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false;
    };

    TabfileSource(const QString &path, Options options); // "-" is standard input
    TabfileSource(std::unique_ptr<ByteSource> source, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override { return m_lines.bytesRead(); }
    qint64 totalBytes() const override { return m_lines.totalBytes(); }
    const QString &path() const override { return m_lines.name(); }
    const char *formatName() const override { return "tabfile"; }

private:
    Options m_options;
    ByteLines m_lines;
};

// The definition escapes undone.
QByteArray unescapeTabfileDefinition(QByteArrayView escaped);

} // namespace store
