/*
 * Converts between the store's column bytes and UTF-16 one code unit at a time, so each half of a
 * surrogate pair takes three bytes of its own and decodes back to the same unit.
 */
#include "store/core/storedtext.h"

namespace store {

std::string_view characterValue(std::string_view stored) {
    // The zero byte is sought first, so blanks just before it go too: "ab", a blank, a zero and
    // "x" give "ab".
    size_t end = stored.find('\0');
    if (end == std::string_view::npos)
        end = stored.size();
    while (end > 0 && stored[end - 1] == ' ')
        --end;
    return stored.substr(0, end);
}

std::u16string decodeStoredText(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(char16_t(lead));
            ++i;
            continue;
        }
        const size_t length = (lead & 0x20) ? 3 : 2;
        if (length > n - i)
            return {}; // ends inside a sequence
        char16_t unit = (length == 3) ? char16_t(lead & 0x0F) : char16_t(lead & 0x1F);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return {};
            // Six more bits per further byte: D0 96 gives 0x10 << 6 | 0x16 = 0x0416.
            unit = char16_t((unit << 6) | (next & 0x3F));
        }
        out.push_back(unit);
        i += length;
    }
    return out;
}

std::string encodeStoredKey(std::u16string_view text, size_t maxBytes, bool trimTrailingBlanks) {
    std::string out;
    // With a nonzero maxBytes the last unit appended overshoots it by two bytes at most.
    out.reserve(std::min(text.size() * 3, maxBytes) + 2);
    for (const char16_t u : text) {
        appendStoredUnit(out, u);
        if (out.size() >= maxBytes)
            break;
    }
    if (out.size() > maxBytes)
        out.resize(maxBytes);
    // Done after the cut, which can expose a blank: "ab c" cut to three bytes becomes "ab".
    if (trimTrailingBlanks) {
        size_t end = out.size();
        while (end > 0 && out[end - 1] == ' ')
            --end;
        out.resize(end);
    }
    return out;
}

} // namespace store
