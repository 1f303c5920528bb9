// The builder's TSV reader on arbitrary file contents, in both of its modes: every entry it hands over
// obeys the source rules, and a bad line ends the read with a located error instead of a crash.
#include "fuzz/fuzzinput.h"
#include "store/tsvsource.h"
#include "store/utf8field.h"

#include <cstring>

namespace {

const fuzz::ScratchFile &sourceFile() {
    static const fuzz::ScratchFile file(QStringLiteral("source.tsv"));
    return file;
}

void readAll(const QString &path, bool keepInvalidUtf8) {
    store::TsvSource source(path, store::TsvSource::Options{keepInvalidUtf8});
    source.open();
    store::SourceEntry entry;
    qint64 lastLine = 0;
    try {
        while (source.next(entry)) {
            fuzz::check(entry.line > lastLine, "lines counted upwards");
            lastLine = entry.line;
            fuzz::check(!entry.headword.trimmed().isEmpty(), "headword not blank");
            fuzz::check(entry.headword.size() <= store::kHeadwordFieldSize, "headword fits its field");
            fuzz::check(!entry.headword.contains('\t') && !entry.headword.contains('\n') &&
                            !entry.headword.contains('\0'),
                        "headword is one field of one line");
            fuzz::check(!entry.article.contains('\0'), "no zero byte in an article");
            if (!keepInvalidUtf8)
                fuzz::check(store::isFaithfulUtf8(entry.headword) && store::isFaithfulUtf8(entry.article),
                            "strict mode hands over valid UTF-8 only");
            fuzz::check(source.bytesRead() <= source.totalBytes(), "never reads past the end");
        }
    } catch (const store::SourceError &error) {
        const QByteArray prefix = path.toUtf8() + ':';
        fuzz::check(std::strncmp(error.what(), prefix.constData(), std::size_t(prefix.size())) == 0,
                    "the error names the file");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    fuzz::check(!sourceFile().directory().isEmpty(), "scratch folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fuzz::ScratchFile &file = sourceFile();
    file.write(data, size);
    readAll(file.path(), false);
    readAll(file.path(), true);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray unescaped = store::unescapeArticle(bytes);
    fuzz::check(unescaped.size() <= bytes.size(), "unescaping never lengthens");
    return 0;
}
