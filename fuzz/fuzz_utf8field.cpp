// The store's UTF-8 field reading and key encoding on arbitrary bytes: the decoder, the character and memo
// column readers and the key encoder, with the round trips the store relies on checked as they run.
#include "fuzz/fuzzinput.h"
#include "store/file/utf8field.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString decoded = store::decodeStoredUtf8(bytes);
    fuzz::check(decoded.size() <= bytes.size(), "decoding never gives more units than bytes");

    const QByteArray value = store::characterValueBytes(bytes);
    fuzz::check(!value.contains('\0') && !value.endsWith(' '), "character value ends at zero and blanks");
    const store::FieldText headword = store::readCharacterField(bytes);
    fuzz::check(headword && *headword == store::decodeStoredUtf8(value), "character field reads its value");
    const store::FieldText memo = store::readMemoField(bytes);
    fuzz::check(bytes.isEmpty() ? !memo : (memo && *memo == decoded), "memo field reads its bytes whole");
    fuzz::check(!store::readCharacterField(std::nullopt) && !store::readMemoField(std::nullopt),
                "null stays null");

    // Text the store wrote reads back unchanged, whatever the units (lone surrogates included).
    const QString units =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    for (const QString &text : {decoded, units}) {
        const QByteArray encoded = store::encodeFieldKey(text, INT_MAX, false);
        fuzz::check(store::decodeStoredUtf8(encoded) == text, "encoded text decodes back");
    }

    // Well-formed UTF-8 of the kind the builder accepts reads as any UTF-8 reader would read it.
    if (store::isFaithfulUtf8(bytes)) {
        fuzz::check(decoded == QString::fromUtf8(bytes), "faithful bytes decode as UTF-8");
        fuzz::check(store::encodeFieldKey(decoded, INT_MAX, false) == bytes, "faithful bytes encode back");
    }

    // Keys are cut to the field size and lose trailing blanks when partial.
    const int maxBytes = size > 0 ? data[0] : store::kHeadwordFieldSize;
    for (const bool trim : {false, true}) {
        for (const QString &text : {decoded, units}) {
            const QByteArray key = store::encodeFieldKey(text, maxBytes, trim);
            fuzz::check(key.size() <= maxBytes, "key within its field");
            fuzz::check(!trim || !key.endsWith(' '), "partial key without trailing blanks");
        }
    }
    return 0;
}
