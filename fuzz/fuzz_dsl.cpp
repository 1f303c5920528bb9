// The ABBYY Lingvo DSL reader on arbitrary file contents: encoding detection, comments, cards, sub-cards and
// markup, all the way to the entries. Inputs of odd length keep characters beyond U+FFFF, the others refuse
// them.
#include "fuzz/entrysource.h"
#include "store/building/dslsource.h"

namespace {

const fuzz::ScratchFile &sourceFile() {
    static const fuzz::ScratchFile file(QStringLiteral("source.dsl"));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    (void)sourceFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fuzz::ScratchFile &file = sourceFile();
    file.write(data, size);
    const bool keepInvalidUtf8 = size % 2 == 1;
    store::DslSource source(file.path(), store::DslSource::Options{keepInvalidUtf8});
    // A card's headword forms share its line.
    fuzz::readAll(source, fuzz::EntryRules{keepInvalidUtf8, false, true});
    return 0;
}
