// What every reader of dictionary sources promises about the entries it hands over, checked on each one,
// and the way a fuzz target drives a reader over a whole file.
#pragma once

#include "formats/bytesource.h"
#include "formats/tsvsource.h"
#include "fuzz/fuzzinput.h"
#include "store/file/utf8field.h"

#include <cstring>

namespace fuzz {

struct EntryRules {
    bool keepInvalidUtf8 = false;
    bool oneEntryPerLine = true;    // false where one source line gives several entries (DSL headword forms)
    bool headwordIsOneField = true; // the headword cannot hold a TAB (line formats)
};

// The fuzz input as the stream a reader takes: no file is written per run.
inline std::unique_ptr<store::ByteSource> memorySource(const std::uint8_t *data, std::size_t size,
                                                       const QString &name) {
    return store::memoryByteSource(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                                   name);
}

inline void checkEntry(const store::SourceEntry &entry, const EntryRules &rules) {
    check(!entry.headword.trimmed().isEmpty(), "headword not blank");
    check(entry.headword.size() <= store::kHeadwordFieldSize, "headword fits its field");
    check(!entry.headword.contains('\0') && !entry.article.contains('\0'), "no zero byte in an entry");
    check(!entry.headword.contains('\n'), "headword is on one line");
    if (rules.headwordIsOneField)
        check(!entry.headword.contains('\t'), "headword is one field");
    if (!rules.keepInvalidUtf8)
        check(store::isFaithfulUtf8(entry.headword) && store::isFaithfulUtf8(entry.article),
              "strict mode hands over text the store reads back faithfully");
}

// Reads the source to its end or to its first error. Returns the number of entries read.
inline qint64 readAll(store::EntrySource &source, const EntryRules &rules) {
    store::SourceEntry entry;
    qint64 lastLine = 0;
    qint64 count = 0;
    try {
        source.open(); // may already refuse the file (a DSL source whose encoding it cannot tell)
        while (source.next(entry)) {
            ++count;
            check(rules.oneEntryPerLine ? entry.line > lastLine : entry.line >= lastLine,
                  "lines counted upwards");
            lastLine = entry.line;
            checkEntry(entry, rules);
            check(source.bytesRead() <= source.totalBytes(), "never reads past the end");
        }
        check(source.bytesRead() == source.totalBytes(), "a source read to its end is read whole");
    } catch (const store::SourceError &error) {
        const QByteArray prefix = source.path().toUtf8() + ':';
        check(std::strncmp(error.what(), prefix.constData(), std::size_t(prefix.size())) == 0,
              "the error names the file");
    }
    return count;
}

} // namespace fuzz
