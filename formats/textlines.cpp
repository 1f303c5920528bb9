/*
 * Splits a text of unknown encoding into QString lines. open() loads the first chunk and detect()
 * settles the encoding from it; next() then takes lines from nextBytes() for UTF-8 and code pages,
 * or from nextUnits() for UTF-16, so open() must run first. Both draw on m_raw, whose unread bytes
 * lie between m_start and m_end, and call fill() for more, which may move or reallocate them.
 * m_line counts the lines already returned, so errors found before a line is complete name m_line
 * + 1.
 */
#include "formats/textlines.h"

#include "formats/tsvsource.h"

#include <QByteArrayView>
#include <cstring>

namespace store {

namespace {

// Also how much of the file (at least) the encoding is decided on: the header and many cards.
constexpr qsizetype kChunk = 1 << 20;

// Offset of the first byte that does not start or continue well-formed UTF-8, or -1. With cutEndAllowed, a
// sequence that the end of the bytes cuts short counts as well-formed (the rest is still unread).
qsizetype firstInvalidUtf8(const char *bytes, qsizetype size, bool cutEndAllowed) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0; // no overlong forms
            else if (b == 0xED)
                high = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 would be an overlong form, and after F4 one above 8F
            // would pass U+10FFFF, the last code point.
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            // 80 to C1 and F5 to FF cannot start a character: they are continuation bytes,
            // overlong starts or values beyond Unicode.
            return i;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= size)
                return cutEndAllowed ? -1 : i;
            const unsigned char next = p[i + k];
            if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}

qint64 lineAt(const char *bytes, qsizetype offset) {
    qint64 line = 1;
    for (qsizetype i = 0; i < offset; ++i)
        line += bytes[i] == '\n';
    return line;
}

// The decoder name for the value of a #SOURCE_CODE_PAGE header among the first bytes; empty when there is
// none. `where` gets the header's line for an error about its value.
QString declaredCodePage(QByteArrayView probe, QString *unknown, qint64 *where) {
    // Only the first occurrence is looked at, and it counts only at the very start or right after
    // a line end.
    const qsizetype at = probe.indexOf(QByteArrayView("#SOURCE_CODE_PAGE"));
    if (at < 0 || (at > 0 && probe.at(at - 1) != '\n'))
        return QString();
    *where = lineAt(probe.data(), at);
    qsizetype i = at + qsizetype(std::strlen("#SOURCE_CODE_PAGE"));
    while (i < probe.size() && (probe.at(i) == ' ' || probe.at(i) == '\t'))
        ++i;
    if (i < probe.size() && probe.at(i) == '"')
        ++i;
    qsizetype end = i;
    while (end < probe.size() && probe.at(end) != '"' && probe.at(end) != '\n' && probe.at(end) != '\r')
        ++end;
    const QByteArray value = probe.sliced(i, end - i).toByteArray().trimmed();
    static const struct {
        const char *value;
        const char *codec;
    } kPages[] = {
        {"Cyrillic", "windows-1251"}, {"Latin", "windows-1252"},   {"EasternEuropean", "windows-1250"},
        {"Greek", "windows-1253"},    {"Turkish", "windows-1254"}, {"Hebrew", "windows-1255"},
        {"Arabic", "windows-1256"},   {"Baltic", "windows-1257"},  {"Vietnamese", "windows-1258"},
    };
    // The match is exact, case included. A value not in the table goes to `unknown` for detect()
    // to judge; an empty one leaves `unknown` empty, which detect() treats like no header.
    for (const auto &page : kPages)
        if (value == page.value)
            return QString::fromLatin1(page.codec);
    *unknown = QString::fromLatin1(value);
    return QString();
}

} // namespace

TextLines::TextLines(const QString &path) : m_path(path) {}

// m_path has to be declared before m_source: members are initialised in declaration order, and the
// name must be read before the source is moved away.
TextLines::TextLines(std::unique_ptr<ByteSource> source)
    : m_path(source->name()), m_source(std::move(source)) {}

