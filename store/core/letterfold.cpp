#include "store/core/letterfold.h"

#include "store/core/storedtext.h"
#include "text/unicodecase.h"

namespace store {

namespace {
// The letters a Russian keyboard lacks (and ё, which people leave out), after lower case, with the letter
// typed in their place.
char16_t foldedLetter(char16_t c) {
    switch (c) {
    case u'ӯ':
        return u'у';
    case u'ҷ':
        return u'ч';
    case u'қ':
        return u'к';
    case u'ӣ':
        return u'и';
    case u'ҳ':
        return u'х';
    case u'ғ':
        return u'г';
    case u'ё':
        return u'е';
    default:
        return c;
    }
}
} // namespace

std::u16string foldLetters(std::u16string_view text) {
    std::u16string folded = text::toLower(text);
    for (char16_t &c : folded)
        c = foldedLetter(c);
    return folded;
}

const std::array<char16_t, 0x10000> &foldedUnits() {
    static const std::array<char16_t, 0x10000> units = [] {
        std::array<char16_t, 0x10000> folded = text::lowerUnits();
        for (char16_t &unit : folded)
            if (unit != text::kNotOneUnit)
                unit = foldedLetter(unit);
        return folded;
    }();
    return units;
}

std::string foldStoredHeadword(std::string_view stored) {
    const std::u16string read = decodeStoredText(characterValue(stored));
    if (read.empty())
        return {};
    return foldedKey(foldLetters(read));
}

std::string foldedKey(std::u16string_view folded) {
    // Every unit is one of one to three bytes, so nothing is cut.
    return encodeStoredKey(folded, folded.size() * 3, false);
}

} // namespace store
