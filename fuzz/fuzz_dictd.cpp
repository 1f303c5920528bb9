// The dictd reader on a database cut from the fuzz input: flags, the .index's length (2 bytes,
// little-endian), the .index, then the .dict (the rest, which may be gzip or dictzip as much as any other
// bytes). flags bit 0 keeps invalid UTF-8, bit 1 is strict. The reader takes only paths, so the two files are
// written to a scratch folder in memory on each run.
#include "formats/dictdsource.h"
#include "fuzz/entrysource.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const fuzz::ScratchFile index(QStringLiteral("f.index"));
    // Beside the index, where the reader looks for it.
    static const QString dictPath = index.directory() + QStringLiteral("f.dict");
    static const QByteArray filePrefix = (index.directory() + QStringLiteral("f.")).toUtf8();
    if (size < 3)
        return 0;
    const int flags = data[0];
    const std::size_t indexLength = std::min<std::size_t>(std::size_t(data[1] | data[2] << 8), size - 3);
    index.write(data + 3, indexLength);
    {
        std::FILE *file = std::fopen(qPrintable(dictPath), "wb");
        fuzz::check(file != nullptr, "scratch .dict cannot be written");
        const std::size_t rest = size - 3 - indexLength;
        if (rest > 0)
            fuzz::check(std::fwrite(data + 3 + indexLength, 1, rest, file) == rest, "scratch .dict write");
        std::fclose(file);
    }
    const bool keepInvalidUtf8 = flags & 1;
    const bool strict = flags & 2;
    store::DictdSource source(index.path(), {keepInvalidUtf8, strict});
    store::SourceEntry entry;
    qint64 lastLine = 0;
    try {
        source.open();
        while (source.next(entry)) {
            fuzz::check(entry.line > lastLine, "lines counted upwards");
            lastLine = entry.line;
            fuzz::checkEntry(entry, fuzz::EntryRules{keepInvalidUtf8, true, true});
            fuzz::check(source.bytesRead() <= source.totalBytes(), "never reads past the end");
        }
        fuzz::check(source.bytesRead() == source.totalBytes(), "a source read to its end is read whole");
        fuzz::check(!strict || source.entriesSkipped() == 0, "strict reading skips nothing");
        fuzz::check(source.notes().size() <= store::SkippedEntries::kListed + 1, "the notes stay short");
    } catch (const store::SourceError &error) {
        // An error in the index names it, one in the .dict names that.
        fuzz::check(std::strncmp(error.what(), filePrefix.constData(), std::size_t(filePrefix.size())) == 0,
                    "the error names one of the files");
    }
    return 0;
}
