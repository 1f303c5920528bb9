// The lines of a byte stream, for the source forms that are UTF-8 by definition (TSV, StarDict tabfile).
// Streaming from any ByteSource, with the bounds that keep a hostile or broken stream from growing memory
// or hiding its damage: a line may be at most kMaxLineBytes long, a zero byte stops the reading as soon as
// it is read (not when its line ends), and a carriage return that does not end a line (old Mac line ends)
// is refused with its line. UTF-16 text is recognised from its first bytes and refused with the way to
// convert it.
#pragma once

#include "formats/bytesource.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace store {

// The longest line a source reader takes, line end excluded: far beyond any real article, small enough
// that an endless line stops long before it troubles the machine.
constexpr qsizetype kMaxLineBytes = qsizetype(64) << 20;

// The reason given for a lone carriage return, shared by every reader.
QString loneCarriageReturnReason();
// The reason given for a line over kMaxLineBytes.
QString lineTooLongReason();

class ByteLines {
public:
    explicit ByteLines(const QString &path);                // opened by open()
    explicit ByteLines(std::unique_ptr<ByteSource> source); // already open

    // Opens the path (when given one) and looks at the first bytes. Throws SourceError.
    void open();
    // The next line without its LF (or CR LF); the bytes stay valid until the next call. False at the end.
    bool next(const char *&begin, qsizetype &size);

    qint64 lineNumber() const { return m_line; } // of the line last returned
    qint64 bytesRead() const { return m_consumed; }
    qint64 totalBytes() const;
    const QString &name() const { return m_name; }

    [[noreturn]] void fail(qint64 line, const QString &reason) const;

    // For a form that has a place for a raw CR inside a line (the TSV headword): the reader looks itself.
    void acceptCarriageReturnsInLines() { m_refuseLoneCarriageReturns = false; }

private:
    bool fill(); // reads more; false at the end of the stream
    void refuseZeroBytes(qsizetype from) const;
    void refuseUtf16() const;

    QString m_name;
    std::unique_ptr<ByteSource> m_source;
    QByteArray m_buffer;
    qsizetype m_start = 0; // first byte not yet handed out
    qsizetype m_end = 0;   // end of the bytes read
    bool m_eof = false;
    bool m_refuseLoneCarriageReturns = true;
    qint64 m_line = 0;
    qint64 m_consumed = 0;
};

} // namespace store
