#include "formats/bytelines.h"

#include <cstring>

namespace store {

namespace {

// Big enough that the reading costs next to nothing per line.
constexpr qsizetype kReadChunk = 1 << 20;

qint64 lineEndsIn(const char *p, qsizetype size) {
    qint64 count = 0;
    const char *const end = p + size;
    while (p < end) {
        const void *lf = std::memchr(p, '\n', size_t(end - p));
        if (!lf)
            break;
        ++count;
        p = static_cast<const char *>(lf) + 1;
    }
    return count;
}

} // namespace

QString loneCarriageReturnReason() {
    return QStringLiteral("a carriage return (CR) that does not end a line: lines must end in LF or CR LF "
                          "(a file with old Mac line ends can be converted with tr '\\r' '\\n')");
}

QString lineTooLongReason() {
    return QStringLiteral("the line is longer than %1 MiB (no line end found)").arg(kMaxLineBytes >> 20);
}

ByteLines::ByteLines(const QString &path) : m_name(path) {}

qint64 ByteLines::totalBytes() const {
    return m_source ? m_source->size() : sizeOfPath(m_name);
}

ByteLines::ByteLines(std::unique_ptr<ByteSource> source)
    : m_name(source->name()), m_source(std::move(source)) {}

void ByteLines::fail(qint64 line, const QString &reason) const {
    throw SourceError(QStringLiteral("%1:%2: %3").arg(m_name).arg(line).arg(reason));
}

void ByteLines::open() {
    if (!m_source)
        m_source = openByteSource(m_name);
    const qint64 size = m_source->size();
    // A small source known in advance gets a small buffer: reading many small inputs (as fuzzing does)
    // then costs no large allocation each.
    m_buffer.resize(size >= 0 ? std::clamp<qint64>(size + 1, 256, kReadChunk) : kReadChunk);
    // The first bytes decide whether the text is UTF-16; read until there are enough of them.
    while (m_end < 4096 && !m_eof) {
        const qsizetype got = m_source->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        m_eof = got == 0;
        m_end += got;
        if (m_end == m_buffer.size() && !m_eof)
            m_buffer.resize(m_buffer.size() * 2);
    }
    refuseUtf16();
    refuseZeroBytes(0);
}

void ByteLines::refuseUtf16() const {
    const auto *p = reinterpret_cast<const unsigned char *>(m_buffer.constData());
    const qsizetype n = m_end;
    const char *order = nullptr;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        order = "LE";
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        order = "BE";
    } else {
        // Without a mark, UTF-16 shows itself by the zero half of every ASCII character.
        const qsizetype pairs = std::min<qsizetype>(n, 4096) / 2;
        qsizetype zerosEven = 0, zerosOdd = 0;
        for (qsizetype i = 0; i < pairs; ++i) {
            zerosEven += p[2 * i] == 0;
            zerosOdd += p[2 * i + 1] == 0;
        }
        // Text in another script shows it less: then every zero byte has the same place in its pair (UTF-8
        // text holds no zero bytes at all). A zero byte or two alone is damage, not UTF-16.
        auto utf16 = [pairs](qsizetype zeros, qsizetype others) {
            return zeros >= 2 && zeros > 2 * others && (zeros * 4 >= pairs || others == 0);
        };
        if (utf16(zerosOdd, zerosEven))
            order = "LE";
        else if (utf16(zerosEven, zerosOdd))
            order = "BE";
    }
    if (order)
        throw SourceError(QStringLiteral("%1: the text is UTF-16 (%2), but this form is read as UTF-8; "
                                         "convert it first: iconv -f UTF-16%3 -t UTF-8 %1 > %1.utf8")
                              .arg(m_name, QLatin1String(order[0] == 'L' ? "little-endian" : "big-endian"),
                                   QLatin1String(order)));
}

void ByteLines::refuseZeroBytes(qsizetype from) const {
    const void *zero = std::memchr(m_buffer.constData() + from, '\0', size_t(m_end - from));
    if (!zero)
        return;
    const qsizetype at = static_cast<const char *>(zero) - m_buffer.constData();
    fail(m_line + 1 + lineEndsIn(m_buffer.constData() + m_start, at - m_start),
         QStringLiteral("zero byte in the line"));
}

bool ByteLines::fill() {
    if (m_eof)
        return false;
    if (m_start > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_start, size_t(m_end - m_start));
        m_end -= m_start;
        m_start = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    const qsizetype got = m_source->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += got;
    refuseZeroBytes(m_end - got);
    return true;
}

bool ByteLines::next(const char *&begin, qsizetype &size) {
    qsizetype scanned = m_start; // the bytes before this hold no line end
    for (;;) {
        const char *data = m_buffer.constData();
        const void *lineEnd =
            scanned < m_end ? std::memchr(data + scanned, '\n', size_t(m_end - scanned)) : nullptr;
        if (lineEnd || (m_eof && m_start < m_end)) {
            begin = data + m_start;
            size = lineEnd ? static_cast<const char *>(lineEnd) - begin : m_end - m_start;
            m_start += lineEnd ? size + 1 : size;
            m_consumed += lineEnd ? size + 1 : size;
            ++m_line;
            if (size > 0 && begin[size - 1] == '\r')
                --size;
            if (size > kMaxLineBytes)
                fail(m_line, lineTooLongReason());
            if (m_refuseLoneCarriageReturns && std::memchr(begin, '\r', size_t(size)))
                fail(m_line, loneCarriageReturnReason());
            return true;
        }
        if (m_eof)
            return false;
        scanned = m_end;
        if (m_end - m_start > kMaxLineBytes) {
            const bool carriageReturn = std::memchr(data + m_start, '\r', size_t(m_end - m_start));
            fail(m_line + 1, carriageReturn ? loneCarriageReturnReason() : lineTooLongReason());
        }
        const qsizetype before = m_start;
        fill();
        scanned -= before - m_start; // fill() moved the unread bytes to the front
    }
}

} // namespace store
