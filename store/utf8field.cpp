/*
 * Converts between stored bytes and Qt's UTF-16 text, one 16-bit unit at a time, with at most
 * three bytes for each. A character beyond U+FFFF is thus written as two three-byte halves, which
 * the decoder here joins again but standard UTF-8 does not allow. The field readers settle null
 * first, then decode; isFaithfulUtf8 is stricter than the decoder and refuses such halves.
 */
#include "store/utf8field.h"

namespace store {

// The cut at the zero byte comes before the trim, so blanks in front of the zero go as well: "ab",
// two blanks, a zero and "x" give "ab".
QByteArray characterValueBytes(const QByteArray &stored) {
    qsizetype end = stored.indexOf('\0');
    if (end < 0)
        end = stored.size();
    while (end > 0 && stored.at(end - 1) == ' ')
        --end;
    return stored.left(end);
}

QString decodeStoredUtf8(const QByteArray &bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.append(QChar(lead));
            ++i;
            continue;
        }
        // Bit 0x20 of the lead byte picks the length: 0xD0 has it clear and takes two bytes, 0xE2
        // has it set and takes three.
        const int length = (lead & 0x20) ? 3 : 2;
        if (i + length > n)
            return QString(); // ends inside a sequence
        char16_t unit = (length == 3) ? char16_t(lead & 0x0F) : char16_t(lead & 0x1F);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return QString();
            // Each further byte adds six bits: D0 BA starts as 0x10 and becomes 0x43A.
            unit = char16_t((unit << 6) | (next & 0x3F));
        }
        out.append(QChar(unit));
        i += length;
    }
    return out;
}

FieldText readCharacterField(const std::optional<QByteArray> &stored) {
    if (!stored)
        return std::nullopt;
    return decodeStoredUtf8(characterValueBytes(*stored));
}

// Unlike a character field, a memo keeps its trailing blanks and zero bytes, and an empty one
// counts as null.
FieldText readMemoField(const std::optional<QByteArray> &stored) {
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return decodeStoredUtf8(*stored);
}

QByteArray encodeFieldKey(const QString &text, int maxBytes, bool trimTrailingBlanks) {
    QByteArray out;
    out.reserve(qMin<qsizetype>(text.size() * 3, maxBytes));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else {
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
        if (out.size() >= maxBytes)
            break;
    }
    // The limit counts bytes, not characters, so the cut may fall inside one: two Cyrillic letters
    // with a limit of 3 leave the first letter and the lead byte of the second. Trimming follows
    // the cut, so blanks that end up last go too.
    out.truncate(maxBytes);
    if (trimTrailingBlanks) {
        qsizetype end = out.size();
        while (end > 0 && out.at(end - 1) == ' ')
            --end;
        out.truncate(end);
    }
    return out;
}

bool isFaithfulUtf8(const QByteArray &bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80)
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                return false;
            // The code is rebuilt to refuse overlong forms and surrogates: ED A0 80 gives 0xD800
            // and fails.
            const unsigned code = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace store
