#include "store/core/searchbox.h"

#include "store/core/letterfold.h"
#include "text/unicodecase.h"

namespace store {

bool findAsTyped(std::u16string_view typed, const std::function<bool(std::u16string_view)> &find,
                 bool skipAsTyped, const std::function<bool(std::u16string_view)> &findFolded) {
    if (!skipAsTyped && find(typed))
        return true;
    const std::u16string lower = text::toLower(typed);
    // Looking for the same text twice would only find nothing twice.
    if ((skipAsTyped || lower != typed) && find(lower))
        return true;
    // The folded text may equal the typed one and still find: it is compared with folded headwords.
    return findFolded && findFolded(foldLetters(typed));
}

} // namespace store
