/*
 * Reads a DSL dictionary as a stream of entries, one for each headword form, every one with its
 * finished article. The caller opens the source and then pulls entries with next(), which serves a
 * queue and reads another card whenever the queue runs dry. Text passes from physical lines to
 * logical lines without comments, then to a card of headwords and body lines, and at last through
 * the dsl functions to queued entries. Opening comes first because it also loads the label
 * abbreviations that the articles use. Markup faults end the reading in strict mode; otherwise
 * they are mended, counted and reported by notes().
 */
#include "formats/dslsource.h"

#include "formats/dictzip.h"
#include "formats/entrycheck.h"
#include "store/core/articlemarkup.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace store {

namespace {
// Only a space and a tab count, so a line beginning with any other Unicode space is taken for a
// headword line, not a body line.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// True for an empty line as well, which is why readCard can take the first character of a line
// that fails this test.
bool isBlankLine(const QString &text) {
    return std::all_of(text.begin(), text.end(), isBlank);
}

// A sub-card's phrase with "~" standing for the card's headword, written so that its letters stay letters.
QString withTilde(const QString &phrase, const QString &tilde) {
    QString literal;
    for (const QChar c : tilde) {
        // The headword is put into text that expandHeadword parses again, so its special
        // characters get a backslash: "a(b)" goes in as "a\(b\)", and its brackets are not read as
        // an optional part.
        if (QStringView(u"\\()[]{}~@").contains(c))
            literal += u'\\';
        literal += c;
    }
    QString out;
    for (qsizetype i = 0; i < phrase.size(); ++i) {
        const QChar c = phrase.at(i);
        // An escaped pair is copied whole, so "\~" remains a written tilde, while "~ up" with the
        // headword "give" becomes "give up".
        if (c == u'\\' && i + 1 < phrase.size()) {
            out += c;
            out += phrase.at(++i);
        } else if (c == u'~') {
            out += literal;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

namespace {
// A ".dz" is inflated as it is read; anything else is read as it stands (standard input too).
TextLines textOf(const QString &path) {
    if (path.endsWith(QLatin1String(".dz"), Qt::CaseInsensitive))
        return TextLines(compressedByteSource(path));
    return TextLines(path);
}

// An abbreviations file this large is not one: its labels are left without their full forms.
constexpr qsizetype kMostAbbreviations = 100000;
} // namespace

DslSource::DslSource(const QString &path, Options options) : m_options(options), m_text(textOf(path)) {}

// Takes over the byte source, so the caller gives up its ownership.
DslSource::DslSource(std::unique_ptr<ByteSource> source, Options options)
    : m_options(options), m_text(std::move(source)) {
    m_options.readAbbreviations = false; // a stream has no folder to find them in
}

void DslSource::open() {
    if (m_options.readAbbreviations)
        readAbbreviations();
    m_text.open();
}

// Finds the abbreviations file that lies beside a dictionary: for "En.dsl.dz" it tries
// "En_abrv.dsl", then "En_abrv.dsl.dz". The result is empty for standard input, when neither file
// exists, and for a file that is itself an "_abrv" one, so reading abbreviations does not lead to
// a search for further ones.
QString DslSource::abbreviationsPathOf(const QString &path) {
    const QFileInfo file(path);
    QString name = file.fileName();
    for (const QLatin1String suffix : {QLatin1String(".dsl.dz"), QLatin1String(".dsl")}) {
        if (name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    }
    if (path == u"-" || name.endsWith(QLatin1String("_abrv"), Qt::CaseInsensitive))
        return {};
    for (const char *suffix : {"_abrv.dsl", "_abrv.dsl.dz"}) {
        const QString candidate = file.dir().filePath(name + QLatin1String(suffix));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

// Reads the abbreviations file with a second DslSource, since it is made of ordinary cards: the
// headword is the short form and the article the full form. A SourceError here becomes a note and
// does not stop the dictionary itself from being read.
void DslSource::readAbbreviations() {
    const QString abbreviations = abbreviationsPathOf(path());
    if (abbreviations.isEmpty())
        return;
    const QString name = QFileInfo(abbreviations).fileName();
    try {
        DslSource source(abbreviations, Options{m_options.keepInvalidUtf8, false, false});
        source.open();
        SourceEntry entry;
        while (source.next(entry)) {
            // The size counts distinct short forms, and those read before the limit are kept. A
            // short form met again replaces its earlier full form.
            if (m_abbreviations.size() >= kMostAbbreviations) {
                m_abbreviationNotes << QStringLiteral("%1: more than %2 abbreviations; the rest are left out")
                                           .arg(name)
                                           .arg(kMostAbbreviations);
                break;
            }
            // The article is marked text that may run over several lines; a label's full form has
            // to be plain and on one line, so marks are removed and line breaks become spaces.
            const QString full =
                QString::fromStdString(markup::plainText(entry.article.toStdString())).simplified();
            m_abbreviations.insert(QString::fromUtf8(entry.headword), full);
        }
        for (const QString &note : source.notes())
            m_abbreviationNotes << note;
    } catch (const SourceError &e) {
        // Entries read before the failure are dropped too, so labels do not end up partly with
        // full forms and partly without.
        m_abbreviations.clear();
        m_abbreviationNotes << QStringLiteral("%1 is not read (%2): labels keep their short form")
                                   .arg(name, QString::fromUtf8(e.what()));
    }
}

QStringList DslSource::notes() const {
    QStringList out = m_abbreviationNotes;
    out += m_mendNotes;
    if (m_cardsMended > 0)
        out << QStringLiteral("%1: faults of markup mended in %2 card(s), %3 in all")
                   .arg(QFileInfo(path()).fileName())
                   .arg(m_cardsMended)
                   .arg(m_mends);
    return out;
}

// Without a list of mends cardMarkup throws DslError at a fault, which is how strict mode refuses
// a card; readCard turns that into a source error with the line number.
QByteArray DslSource::article(const std::vector<dsl::SourceLine> &body, const QString &tilde, bool &mended) {
    if (m_options.strict)
        return QByteArray::fromStdString(dsl::cardMarkup(body, tilde, {&m_abbreviations, nullptr}));
    std::vector<dsl::Mend> mends;
    const std::string text = dsl::cardMarkup(body, tilde, {&m_abbreviations, &mends});
    const QString file = QFileInfo(path()).fileName();
    // Every mend is counted, but only the first kListedMends of the whole source are listed, so a
    // badly marked dictionary does not flood the notes.
    for (const dsl::Mend &mend : mends) {
        ++m_mends;
        if (m_mendNotes.size() < kListedMends)
            m_mendNotes << QStringLiteral("%1:%2: %3").arg(file).arg(mend.line).arg(mend.reason);
    }
    // The flag is only ever raised, because one card calls this for its main text and again for
    // each sub-card.
    mended = mended || !mends.empty();
    return QByteArray::fromStdString(text);
}

bool DslSource::nextLine(dsl::SourceLine &line) {
    QString physical;
    for (;;) {
        if (!m_text.next(physical))
            return false;
        const qint64 number = m_text.lineNumber();
        QString text;
        bool hadComment = false;
        qsizetype i = 0;
        while (i < physical.size()) {
            const QChar c = physical.at(i);
            if (c == u'\\' && i + 1 < physical.size()) {
                text += c; // escapes are undone later; here they only keep "\{{" from opening a comment
                text += physical.at(i + 1);
                i += 2;
            } else if (c == u'{' && i + 1 < physical.size() && physical.at(i + 1) == u'{') {
                hadComment = true;
                qsizetype end = physical.indexOf(QStringLiteral("}}"), i + 2);
                while (end < 0) { // the comment goes on: what follows its end joins this line
                    if (!m_text.next(physical))
                        m_text.fail(number, QStringLiteral("comment \"{{\" is not closed by \"}}\""));
                    end = physical.indexOf(QStringLiteral("}}"));
                }
                i = end + 2;
            } else {
                text += c;
                ++i;
            }
        }
        // A line that held nothing but a comment is skipped, not returned as blank: a blank line
        // would end the card, or be an error straight after a headword. A line that was blank to
        // begin with is returned.
        if (hadComment && isBlankLine(text))
            continue;
        line = dsl::SourceLine{text, number};
        return true;
    }
}

void DslSource::headerLine(const dsl::SourceLine &line) {
    const QString &text = line.text;
    qsizetype keyEnd = 1;
    while (keyEnd < text.size() && !isBlank(text.at(keyEnd)))
        ++keyEnd;
    const QString key = text.mid(1, keyEnd - 1);
    QString value = text.mid(keyEnd).trimmed();
    // Only the outer pair of quotes goes, and the size test keeps a lone quote from being taken
    // for both ends.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2); // the value may hold quotes of its own
    if (key == u"NAME" || key == u"INDEX_LANGUAGE" || key == u"CONTENTS_LANGUAGE") {
        if (value.isEmpty())
            m_text.fail(line.number, QStringLiteral("#%1 has no value").arg(key));
        if (key == u"NAME") {
            m_name = value;
            m_sawName = true;
        } else {
            (key == u"INDEX_LANGUAGE" ? m_indexLanguage : m_contentsLanguage) = value;
        }
    }
    // Anything else (#SOURCE_CODE_PAGE, read by TextLines; #INCLUDE, #ICON_FILE) has nothing for the store.
}

// Runs its check once, at the first headword or at the end of a file without cards, and names all
// the missing lines in one error. Setting the flag also closes the header, since readCard then
// refuses any further "#" line.
void DslSource::checkHeader(qint64 lineNumber) {
    if (m_headerChecked)
        return;
    m_headerChecked = true;
    QStringList missing;
    if (!m_sawName)
        missing << QStringLiteral("#NAME");
    if (m_indexLanguage.isEmpty())
        missing << QStringLiteral("#INDEX_LANGUAGE");
    if (m_contentsLanguage.isEmpty())
        missing << QStringLiteral("#CONTENTS_LANGUAGE");
    if (!missing.isEmpty())
        m_text.fail(lineNumber,
                    QStringLiteral("the header lacks %1 (a DSL file begins with #NAME, #INDEX_LANGUAGE "
                                   "and #CONTENTS_LANGUAGE lines)")
                        .arg(missing.join(QStringLiteral(", "))));
}

// Collects one card, which is one or more headword lines followed by body lines, and queues its
// entries. The card ends at a blank line, at the next headword or at the end of the text. Returns
// false only when no card is left.
bool DslSource::readCard() {
    std::vector<dsl::SourceLine> headwords;
    std::vector<dsl::SourceLine> body;
    dsl::SourceLine line;
    for (;;) {
        if (m_lookahead) {
            line = *m_lookahead;
            m_lookahead.reset();
        } else if (!nextLine(line)) {
            break;
        }
        const QString &text = line.text;
        // The meaning depends on what came before: after body lines a blank line ends the card,
        // after headwords alone it is an error, and between cards it is skipped.
        if (isBlankLine(text)) {
            if (!body.empty())
                break;
            if (!headwords.empty())
                m_text.fail(line.number, QStringLiteral("blank line after a headword: its card has no body "
                                                        "(body lines begin with a space or tab)"));
            continue;
        }
        const QChar first = text.at(0);
        // A headword written "\#" does not come here, because nextLine keeps the backslash as its
        // first character.
        if (first == u'#') {
            if (m_headerChecked || !headwords.empty())
                m_text.fail(line.number,
                            QStringLiteral("header line after the first card (a headword beginning "
                                           "with # is written \\#)"));
            headerLine(line);
        } else if (isBlank(first)) {
            if (headwords.empty())
                m_text.fail(line.number,
                            QStringLiteral("card body line before any headword (a headword begins in "
                                           "the first column)"));
            body.push_back(line);
        } else {
            if (!body.empty()) { // the next card, without a blank line before it
                // This line is already taken from the text, so it is held for the next call, which
                // reads it before anything else.
                m_lookahead = line;
                break;
            }
            checkHeader(line.number);
            headwords.push_back(line);
        }
    }
    if (headwords.empty()) {
        checkHeader(m_text.lineNumber() + 1);
        return false;
    }
    if (body.empty())
        m_text.fail(headwords.back().number,
                    QStringLiteral("headword without a card body at the end of the file"));
    try {
        emitCard(headwords, body);
    } catch (const dsl::DslError &e) {
        m_text.fail(e.line(), e.reason());
    }
    return true;
}

// Queues one entry for each form of a headword line, all with the same article. The set of seen
// forms belongs to the whole card, so a form that comes up again under a later headword or
// sub-card is not queued twice.
void DslSource::emitEntries(const dsl::SourceLine &headwordLine, const QByteArray &article,
                            QSet<QString> &seen) {
    const QStringList forms = dsl::expandHeadword(headwordLine);
    if (forms.isEmpty())
        m_text.fail(headwordLine.number,
                    QStringLiteral("empty headword (nothing is left outside its {unsorted "
                                   "parts} and tags)"));
    for (const QString &form : forms) {
        if (seen.contains(form))
            continue; // two ways of writing the same headword in one card
        seen.insert(form);
        SourceEntry entry;
        entry.headword = form.toUtf8();
        entry.article = article;
        entry.line = headwordLine.number;
        checkEntry(entry, path(), TextOrigin::Decoded, m_options.keepInvalidUtf8);
        m_pending.push_back(std::move(entry));
    }
}

// Splits the body into main text and sub-cards: "@ phrase" opens a sub-card and a bare "@" returns
// to the main text. Another "@ phrase" or the end of the card also ends an open sub-card.
void DslSource::emitCard(const std::vector<dsl::SourceLine> &headwords,
                         const std::vector<dsl::SourceLine> &body) {
    struct SubCard {
        dsl::SourceLine headword;
        std::vector<dsl::SourceLine> body;
    };
    std::vector<dsl::SourceLine> main;
    std::vector<SubCard> subCards;
    bool inSubCard = false;
    for (const dsl::SourceLine &line : body) {
        const QString text = line.text.trimmed();
        if (text.startsWith(u'@')) {
            const QString phrase = text.mid(1).trimmed();
            if (phrase.isEmpty()) {
                if (!inSubCard)
                    throw dsl::DslError(line.number, QStringLiteral("\"@\" closes no sub-card"));
                inSubCard = false;
            } else {
                subCards.push_back({dsl::SourceLine{phrase, line.number}, {}});
                inSubCard = true;
            }
            continue;
        }
        (inSubCard ? subCards.back().body : main).push_back(line);
    }
    // With several headwords "~" stands for the first one, in sub-cards too, so the card's text is
    // built once and shared by them all.
    const QString tilde = dsl::tildeForm(headwords.front().text);
    bool mended = false;
    const QByteArray text = article(main, tilde, mended);
    QSet<QString> seen;
    for (const dsl::SourceLine &headword : headwords)
        emitEntries(headword, text, seen);
    for (SubCard &sub : subCards) {
        // The tilde is replaced before the phrase is expanded, so the sub-card's entries carry the
        // full headword in the word list.
        sub.headword.text = withTilde(sub.headword.text, tilde);
        emitEntries(sub.headword, article(sub.body, tilde, mended), seen);
    }
    // Adds at most one for each card, however many mends it took; m_mends holds the total.
    m_cardsMended += mended;
}

bool DslSource::next(SourceEntry &entry) {
    while (m_pending.empty()) {
        if (!readCard())
            return false;
    }
    entry = std::move(m_pending.front());
    m_pending.pop_front();
    return true;
}

} // namespace store
