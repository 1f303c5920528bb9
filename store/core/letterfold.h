// Letter folding: what a typed text and a headword are compared by when neither the text as typed nor its
// lower case finds anything. Most people type Tajik on a Russian keyboard, so the Tajik letters, and ё,
// are matched by the plain letters typed in their place. One rule for the search box, the command-line
// lookup, the word list's folded keys, the suggestions and the full-text index. Plain, no Qt.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace store {

// Lower case (text::toLower, the search box's own lower-case mapping), then ӯ→у, ҷ→ч, қ→к, ӣ→и, ҳ→х, ғ→г,
// ё→е. Every other unit is kept, so the result has as many code units as the lower-cased text.
std::u16string foldLetters(std::u16string_view text);

// foldLetters unit by unit: the unit each unit folds to, or text::kNotOneUnit (U+FFFF) for the units whose
// folded form depends on what surrounds them or is longer (surrogates, U+0130). U+FFFF folds to itself.
const std::array<char16_t, 0x10000> &foldedUnits();

// The folded form of a headword's stored bytes as a word list keeps it: the bytes read by the store's rule
// (decodeStoredText), folded, encoded as UTF-8 again. Empty for bytes that read as empty text (also for text
// that is not UTF-8 by that rule): such a headword matches nothing by folding.
std::string foldStoredHeadword(std::string_view stored);

// A folded form (foldLetters) as the word list keeps it: encoded as UTF-8 again, nothing cut.
std::string foldedKey(std::u16string_view folded);

} // namespace store
