// Streaming reader of ABBYY Lingvo DSL sources: the header, then cards of one or more headword lines and
// indented body lines, with {{comments}}, sub-cards ("@ phrase" … "@", where "~" is the card's headword) and
// the DSL markup. Each headword of a card, in each combination of its optional parts, becomes an entry whose
// article is the card's body as a marked article (dslmarkup.h, cardMarkup): always marked, whether or not
// the card has any structure, so that every DSL article reads the same way. Only the card being read is
// held in memory.
//
// A name ending in ".dz" is a dictzipped or gzipped file (".dsl.dz"), inflated front to back as it is read
// and decoded as a plain one. Beside "dict.dsl" (or "dict.dsl.dz"), "dict_abrv.dsl" (or ".dsl.dz") is the
// dictionary's abbreviations: each of its cards gives a label ([p]) its full form, the card's text on one
// line. It is read whole when the source opens; one that cannot be read is named in notes() and the labels
// keep their short form.
//
// A fault of a card's markup (an unknown tag, a closing tag without its opener, a tag left open, "[" without
// "]") is mended by default: the card keeps all its text, the reading goes on, and notes() lists the first
// places and counts the cards mended. Options::strict refuses the file at the first one, as a SourceError
// naming the file and line. Faults of the file's shape (header, headwords, blank lines, encoding) are refused
// either way.
#pragma once

#include "formats/dslmarkup.h"
#include "formats/entrysource.h"
#include "formats/textlines.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <optional>

namespace store {

class DslSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false; // keep characters beyond U+FFFF, which the store cannot show
        bool strict = false; // refuse the file at a card's first fault of markup instead of mending it
        bool readAbbreviations = true; // the *_abrv.dsl beside a file given by its path (not a stream)
    };

    // At most this many places of mended cards are listed in notes(); the rest are counted.
    static constexpr int kListedMends = 20;

    DslSource(const QString &path, Options options); // "-" is standard input
    DslSource(std::unique_ptr<ByteSource> source, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override { return m_text.bytesRead(); }
    qint64 totalBytes() const override { return m_text.totalBytes(); }
    const QString &path() const override { return m_text.path(); }
    const char *formatName() const override { return "dsl"; }
    QStringList notes() const override;

    // The header's values, known once the first card has been read.
    const QString &dictionaryName() const { return m_name; }
    const QString &indexLanguage() const { return m_indexLanguage; }
    const QString &contentsLanguage() const { return m_contentsLanguage; }
    TextLines::Encoding encoding() const { return m_text.encoding(); }
    // The labels' full forms from the abbreviations file, once open() has read it.
    const QHash<QString, QString> &abbreviations() const { return m_abbreviations; }
    qint64 cardsMended() const { return m_cardsMended; }

    // Where the abbreviations of the dictionary at `path` would be: "<base>_abrv.dsl" or "<base>_abrv.dsl.dz"
    // beside it, whichever is a file; empty when neither is (or `path` is itself an abbreviations file).
    static QString abbreviationsPathOf(const QString &path);

private:
    // The next line with its comments removed; lines that held only comments are skipped.
    bool nextLine(dsl::SourceLine &line);
    bool readCard();
    void headerLine(const dsl::SourceLine &line);
    void checkHeader(qint64 lineNumber);
    void emitCard(const std::vector<dsl::SourceLine> &headwords, const std::vector<dsl::SourceLine> &body);
    void emitEntries(const dsl::SourceLine &headwordLine, const QByteArray &article, QSet<QString> &seen);
    QByteArray article(const std::vector<dsl::SourceLine> &body, const QString &tilde, bool &mended);
    void readAbbreviations();

    Options m_options;
    TextLines m_text;
    std::optional<dsl::SourceLine> m_lookahead;
    std::deque<SourceEntry> m_pending;
    bool m_headerChecked = false;
    bool m_sawName = false;
    QString m_name;
    QString m_indexLanguage;
    QString m_contentsLanguage;
    QHash<QString, QString> m_abbreviations;
    QStringList m_abbreviationNotes;
    QStringList m_mendNotes;
    qint64 m_cardsMended = 0;
    qint64 m_mends = 0;
};

} // namespace store