// Always throws, so callers need no return after it and may rely on the checked condition from
// there on.
void TextLines::fail(qint64 line, const QString &reason) const {
    throw SourceError(QStringLiteral("%1:%2: %3").arg(m_path).arg(line).arg(reason));
}

void TextLines::open() {
    if (!m_source)
        m_source = openByteSource(m_path);
    // A small source known in advance gets a small buffer (fuzzing reads many small inputs).
    const qint64 size = m_source->size();
    // The one byte beyond the size leaves room for the read that finds the end, so fill() need not
    // double the buffer for it: 1000 bytes get a buffer of 1001. A negative size means unknown and
    // takes the full chunk.
    m_raw.resize(size >= 0 ? std::clamp<qint64>(size + 1, 256, kChunk) : kChunk);
    // One read may bring less than asked for, so this repeats until the chunk is full or the
    // source ends.
    while (m_end < kChunk && fill()) {
    }
    detect();
    // fill() could not check these bytes while the encoding was open. UTF-16 is left out because
    // nextUnits() looks for zeros in whole units.
    if (m_encoding == Encoding::Utf8 || m_encoding == Encoding::CodePage)
        refuseZeroBytes(m_start);
}

void TextLines::refuseZeroBytes(qsizetype from) const {
    const void *zero = std::memchr(m_raw.constData() + from, '\0', size_t(m_end - from));
    if (!zero)
        return;
    const qsizetype at = static_cast<const char *>(zero) - m_raw.constData();
    // m_start is where line m_line + 1 begins, and lineAt() already counts that line as 1, hence
    // the - 1. With 4 lines returned and two line ends before the zero, this gives 4 + 1 + 3 - 1 =
    // 7.
    fail(m_line + 1 + lineAt(m_raw.constData() + m_start, at - m_start) - 1,
         QStringLiteral("zero byte in the line"));
}

bool TextLines::fill() {
    if (m_eof)
        return false;
    // Unread bytes move to the front, so offsets and pointers into m_raw that a caller took
    // earlier no longer fit.
    if (m_start > 0) {
        std::memmove(m_raw.data(), m_raw.constData() + m_start, size_t(m_end - m_start));
        m_end -= m_start;
        m_start = 0;
    }
    // Still full after the move means the unread bytes alone fill the buffer, so only growing
    // makes room.
    if (m_end == m_raw.size())
        m_raw.resize(m_raw.size() * 2);
    const qsizetype got = m_source->read(m_raw.data() + m_end, m_raw.size() - m_end);
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += got;
    // Before the encoding is known, zero bytes may be the halves of UTF-16 characters.
    if (m_detected && (m_encoding == Encoding::Utf8 || m_encoding == Encoding::CodePage))
        refuseZeroBytes(m_end - got);
    return true;
}

