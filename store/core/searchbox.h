// The search box's rule for a typed text, shared by the window's search box and the command-line lookup so
// that both land on the same headword.
#pragma once

#include <functional>
#include <string_view>

namespace store {

// Looks for the text as typed (case-exact: the stored headwords are compared byte for byte); when that finds
// nothing, for the text in lower case (the Unicode lower-case mapping of QString::toLower). `find` answers
// whether it found the text it is given. With skipAsTyped the first look is left out (its outcome counts as
// nothing found), so the lower-case one runs even when it is the same text. When both find nothing and
// `findFolded` is given (letter folding is on), a third look hands it the text folded (letterfold.h), to be
// compared with the folded forms of the headwords. The result: whether a look found.
bool findAsTyped(std::u16string_view typed, const std::function<bool(std::u16string_view)> &find,
                 bool skipAsTyped = false, const std::function<bool(std::u16string_view)> &findFolded = {});

} // namespace store
