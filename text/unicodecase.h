// Lower case, case folding and blanks over UTF-16 that give exactly what QString::toLower,
// QString::toCaseFolded, QChar::isSpace and QString::trimmed give with the Qt the tables were made from.
#pragma once

#include <string>
#include <string_view>

namespace text {

// As QString::toLower on a string that is not a temporary: code point by code point (surrogate pairs as
// one), U+0130 becoming two units ("i\u0307"). Like Qt, a lone surrogate is kept when it comes before the
// first code point that changes, or is one of the high surrogates that end the string, and becomes U+FFFD
// otherwise.
std::u16string toLower(std::u16string_view s);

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