// The order decides: a byte-order mark wins, then the zero pattern of UTF-16, then valid UTF-8
// with non-ASCII characters, then the header, and last plain ASCII.
void TextLines::detect() {
    m_detected = true;
    const auto *p = reinterpret_cast<const unsigned char *>(m_raw.constData());
    const qsizetype n = m_end;
    auto skip = [&](qsizetype bytes) {
        m_start = bytes;
        m_consumed = bytes;
    };
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        m_encoding = Encoding::Utf16LE;
        skip(2);
        return;
    }
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        m_encoding = Encoding::Utf16BE;
        skip(2);
        return;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        m_encoding = Encoding::Utf8;
        skip(3);
        return;
    }
    // Without a mark, UTF-16 shows itself by the zero half of every ASCII character (the header is ASCII).
    const qsizetype pairs = std::min<qsizetype>(n, 4096) / 2;
    qsizetype zerosEven = 0, zerosOdd = 0;
    // An ASCII character has its zero in the second byte of the pair in little-endian (41 00 for
    // A) and in the first in big-endian (00 41).
    for (qsizetype i = 0; i < pairs; ++i) {
        zerosEven += p[2 * i] == 0;
        zerosOdd += p[2 * i + 1] == 0;
    }
    // At least a quarter of the pairs must have the zero on this side, and more than twice as many
    // as on the other. For 2048 pairs that is 512 or more here, with at most 255 there when there
    // are just 512.
    if (pairs > 0 && zerosOdd * 4 >= pairs && zerosOdd > 2 * zerosEven) {
        m_encoding = Encoding::Utf16LE;
        return;
    }
    if (pairs > 0 && zerosEven * 4 >= pairs && zerosEven > 2 * zerosOdd) {
        m_encoding = Encoding::Utf16BE;
        return;
    }
    const QByteArrayView probe(m_raw.constData(), n);
    // Unless the source has ended, the probe may stop in the middle of a character, which must not
    // count against UTF-8.
    const qsizetype invalid = firstInvalidUtf8(probe.data(), n, !m_eof);
    bool nonAscii = false;
    for (qsizetype i = 0; i < n && !nonAscii; ++i)
        nonAscii = p[i] >= 0x80;
    QString unknown;
    qint64 headerLine = 0;
    const QString page = declaredCodePage(probe, &unknown, &headerLine);
    if (invalid < 0 && nonAscii) {
        m_encoding = Encoding::Utf8; // real UTF-8 text outweighs a header left over from a conversion
        return;
    }
    if (!unknown.isEmpty())
        fail(headerLine, QStringLiteral("unknown #SOURCE_CODE_PAGE \"%1\"").arg(unknown));
    // Reached with ASCII only or with invalid UTF-8. ASCII so far says nothing about the bytes
    // after the probe, so the header's word is taken for them.
    if (!page.isEmpty()) {
        m_encoding = Encoding::CodePage;
        m_codePage = page;
        m_decoder = QStringDecoder(page.toLatin1().constData());
        if (!m_decoder.isValid())
            fail(headerLine, QStringLiteral("the code page %1 is not available here").arg(page));
        return;
    }
    // ASCII without a header is read as UTF-8; next() still checks each line, so other bytes
    // further on are refused there.
    if (invalid < 0) {
        m_encoding = Encoding::Utf8;
        return;
    }
    fail(lineAt(probe.data(), invalid),
         QStringLiteral(
             "the text is neither UTF-8 nor UTF-16, and no #SOURCE_CODE_PAGE header names its code page"));
}

// The line is handed out as a pointer into m_raw, without its line end, and lasts only until the
// next fill().
bool TextLines::nextBytes(const char *&begin, qsizetype &size) {
    qsizetype scanned = m_start;
    for (;;) {
        if (scanned < m_end) {
            const char *data = m_raw.constData();
            const void *lineEnd = std::memchr(data + scanned, '\n', size_t(m_end - scanned));
            if (lineEnd) {
                begin = data + m_start;
                size = static_cast<const char *>(lineEnd) - begin;
                m_start += size + 1;
                m_consumed += size + 1;
                return true;
            }
            scanned = m_end;
        }
        // Checked before more is read, so a text without line ends cannot grow the buffer without
        // bound. A text whose lines end in CR alone looks like one endless line, hence the
        // separate reason.
        if (m_end - m_start > kMaxLineBytes)
            fail(m_line + 1, std::memchr(m_raw.constData() + m_start, '\r', size_t(m_end - m_start))
                                 ? loneCarriageReturnReason()
                                 : lineTooLongReason());
        const qsizetype before = m_start;
        if (!fill()) {
            // Nothing left after the last line end: a closing line end does not give an extra
            // empty line.
            if (m_start == m_end)
                return false;
            begin = m_raw.constData() + m_start; // a last line without a line end
            size = m_end - m_start;
            m_start = m_end;
            m_consumed += size;
            return true;
        }
        // Keeps the search from starting over: with m_start 1000 and scanned 1500, the move puts
        // m_start at 0 and scanned at 500.
        scanned -= before - m_start; // fill() moved the unread bytes to the front
    }
}

