// Plain, gzip and dictzip files in memory: whatever the header and chunk table say, opening and reading stay
// inside the bytes, a range read at an offset is the same bytes as the whole read from the start, and a
// damaged file is an error naming it.
#include "formats/dictzip.h"
#include "fuzz/fuzzinput.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Far more than any input inflates to within libFuzzer's length limit, and a bound on a gzip bomb.
    constexpr qint64 kCap = qint64(64) << 20;
    const QString name = QStringLiteral("fuzz.dz");
    try {
        store::CompressedFile file(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), name);
        const qint64 known = file.size();
        fuzz::check(file.kind() == store::CompressedFile::Kind::Gzip ? known == -1 : known >= 0,
                    "only gzip does not know its size before reading");
        if (file.kind() == store::CompressedFile::Kind::Plain)
            fuzz::check(known == qint64(size), "a plain file is its own bytes");
        const QByteArray whole = file.read(0, kCap);
        if (known >= 0)
            fuzz::check(whole.size() == std::min(known, kCap), "a known size is what reads back");
        else if (whole.size() < kCap)
            fuzz::check(file.size() == whole.size(), "gzip knows its size once read to the end");
        // Ranges from the middle, the end and past it; for gzip the first goes back to the start.
        const qint64 middle = whole.size() / 2;
        fuzz::check(file.read(middle, 77) == whole.mid(middle, 77),
                    "a range is the same bytes as in the whole");
        const qint64 nearEnd = std::max<qint64>(0, whole.size() - 3);
        fuzz::check(file.read(nearEnd, 10) == whole.mid(nearEnd), "a range up to the end");
        fuzz::check(file.read(whole.size() + 1, 10).isEmpty() || whole.size() == kCap,
                    "nothing past the end");
        if (file.kind() == store::CompressedFile::Kind::Dictzip && file.chunkLength() > 0) {
            const qint64 boundary = file.chunkLength();
            fuzz::check(file.read(boundary - 1, 2) == whole.mid(boundary - 1, 2), "a range across chunks");
        }
    } catch (const store::SourceError &error) {
        fuzz::check(std::strncmp(error.what(), "fuzz.dz: ", 9) == 0, "the error names the file");
    }
    return 0;
}
