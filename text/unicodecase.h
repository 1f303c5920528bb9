// Lower case, case folding and blanks over UTF-16 that give exactly what QString::toLower,
// QString::toCaseFolded, QChar::isSpace and QString::trimmed give with the Qt the tables were made from.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace text {

// As QString::toLower on a string that is not a temporary: code point by code point (surrogate pairs as
// one), U+0130 becoming two units ("i\u0307"). Like Qt, a lone surrogate is kept when it comes before the
// first code point that changes, or is one of the high surrogates that end the string, and becomes U+FFFD
// otherwise.
std::u16string toLower(std::u16string_view s);

// toLower unit by unit: the unit each unit becomes, for the units that become one unit whatever surrounds
// them, and kNotOneUnit for the others (the surrogates, and U+0130, which becomes two). U+FFFF becomes
// itself, and no other unit becomes U+FFFF.
inline constexpr char16_t kNotOneUnit = 0xFFFF;
const std::array<char16_t, 0x10000> &lowerUnits();

// As QString::toCaseFolded, with the same rule for lone surrogates (simple folding: no code point
// becomes more than one).
std::u16string toCaseFolded(std::u16string_view s);
// The same, appended to `out` (one allocation for a name built of several parts).
void appendCaseFolded(std::u16string &out, std::u16string_view s);

// As QChar::isSpace(char32_t); false beyond U+10FFFF.
bool isSpace(char32_t codePoint);

// As QString::trimmed: s without the leading and trailing units isSpace accepts; a view into s.
std::u16string_view trimmed(std::u16string_view s);

} // namespace text
