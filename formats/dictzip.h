// The uncompressed bytes of a file that may be stored plain, gzipped or dictzipped, read at any offset. Which
// of the three it is comes from the file's first bytes, never from its name: a ".dz" that is plain gzip (or
// not compressed at all) is read as what it is.
//
// A dictzip file is gzip whose header carries a chunk table (the "RA" subfield of the extra field): the text
// is cut into chunks of one length, each deflated after a full flush, so that a byte range is read by
// inflating only the chunks it touches. Plain gzip has no such table: it is inflated front to back, which
// makes forward reads cheap; a read further back resumes at the last of the places noted on the way (every
// 256 KiB or so, each with the 32 KiB of text before it), or for the second and later members of a
// concatenated file, at the start of the file.
//
// Nothing the file says is trusted: a chunk table that points past the end of the file, a header that ends
// early, data that does not inflate to what the table promises, all end in a SourceError naming the file.
#pragma once

#include "formats/bytesource.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace store {

class CompressedFile {
public:
    enum class Kind { Plain, Gzip, Dictzip };

    // Opens the file and reads its header; throws SourceError "<path>: <reason>".
    explicit CompressedFile(const QString &path);
    // Bytes held in memory, named `name` in messages (the fuzz targets read this way).
    CompressedFile(const QByteArray &bytes, const QString &name);
    ~CompressedFile();
    CompressedFile(const CompressedFile &) = delete;
    CompressedFile &operator=(const CompressedFile &) = delete;

    Kind kind() const;
    // The number of uncompressed bytes; -1 for gzip until it has been read to its end (the size a gzip
    // trailer gives is only the size modulo 4 GiB, and only of the last member).
    qint64 size() const;
    // Up to `length` uncompressed bytes from `offset`; fewer when the data ends first (none at or past the
    // end). Throws SourceError when the file is damaged or cannot be read.
    QByteArray read(qint64 offset, qint64 length);
    const QString &name() const;

    // The chunk table of a dictzip file (0 for the other kinds).
    int chunkLength() const;
    int chunkCount() const;

    class Body; // the reading of one kind, in dictzip.cpp

private:
    QString m_name;
    std::unique_ptr<Body> m_body;
};

// The uncompressed bytes of a plain, gzipped or dictzipped file as a stream, front to back (the cheap way
// for gzip). The file is opened at the first read, so that making the source never fails; its size is -1
// until the file knows it (a dictzip file at once, a gzip file at its end).
std::unique_ptr<ByteSource> compressedByteSource(const QString &path);

} // namespace store
