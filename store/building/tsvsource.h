// Streaming reader of the builder's source form: one entry per line, headword TAB article, with the escapes
// backslash-n, backslash-t, backslash-r and a doubled backslash in the article. Checks each line as it goes
// and reports the first bad one with file and line. Also the common face of every reader the builder takes.
#pragma once

#include "store/building/bytelines.h"

#include <QByteArray>
#include <QString>

namespace store {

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
    // How far the reading has come, in bytes of the stream, for progress reports.
    virtual qint64 bytesRead() const = 0;
    // The size of the stream; -1 when it has none known in advance (a pipe, a device, standard input).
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

    TsvSource(const QString &path, Options options); // "-" is standard input
    TsvSource(std::unique_ptr<ByteSource> source, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;

    qint64 bytesRead() const override { return m_lines.bytesRead(); }
    qint64 totalBytes() const override { return m_lines.totalBytes(); }
    const QString &path() const override { return m_lines.name(); }

private:
    [[noreturn]] void failLine(const QString &reason) const;

    Options m_options;
    ByteLines m_lines;
};

} // namespace store
