// Streaming reader of the builder's source form: one entry per line, headword TAB article, with the escapes
// backslash-n, backslash-t, backslash-r and a doubled backslash in the article. Checks each line as it goes
// and reports the first bad one with file and line.
#pragma once

#include "formats/bytelines.h"
#include "formats/entrysource.h"

#include <QByteArray>
#include <QString>

namespace store {

// Undoes the article escapes; any other backslash is kept as it stands.
QByteArray unescapeArticle(const QByteArray &escaped);

class TsvSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false; // keep such bytes verbatim instead of rejecting the line
    };

    TsvSource(const QString &path, Options options); // "-" is standard input
    TsvSource(std::unique_ptr<ByteSource> source, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;

    qint64 bytesRead() const override { return m_lines.bytesRead(); }
    qint64 totalBytes() const override { return m_lines.totalBytes(); }
    const QString &path() const override { return m_lines.name(); }
    const char *formatName() const override { return "tsv"; }

private:
    [[noreturn]] void failLine(const QString &reason) const;

    Options m_options;
    ByteLines m_lines;
};

} // namespace store
