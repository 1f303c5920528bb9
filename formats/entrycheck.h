// The rules every entry obeys before it reaches a store, shared by the readers of the outside formats so that
// they refuse what the project's own TSV reader refuses, with the same words.
#pragma once

#include "formats/tsvsource.h"

namespace store {

enum class TextOrigin {
    Bytes,   // taken from the file as it stands: may be any bytes
    Decoded, // decoded by the reader: well-formed, but may hold characters the store cannot show
};

// Throws SourceError "<path>:<line>: <reason>" for a blank headword, one longer than the headword field, a
// zero byte, or (unless keepInvalidUtf8) text the store would not read back faithfully.
void checkEntry(const SourceEntry &entry, const QString &path, TextOrigin origin, bool keepInvalidUtf8);

// The reason checkEntry would give, or an empty string for an entry it takes: for the readers that skip a bad
// entry of a damaged dictionary instead of stopping.
QString entryFault(const SourceEntry &entry, TextOrigin origin, bool keepInvalidUtf8);

} // namespace store
