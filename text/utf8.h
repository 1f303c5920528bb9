// UTF-8 <-> UTF-16 conversion that gives, byte for byte and unit for unit, what QString::fromUtf8 and
// QString::toUtf8 give (Qt 6), so text read without Qt compares equal to text read with it.
#pragma once

#include <string>
#include <string_view>

namespace text {

// As QString::fromUtf8: one leading byte order mark is dropped; every byte that does not begin a
// well-formed sequence (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short)
// becomes one U+FFFD and decoding goes on at the next byte. Noncharacters and a literal U+FFFD are kept.
std::u16string utf8ToUtf16(std::string_view utf8);

// True when utf8ToUtf16 replaces nothing: the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view utf8);

// Appends a code point (at most U+10FFFF) as one UTF-16 unit or a surrogate pair.
void appendUtf16(std::u16string &out, char32_t codePoint);

// As QString::toUtf8: a surrogate that is not half of a high-low pair becomes '?'.
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace text
