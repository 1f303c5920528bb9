// The StarDict reader on a dictionary held in memory, its files cut from the fuzz input:
//   flags, idx length (2 bytes, little-endian), syn length (2 bytes), sametypesequence length, the
//   sametypesequence, then the .idx, the .syn and the .dict (the rest).
// flags: bit 0 keeps invalid UTF-8, bit 1 is strict, bit 2 makes offsets 64 bits (3.0.0), bit 3 gives a
// .syn, bit 4 gives the .ifo's counts wrong; with bit 5 the .ifo is not made here but is the .idx part
// itself (its parser fuzzed), the .idx then being empty. The .idx and .dict may be gzip or dictzip as much
// as any other bytes: the reader tells them by their first bytes.
#include "formats/stardictsource.h"
#include "fuzz/entrysource.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

namespace {

QByteArray take(const std::uint8_t *&data, std::size_t &size, std::size_t count) {
    count = std::min(count, size);
    QByteArray out(reinterpret_cast<const char *>(data), qsizetype(count));
    data += count;
    size -= count;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 6)
        return 0;
    const int flags = data[0];
    const std::size_t idxLength = std::size_t(data[1] | data[2] << 8);
    const std::size_t synLength = std::size_t(data[3] | data[4] << 8);
    const std::size_t sequenceLength = data[5] % 4;
    data += 6;
    size -= 6;
    const QByteArray sequence = take(data, size, sequenceLength);
    QByteArray idx = take(data, size, idxLength);
    const QByteArray syn = take(data, size, synLength);
    const QByteArray dict = take(data, size, size);

    const bool keepInvalidUtf8 = flags & 1;
    const bool strict = flags & 2;
    const bool wide = flags & 4;
    store::StardictSource::InMemory files;
    files.ifoPath = QStringLiteral("/fuzz/f.ifo");
    if (flags & 32) {
        files.ifo = idx;
        idx.clear();
    } else {
        const bool wrongCounts = flags & 16;
        files.ifo = "StarDict's dict ifo file\nversion=" + QByteArray(wide ? "3.0.0" : "2.4.2") +
                    "\nbookname=Fuzz\nwordcount=" + QByteArray(wrongCounts ? "7" : "0") +
                    "\nidxfilesize=" + QByteArray::number(wrongCounts ? 3 : idx.size()) + '\n';
        if (wide)
            files.ifo += "idxoffsetbits=64\n";
        if (!sequence.isEmpty())
            files.ifo += "sametypesequence=" + sequence + '\n';
    }
    files.idx = idx;
    files.dict = dict;
    if (flags & 8)
        files.syn = syn;

    store::StardictSource source(std::move(files), {keepInvalidUtf8, strict});
    store::SourceEntry entry;
    qint64 lastLine = 0;
    try {
        source.open();
        while (source.next(entry)) {
            fuzz::check(entry.line > lastLine, "entries counted upwards");
            lastLine = entry.line;
            fuzz::checkEntry(entry, fuzz::EntryRules{keepInvalidUtf8, true, true});
            fuzz::check(source.bytesRead() <= source.totalBytes(), "never reads past the end");
        }
        fuzz::check(source.bytesRead() == source.totalBytes(), "a source read to its end is read whole");
        fuzz::check(!strict || source.entriesSkipped() == 0, "strict reading skips nothing");
        fuzz::check(source.notes().size() <= store::SkippedEntries::kListed + 6, "the notes stay short");
    } catch (const store::SourceError &error) {
        fuzz::check(std::strncmp(error.what(), "/fuzz/f.", 8) == 0, "the error names one of the files");
    }
    return 0;
}
