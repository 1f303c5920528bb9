// Streaming reader of ABBYY Lingvo DSL sources: the header, then cards of one or more headword lines and
// indented body lines, with {{comments}}, sub-cards ("@ phrase" … "@", where "~" is the card's headword) and
// the DSL markup. Each headword of a card, in each combination of its optional parts, becomes an entry whose
// article is the card's body as plain text (see dslmarkup.h). Only the card being read is held in memory.
#pragma once

#include "formats/dslmarkup.h"
#include "formats/entrysource.h"
#include "formats/textlines.h"

#include <QSet>

#include <deque>
#include <optional>

namespace store {

class DslSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false; // keep characters beyond U+FFFF, which the store cannot show
    };

    DslSource(const QString &path, Options options); // "-" is standard input
    DslSource(std::unique_ptr<ByteSource> source, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override { return m_text.bytesRead(); }
    qint64 totalBytes() const override { return m_text.totalBytes(); }
    const QString &path() const override { return m_text.path(); }
    const char *formatName() const override { return "dsl"; }

    // The header's values, known once the first card has been read.
    const QString &dictionaryName() const { return m_name; }
    const QString &indexLanguage() const { return m_indexLanguage; }
    const QString &contentsLanguage() const { return m_contentsLanguage; }
    TextLines::Encoding encoding() const { return m_text.encoding(); }

private:
    // The next line with its comments removed; lines that held only comments are skipped.
    bool nextLine(dsl::SourceLine &line);
    bool readCard();
    void headerLine(const dsl::SourceLine &line);
    void checkHeader(qint64 lineNumber);
    void emitCard(const std::vector<dsl::SourceLine> &headwords, const std::vector<dsl::SourceLine> &body);
    void emitEntries(const dsl::SourceLine &headwordLine, const QByteArray &article, QSet<QString> &seen);

    Options m_options;
    TextLines m_text;
    std::optional<dsl::SourceLine> m_lookahead;
    std::deque<SourceEntry> m_pending;
    bool m_headerChecked = false;
    bool m_sawName = false;
    QString m_name;
    QString m_indexLanguage;
    QString m_contentsLanguage;
};

} // namespace store
