// The store's rule for the UTF-8 bytes in its 8-bit columns, on plain strings: how a character value is cut,
// how stored bytes decode to UTF-16 (one fixed rule, no fallback code page) and how a typed key is encoded.
// The program's fields (utf8field.h) and the lean command-line lookup both read through these.
#pragma once

#include <string>
#include <string_view>

namespace store {

// Size in bytes of every headword field: values written into one, and typed keys, are cut to it.
inline constexpr int kHeadwordFieldSize = 150;

// How a character column hands its value over: trailing blanks dropped, ending at the first zero byte.
std::string_view characterValue(std::string_view stored);

// Decodes stored bytes: one byte below 0x80, else a lead byte with the top bit set starts a sequence of two
// bytes (three when its 0x20 bit is set too) whose further bytes are 10xxxxxx. Any break, or a value that
// ends inside a sequence, gives empty text.
std::u16string decodeStoredText(std::string_view bytes);

// Appends one code unit as the store encodes it: one, two or three bytes.
inline void appendStoredUnit(std::string &out, char16_t unit) {
    if (unit < 0x80) {
        out += char(unit);
    } else if (unit < 0x800) {
        out += char(0xC0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3F));
    } else {
        out += char(0xE0 | (unit >> 12));
        out += char(0x80 | ((unit >> 6) & 0x3F));
        out += char(0x80 | (unit & 0x3F));
    }
}

// Encodes text code unit by code unit (appendStoredUnit) and cuts the result to maxBytes.
// With trimTrailingBlanks (a partial key) trailing 0x20 bytes are removed after the cut.
std::string encodeStoredKey(std::u16string_view text, size_t maxBytes, bool trimTrailingBlanks);

} // namespace store
