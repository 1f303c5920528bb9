// Streaming reader of dictd databases: the .index (one line per headword: headword TAB offset TAB length, the
// numbers in dictd's base64 digits A-Z a-z 0-9 + /, most significant first) and beside it the .dict or
// .dict.dz holding the articles. The path given is the .index.
//
// Each index line gives an entry whose article is the .dict's bytes at its offset and length, exactly as
// stored. dictfmt writes an article with its headword repeated on the first line, and the dict client prints
// those bytes under a heading of its own ("From <database> [name]:" and a blank line): to compare with what
// the client prints, leave its heading out; the article here is the stored body, not the client's page.
//
// A line with a fourth field (dictfmt --index-keep-orig: the word as written, the first field being its
// folded form) gives that word as the headword. The database's own entries (00-database-short, -info, -url,
// -utf8 ..., or 00databaseshort and the like of older dictfmt) describe it and are not words: the short one
// becomes dictionaryName(), the others are passed over.
//
// A bad line (numbers that are not base64, an article past the end of the .dict, an empty headword, invalid
// UTF-8 unless kept) is left out and listed in notes(); Options::strict refuses the database at the first.
#pragma once

#include "formats/bytelines.h"
#include "formats/dictzip.h"
#include "formats/entrysource.h"
#include "formats/skippedentries.h"

#include <optional>

namespace store {

// A number in dictd's base64 digits; nullopt for an empty one, one with another character, or one beyond
// 2^48 (no dictionary is that large, and a longer one would overflow).
std::optional<qint64> decodeDictdNumber(QByteArrayView digits);

class DictdSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false;
        bool strict = false; // refuse the database at its first bad line instead of leaving it out
    };

    DictdSource(const QString &indexPath, Options options);
    ~DictdSource() override;

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override { return m_lines.bytesRead(); }
    qint64 totalBytes() const override { return m_lines.totalBytes(); }
    const QString &path() const override { return m_lines.name(); }
    const char *formatName() const override { return "dictd"; }
    QStringList notes() const override { return m_skipped.notes(); }

    // The .dict or .dict.dz found by open().
    const QString &dictPath() const { return m_dictPath; }
    // The 00-database-short entry's text, known once its line has been read (dictfmt writes it first).
    const QString &dictionaryName() const { return m_name; }
    qint64 entriesSkipped() const { return m_skipped.count(); }

private:
    Options m_options;
    ByteLines m_lines;
    QString m_dictPath;
    std::unique_ptr<CompressedFile> m_dict;
    QString m_name;
    SkippedEntries m_skipped;
};

} // namespace store
