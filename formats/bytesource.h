// Where a source reader gets its bytes: an open stream of any kind. A regular file, a pipe, a FIFO, a
// terminal, a character device or standard input are all read the same way, to their end; only a regular
// file (and memory) has a size known before the reading. A read error is an error, never an early end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <stdexcept>

namespace store {

// A source that cannot be read or holds a bad line; what() is "<file>:<line>: <reason>" (or "<file>:
// <reason>").
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `capacity` bytes into `into`; 0 only at the end. Throws SourceError naming the source when the
    // system reports an error.
    virtual qsizetype read(char *into, qsizetype capacity) = 0;
    // The number of bytes the source holds in all, or -1 when the stream does not know it in advance.
    virtual qint64 size() const = 0;
    // The name that messages give: the path as the user wrote it ("-" is standard input).
    virtual const QString &name() const = 0;
};

// Opens a path for reading ("-" is standard input). Throws SourceError "<path>: cannot read: <reason>"
// when it cannot be opened or is a directory.
std::unique_ptr<ByteSource> openByteSource(const QString &path);

// What size() of openByteSource(path) will say, without opening it (a FIFO would wait for its writer).
qint64 sizeOfPath(const QString &path);

// Bytes held in memory (not copied: they must outlive the source), named `name` in messages.
std::unique_ptr<ByteSource> memoryByteSource(QByteArrayView bytes, const QString &name);

} // namespace store
