// Streaming reader of the builder's source form: one entry per line, headword TAB article, with the escapes
// backslash-n, backslash-t, backslash-r and a doubled backslash in the article. Checks each line as it goes
// and reports the first bad one with file and line. Also the common face of every reader the builder takes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

namespace store {

// A source that cannot be read or holds a bad line; what() is "<file>:<line>: <reason>" (or "<file>:
// <reason>").
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct SourceEntry {
    QByteArray headword;
    QByteArray article;
    qint64 line = 0;
};

// A reader of dictionary entries, one at a time, so that memory does not grow with the source. Every entry it
// hands over has a headword that is not blank and fits its field; unless told to keep them, both texts are
// UTF-8 the store reads faithfully. Errors are SourceError naming the file and line.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Opens the source; throws SourceError when it cannot be read.
    virtual void open() = 0;
    // Reads the next entry; false at the end of the source. Throws SourceError for bad input.
    virtual bool next(SourceEntry &entry) = 0;
    // How far the reading has come, in bytes of the file, for progress reports.
    virtual qint64 bytesRead() const = 0;
    virtual qint64 totalBytes() const = 0;
    virtual const QString &path() const = 0;
};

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
