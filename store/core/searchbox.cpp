#include "store/core/searchbox.h"

#include "text/unicodecase.h"

namespace store {

bool findAsTyped(std::u16string_view typed, const std::function<bool(std::u16string_view)> &find,
                 bool skipAsTyped) {
    if (!skipAsTyped && find(typed))
        return true;
    const std::u16string lower = text::toLower(typed);
    // Looking for the same text twice would only find nothing twice.
    if (!skipAsTyped && lower == typed)
        return false;
    return find(lower);
}

} // namespace store