bool TextLines::nextUnits(QString &line) {
    const bool little = m_encoding == Encoding::Utf16LE;
    qsizetype scanned = m_unitStart; // the units before this hold no line end
    for (;;) {
        const qsizetype lineEnd = m_units.indexOf(QChar(u'\n'), scanned);
        if (lineEnd >= 0) {
            line = m_units.mid(m_unitStart, lineEnd - m_unitStart);
            m_unitStart = lineEnd + 1;
            break;
        }
        // Returned lines are cut from m_units only when more units are needed, not one by one, so
        // m_unitStart is 0 from here on.
        if (m_unitStart > 0) {
            m_units.remove(0, m_unitStart);
            m_unitStart = 0;
        }
        scanned = m_units.size();
        if (m_units.size() > kMaxLineBytes / 2)
            fail(m_line + 1,
                 m_units.contains(QChar(u'\r')) ? loneCarriageReturnReason() : lineTooLongReason());
        // A single byte left over is half a unit; fill() keeps it in front of the new bytes so the
        // pair joins up.
        if (m_end - m_start < 2 && !fill()) {
            if (m_end - m_start == 1)
                fail(m_line + 1,
                     QStringLiteral("the UTF-16 text has an odd number of bytes (%1): its last character "
                                    "is cut off")
                         .arg(m_consumed + 1));
            if (m_units.isEmpty())
                return false;
            line = m_units; // a last line without a line end
            m_units.clear();
            break;
        }
        const auto *p = reinterpret_cast<const unsigned char *>(m_raw.constData() + m_start);
        const qsizetype count = (m_end - m_start) / 2;
        const qsizetype at = m_units.size();
        m_units.resize(at + count);
        QChar *out = m_units.data() + at;
        bool zero = false;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t unit =
                little ? char16_t(p[2 * i] | (p[2 * i + 1] << 8)) : char16_t((p[2 * i] << 8) | p[2 * i + 1]);
            out[i] = QChar(unit);
            zero = zero || unit == 0;
        }
        // The whole block is checked at once, so a zero stops the reading before earlier lines of
        // the same block are returned. The line ends before it give its line.
        if (zero) {
            const qsizetype first = m_units.indexOf(QChar(0), at);
            fail(m_line + 1 +
                     QStringView(m_units).sliced(m_unitStart, first - m_unitStart).count(QChar(u'\n')),
                 QStringLiteral("zero character (U+0000) in the line"));
        }
        m_start += count * 2;
        m_consumed += count * 2;
    }
    ++m_line;
    if (line.endsWith(QChar(u'\r')))
        line.chop(1);
    // The loop's limit covers only units without a line end, so a line completed within a block is
    // measured here, its CR not counted.
    if (line.size() > kMaxLineBytes / 2)
        fail(m_line, lineTooLongReason());
    if (line.contains(QChar(u'\r')))
        fail(m_line, loneCarriageReturnReason());
    // A high surrogate directly followed by a low one is passed as a pair; any other surrogate is
    // refused.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            fail(
                m_line,
                QStringLiteral("invalid UTF-16: a lone surrogate U+%1").arg(c.unicode(), 4, 16, QChar(u'0')));
        }
    }
    if (m_line == 1 && line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    return true;
}

bool TextLines::next(QString &line) {
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE)
        return nextUnits(line);
    const char *begin = nullptr;
    qsizetype size = 0;
    if (!nextBytes(begin, size))
        return false;
    ++m_line;
    if (size > 0 && begin[size - 1] == '\r')
        --size;
    if (size > kMaxLineBytes)
        fail(m_line, lineTooLongReason());
    if (std::memchr(begin, '\r', size_t(size)))
        fail(m_line, loneCarriageReturnReason());
    if (m_encoding == Encoding::Utf8) {
        // The line is complete, so a sequence cut short by its end is invalid, unlike at the end
        // of the probe.
        const qsizetype invalid = firstInvalidUtf8(begin, size, false);
        if (invalid >= 0)
            fail(m_line, QStringLiteral("not valid UTF-8 (byte %1 of the line)").arg(invalid + 1));
        line = QString::fromUtf8(begin, size);
    } else {
        // The code pages in the table use one byte per character, so splitting at line ends before
        // decoding never cuts a character.
        line = m_decoder.decode(QByteArrayView(begin, size));
    }
    return true;
}

} // namespace store
