// Reads a text file line by line as Unicode, whatever encoding a dictionary source arrives in: UTF-16
// (little- or big-endian, with a byte-order mark or recognised by its zero bytes), UTF-8 (with or without a
// mark), or a Windows code page that the file's own #SOURCE_CODE_PAGE header names. Streaming: only the
// current chunk and line are held, and a line is at most kMaxLineBytes long. Bad text, a zero byte (found as
// it is read) and a carriage return that does not end a line stop the reading with a SourceError naming the
// file and line.
#pragma once

#include "formats/bytelines.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace store {

class TextLines {
public:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, CodePage };

    explicit TextLines(const QString &path);                // "-" is standard input; opened by open()
    explicit TextLines(std::unique_ptr<ByteSource> source); // already open

    // Opens the file and decides its encoding from its first bytes. Throws SourceError.
    void open();
    // The next line without its line end (LF or CRLF) and without a byte-order mark; false at the end.
    bool next(QString &line);

    qint64 lineNumber() const { return m_line; } // of the line last returned
    Encoding encoding() const { return m_encoding; }
    const QString &codePage() const { return m_codePage; } // the decoder's name when encoding() is CodePage
    qint64 bytesRead() const { return m_consumed; }
    qint64 totalBytes() const { return m_source ? m_source->size() : sizeOfPath(m_path); }
    const QString &path() const { return m_path; }

    [[noreturn]] void fail(qint64 line, const QString &reason) const;

private:
    bool fill(); // reads more bytes into m_raw; false at the end of the file
    bool nextBytes(const char *&begin, qsizetype &size); // one line of an 8-bit encoding
    bool nextUnits(QString &line);                       // one line of UTF-16
    void detect();
    void refuseZeroBytes(qsizetype from) const; // in the raw bytes of an 8-bit encoding

    QString m_path;
    std::unique_ptr<ByteSource> m_source;
    Encoding m_encoding = Encoding::Utf8;
    QString m_codePage;
    QStringDecoder m_decoder;
    QByteArray m_raw;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    bool m_eof = false;
    bool m_detected = false;
    QString m_units; // decoded UTF-16 not yet handed out
    qsizetype m_unitStart = 0;
    qint64 m_line = 0;
    qint64 m_consumed = 0;
};

} // namespace store
