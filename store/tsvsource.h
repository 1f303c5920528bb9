// Streaming reader of the builder's source form: one entry per line, headword TAB article, with the escapes
// backslash-n, backslash-t and a doubled backslash in the article. Checks each line as it goes and
// reports the first bad one with file and line.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

namespace store {

// A source that cannot be read or holds a bad line; what() is "<file>:<line>: <reason>" (or "<file>: <reason>").
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct SourceEntry {
    QByteArray headword;
    QByteArray article;
    qint64 line = 0;
};

// Undoes the article escapes; any other backslash is kept as it stands.
QByteArray unescapeArticle(const QByteArray &escaped);

class TsvSource {
public:
    struct Options {
        bool keepInvalidUtf8 = false; // keep such bytes verbatim instead of rejecting the line
    };

    TsvSource(const QString &path, Options options);

    // Opens the file; throws SourceError when it cannot be read.
    void open();
    // Reads the next entry; false at the end of the file. Throws SourceError for a bad line.
    bool next(SourceEntry &entry);

    qint64 bytesRead() const { return m_file.pos(); }
    qint64 totalBytes() const { return m_file.size(); }
    const QString &path() const { return m_path; }

private:
    [[noreturn]] void failLine(const QString &reason) const;

    QString m_path;
    Options m_options;
    QFile m_file;
    qint64 m_line = 0;
};

} // namespace store
