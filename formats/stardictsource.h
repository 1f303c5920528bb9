// Streaming reader of StarDict dictionaries (versions 2.4.2 and 3.0.0). The path given is the .ifo; beside it
// are <base>.idx or <base>.idx.gz (the words, with where their articles are), <base>.dict or <base>.dict.dz
// (the articles) and perhaps <base>.syn (further words for the same articles).
//
// Each .idx entry gives an entry: its word, and as the article the text fields of its data in the .dict, one
// line break between fields. Sounds, pictures and the other binary fields are left out and counted in the
// notes. The .syn's synonyms come after all the .idx entries, each with the article of the entry it points
// to, read again from the .dict. SourceEntry::line is the entry's place in that order: .idx entries 1..n,
// then the synonyms n+1...
//
// Memory stays flat whatever the dictionary's size: the .idx and .syn are read front to back, the .dict at
// the offsets the entries give (a dictzip inflates only the chunks an article touches). Only with a .syn are
// the entries' offsets and sizes kept, 16 bytes an entry, for the synonyms to find their articles.
// A .dict.dz that is plain gzip rather than dictzip (no chunk table) still reads, but an article before the
// last one read is inflated again from a place noted on the way (see dictzip.h): the synonyms of such a
// dictionary, read in their own order, are far slower than with dictzip's chunks.
//
// A bad .ifo is refused. A bad entry (its article past the end of the .dict, a word without its ending zero
// byte, an empty word, invalid UTF-8 unless kept) is left out and listed in notes(); Options::strict refuses
// the dictionary at the first one instead, naming the file and the entry.
#pragma once

#include "formats/dictzip.h"
#include "formats/entrysource.h"
#include "formats/skippedentries.h"

#include <QByteArrayView>

#include <memory>
#include <optional>
#include <vector>

namespace store {

// The .ifo's keys. Numbers the file does not give are -1.
struct StardictInfo {
    QString version; // "2.4.2" or "3.0.0"
    QString bookname;
    qint64 wordcount = -1;
    qint64 synwordcount = -1;
    qint64 idxfilesize = -1; // of the uncompressed .idx
    int idxoffsetbits = 32;  // 64 only in 3.0.0
    QByteArray sametypesequence;
    QString author;
    QString email;
    QString website;
    QString description; // as written: "<br>" marks its line breaks
    QString date;
    QString dicttype;
};

// Reads an .ifo's text. Throws SourceError "<name>: <reason>" for a first line that is not StarDict's, a
// version other than 2.4.2 and 3.0.0, a required key missing, or a value that is not what its key takes.
StardictInfo parseStardictInfo(QByteArrayView text, const QString &name);

// The text a field of kind `kind` shows: m, l, t, y, k, w, r as they are (l, in the locale's encoding, is
// taken as UTF-8 when it is, else left as it is for the entry check to judge); h (HTML), g (Pango) and x
// (XDXF) as a marked article (elementmarkup.h): their emphasis, colours, examples, comments, transcriptions,
// labels and links to other headwords kept, line breaks where their blocks and <br> are, scripts and styles
// left out and every other tag reduced to its text; empty when they show no text. Any other kind (binary
// kinds, WordNet's n) gives nothing. Every field's text goes through here, and only here.
//
// An entry's article is its fields' texts one line break apart: plain when every field is of a plain kind,
// so that plain dictionaries keep exactly the articles they always had, and marked as soon as one field is
// h, g or x (a t field then marked as a transcription).
QByteArray stardictFieldText(char kind, QByteArrayView bytes);
// Whether stardictFieldText gives a field of this kind its text.
bool stardictKindIsText(char kind);

class StardictSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false;
        bool strict = false; // refuse the dictionary at its first bad entry instead of leaving it out
    };

    // The dictionary's files as bytes in memory, named as the files beside `ifoPath` would be.
    struct InMemory {
        QString ifoPath;
        QByteArray ifo;
        QByteArray idx;
        QByteArray dict;
        std::optional<QByteArray> syn;
    };

    StardictSource(const QString &ifoPath, Options options);
    StardictSource(InMemory files, Options options);
    ~StardictSource() override;

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override;
    qint64 totalBytes() const override;
    const QString &path() const override { return m_ifoPath; }
    const char *formatName() const override { return "stardict"; }
    QStringList notes() const override;

    // Known once open() has read the .ifo.
    const StardictInfo &info() const { return m_info; }
    const QString &idxPath() const { return m_idxPath; }
    const QString &dictPath() const { return m_dictPath; }
    const QString &synPath() const { return m_synPath; } // empty without a .syn

    qint64 entriesSkipped() const { return m_skipped.count(); }
    qint64 binaryFieldsSkipped() const { return m_binaryFields; }
    qint64 otherFieldsSkipped() const { return m_otherFields; }

    class Forward; // a front-to-back reading of the .idx or .syn

private:
    enum class Outcome { Entry, Skipped, End };
    Outcome readIdxEntry(SourceEntry &entry);
    Outcome readSynEntry(SourceEntry &entry);
    // The article at offset/size in the .dict as text; nullopt, with `fault` set, when it cannot be read.
    std::optional<QByteArray> article(quint64 offset, quint64 size, QString &fault);
    std::optional<QByteArray> articleText(QByteArrayView data, QString &fault);
    void finishIdx();
    void finishSyn();

    Options m_options;
    QString m_ifoPath;
    std::optional<InMemory> m_memory;
    StardictInfo m_info;
    QString m_idxPath;
    QString m_dictPath;
    QString m_synPath;
    std::unique_ptr<CompressedFile> m_dict;
    std::unique_ptr<Forward> m_idx;
    std::unique_ptr<Forward> m_syn;
    // Each .idx entry's offset and size, for the synonyms; kept only with a .syn.
    struct Place {
        quint64 offset = 0;
        quint64 size = 0; // the largest quint64: the entry was skipped
    };
    std::vector<Place> m_places;
    enum class Stage { Closed, Idx, Syn, Done } m_stage = Stage::Closed;
    qint64 m_idxEntries = 0;
    qint64 m_synEntries = 0;
    qint64 m_binaryFields = 0;
    qint64 m_otherFields = 0;
    QStringList m_countNotes; // what the .ifo's counts say against what the files hold
    SkippedEntries m_skipped;
};

} // namespace store
