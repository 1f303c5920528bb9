// The ABBYY Lingvo DSL reader on arbitrary bytes, read from memory as from any stream: encoding detection,
// comments, cards, sub-cards and markup, all the way to the entries. Inputs of odd length keep characters
// beyond U+FFFF, the others refuse them.
#include "formats/dslsource.h"
#include "fuzz/entrysource.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const bool keepInvalidUtf8 = size % 2 == 1;
    store::DslSource source(fuzz::memorySource(data, size, QStringLiteral("source.dsl")),
                            store::DslSource::Options{keepInvalidUtf8});
    // A card's headword forms share its line.
    fuzz::readAll(source, fuzz::EntryRules{keepInvalidUtf8, false, true});
    return 0;
}
