// Streaming reader of StarDict "tabfile" sources: one entry per line, headword TAB definition, split at the
// first TAB; in the definition "\n" is a line break, "\t" a tab and "\\" a backslash (any other backslash
// stays). A trailing CR and a leading UTF-8 byte-order mark are dropped; blank lines are skipped; a line
// without a TAB is an error naming its line. Repeated headwords are separate senses of the format, so they
// stay separate rows.
#pragma once

#include "store/building/entrysource.h"

#include <QFile>

namespace store {

class TabfileSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false;
    };

    TabfileSource(const QString &path, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override { return m_consumed; }
    qint64 totalBytes() const override { return m_file.size(); }
    const QString &path() const override { return m_path; }

private:
    bool readLine(QByteArray &line);

    QString m_path;
    Options m_options;
    QFile m_file;
    qint64 m_line = 0;
    qint64 m_consumed = 0;
};

// The definition escapes undone.
QByteArray unescapeTabfileDefinition(QByteArrayView escaped);

} // namespace store
