// The XDXF reader on arbitrary bytes, read from memory as from any stream: the XML fed to the reader piece by
// piece, keys with their optional parts, and each article's markup, all the way to the entries. Inputs of odd
// length keep invalid UTF-8; those whose length is a multiple of three are read strictly.
#include "formats/xdxfsource.h"
#include "fuzz/entrysource.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const bool keepInvalidUtf8 = size % 2 == 1;
    const bool strict = size % 3 == 0;
    store::XdxfSource source(fuzz::memorySource(data, size, QStringLiteral("source.xdxf")),
                             store::XdxfSource::Options{keepInvalidUtf8, strict});
    // An article's keys share its line.
    fuzz::readAll(source, fuzz::EntryRules{keepInvalidUtf8, false, true});
    return 0;
}
