// The StarDict tabfile reader on arbitrary bytes, read from memory as from any stream, as fuzz_tsvsource does
// for the TSV reader: inputs of odd length are read keeping invalid UTF-8, the others strictly.
#include "formats/tabfilesource.h"
#include "fuzz/entrysource.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const bool keepInvalidUtf8 = size % 2 == 1;
    store::TabfileSource source(fuzz::memorySource(data, size, QStringLiteral("source.tab")),
                                store::TabfileSource::Options{keepInvalidUtf8});
    fuzz::readAll(source, fuzz::EntryRules{keepInvalidUtf8, true, true});

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::check(store::unescapeTabfileDefinition(bytes).size() <= bytes.size(), "unescaping never lengthens");
    return 0;
}
