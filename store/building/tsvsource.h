// Streaming reader of the builder's source form: one entry per line, headword TAB article, with the escapes
// backslash-n, backslash-t, backslash-r and a doubled backslash in the article. Checks each line as it goes
// and reports the first bad one with file and line.
#pragma once

#include "store/building/entrysource.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace store {

// Undoes the article escapes; any other backslash is kept as it stands.
QByteArray unescapeArticle(const QByteArray &escaped);

class TsvSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false; // keep such bytes verbatim instead of rejecting the line
    };

    TsvSource(const QString &path, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;

    qint64 bytesRead() const override { return m_consumed; }
    qint64 totalBytes() const override { return m_file.size(); }
    const QString &path() const override { return m_path; }

private:
    [[noreturn]] void failLine(const QString &reason) const;
    // The next line without its line end, pointing into the buffer until the following call; false at the
    // end.
    bool readLine(const char *&begin, qsizetype &size);

    QString m_path;
    Options m_options;
    QFile m_file;
    qint64 m_line = 0;
    qint64 m_consumed = 0; // file offset just past the last line handed out
    QByteArray m_buffer;   // read ahead; holds at least one whole line while it is being looked at
    qsizetype m_start = 0; // first unread byte in m_buffer
    qsizetype m_end = 0;   // end of the bytes read into m_buffer
    bool m_eof = false;
};

} // namespace store
