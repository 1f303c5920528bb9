/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8, with one strict decoder behind both
 * utf8ToUtf16 and isValidUtf8, so the two agree on what is well formed. Both step over ASCII bytes
 * themselves and hand the others to decodeAt, whose length of 0 means failure: the converter then
 * writes U+FFFD and moves one byte on, while the checker returns false. Decoded code points go out
 * through appendUtf16. The way back, utf16ToUtf8, joins surrogate pairs itself. Nothing is kept
 * between calls.
 */
#include "text/utf8.h"

#include <cstdint>

namespace text {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point of the well-formed sequence at utf8[i], with its length in bytes; length 0 when no
// well-formed sequence starts there.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// The caller must keep i below utf8.size(), because the lead byte is read before any length check.
// For E2 82 AC the lead gives 2, the next byte makes it (2 << 6) | 2 = 0x82, and the last (0x82 <<
// 6) | 0x2C = 0x20AC, with length 3.
Decoded decodeAt(std::string_view utf8, std::size_t i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length;
    char32_t codePoint;
    char32_t smallest;
    if (lead < 0xC2) { // a continuation byte, or a lead that only starts overlong forms
        return {0, 0};
    } else if (lead < 0xE0) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if (lead < 0xF0) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if (lead < 0xF5) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {0, 0};
    }
    // Keeps the loop below from reading past the end; i lies inside the view, so the subtraction
    // cannot wrap.
    if (utf8.size() - i < length)
        return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(utf8[i + k]);
        if (!isContinuation(byte))
            return {0, 0};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below the 0x800 a
    // three-byte form must reach, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives
    // 0x110000.
    if (codePoint < smallest || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return {0, 0};
    return {codePoint, length};
}

} // namespace

void appendUtf16(std::u16string &out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
        // give 0xDE00.
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    if (utf8.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        utf8.remove_prefix(kByteOrderMark.size());
    std::u16string out;
    // Enough for any input: a four-byte sequence gives two units, and a rejected byte gives one.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        const Decoded decoded = decodeAt(utf8, i);
        if (decoded.length == 0) {
            // Only the byte at hand is given up: the ones after it may start a good sequence.
            out.push_back(kReplacement);
            ++i;
        } else {
            appendUtf16(out, decoded.codePoint);
            i += decoded.length;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = decodeAt(utf8, i).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for its two
    // units.
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else if (unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                   utf16[i + 1] <= 0xDFFF) {
            const char32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Steps over the low half, which would otherwise be met again on its own and written
            // as '?'.
            ++i;
            out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back('?'); // a lone surrogate, as Qt writes it
        }
    }
    return out;
}

} // namespace text
