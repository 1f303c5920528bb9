// The builder's TSV reader on arbitrary bytes, read from memory as from any stream: every entry it hands over
// obeys the source rules, and a bad line ends the read with an error naming the file instead of a crash.
// Inputs of odd length are read keeping invalid UTF-8, the others strictly (one reading per input keeps the
// runs fast).
#include "formats/tsvsource.h"
#include "fuzz/entrysource.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const bool keepInvalidUtf8 = size % 2 == 1;
    store::TsvSource source(fuzz::memorySource(data, size, QStringLiteral("source.tsv")),
                            store::TsvSource::Options{keepInvalidUtf8});
    fuzz::readAll(source, fuzz::EntryRules{keepInvalidUtf8, true, true});

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::check(store::unescapeArticle(bytes).size() <= bytes.size(), "unescaping never lengthens");
    return 0;
}
