/*
 * Converts between stored bytes and QString by way of the rules in store/core/storedtext.h.
 * Character fields pass through characterValueBytes() before decodeStoredUtf8(), while memo fields
 * are decoded whole. encodeFieldKey() goes the other way, and isFaithfulUtf8() only judges bytes.
 */
#include "store/file/utf8field.h"

#include "store/core/storedtext.h"

#include <algorithm>

namespace store {

namespace {
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}
} // namespace

QByteArray characterValueBytes(const QByteArray &stored) {
    // Only the length of the returned view is used, which relies on characterValue() giving a
    // leading part of its input.
    return stored.left(qsizetype(characterValue(view(stored)).size()));
}

QString decodeStoredUtf8(const QByteArray &bytes) {
    const std::u16string text = decodeStoredText(view(bytes));
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

FieldText readCharacterField(const std::optional<QByteArray> &stored) {
    if (!stored)
        return std::nullopt;
    return decodeStoredUtf8(characterValueBytes(*stored));
}

FieldText readMemoField(const std::optional<QByteArray> &stored) {
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return decodeStoredUtf8(*stored);
}

QByteArray encodeFieldKey(const QString &text, int maxBytes, bool trimTrailingBlanks) {
    // A negative maxBytes becomes 0 here; cast directly to size_t it would turn into a huge limit.
    const std::string key = encodeStoredKey(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())),
        size_t(std::max(maxBytes, 0)), trimTrailingBlanks);
    return QByteArray(key.data(), qsizetype(key.size()));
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
            // E2 82 AC gives 0x20AC and passes; E0 80 80 gives 0, an overlong form, and ED A0 80
            // gives 0xD800, a surrogate.
            const unsigned code = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            i += 3;
        } else {
            // Reached by stray continuation bytes, by C0 and C1 (overlong leads) and by F0
            // upwards.
            return false;
        }
    }
    return true;
}

} // namespace store
