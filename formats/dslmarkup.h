// The markup of ABBYY Lingvo DSL cards turned into what this store holds: the headwords a headword line
// stands for in the word list, and an article whose lines, leading tabs and breaks the card window shows
// well: as plain text, or marked with the card's structure. Pure functions on decoded text; a malformed line
// is a DslError carrying its line number, or, when the caller asks, mended and listed.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store::dsl {

class DslError : public std::runtime_error {
public:
    DslError(qint64 line, const QString &reason)
        : std::runtime_error(reason.toStdString()), m_line(line), m_reason(reason) {}
    qint64 line() const { return m_line; }
    const QString &reason() const { return m_reason; }

private:
    qint64 m_line;
    QString m_reason;
};

struct SourceLine {
    QString text; // comments already removed
    qint64 number = 0;
};

// At most this many headwords come from one line's optional parts; more is taken for a mistake.
inline constexpr int kMaxVariants = 256;

// The headwords for the list: every combination of the optional parts "(…)", without the unsorted parts "{…}"
// and tags, escapes undone, runs of blanks made one space, trimmed; empty and repeated forms left out.
QStringList expandHeadword(const SourceLine &line);

// The form "~" stands for in the card: the headword with its optional parts in and its unsorted parts out.
QString tildeForm(const QString &headwordLine);

// The article for card body lines (their leading blanks are ignored), as plain text:
//  - each body line starts a line of the article; [br] breaks a line, and [mN] starts a new line indented by
//    N tabs that later lines keep until [/m] or the next [m];
//  - a line that begins inside [ex] is indented one tab more than the last line that is not an example;
//  - formatting, zone and label tags ([b] [i] [u] [c] [sup] [sub] ['] [p] [t] [*] [trn] [!trs] [ex] [com]
//    [lang]) are dropped with their text kept, so are links ([ref], [url], <<…>>); media ([s], [video]) are
//    dropped with their file names;
//  - "~" becomes `tilde` ("^~" with its first letter's case turned), "\x" is x, "[[" and "]]" are brackets,
//    runs of blanks become one space ("\ " keeps a blank);
//  - lines left empty are dropped.
// Errors: an unknown tag, a closing tag with no opener, a tag opened inside itself or inside a link, a
// formatting, label, link or media tag still open at the end of its line, any tag still open at the end of
// the card, "[" without "]".
QString cardText(const std::vector<SourceLine> &body, const QString &tilde);

// A fault of the markup that was mended rather than refused: the line and what was done, such as
// "unknown tag [foo] (card kept, tag shown as text)".
struct Mend {
    qint64 line = 0;
    QString reason;
};

struct CardOptions {
    // A label's full form by its short form (the cards of an *_abrv.dsl file); none when null.
    const QHash<QString, QString> *abbreviations = nullptr;
    // Null: a fault of the markup is a DslError, as for cardText. Otherwise every fault is mended and listed
    // here, and the card keeps every letter of its text: an unknown tag, an empty one or a "[" without "]"
    // is shown as text; a closing tag with no opener, a tag inside itself or inside a link is dropped; a tag
    // still open where it must close is closed there.
    std::vector<Mend> *mends = nullptr;
};

// The same card as a marked article (store/core/articlemarkup.h), whose plain text is exactly cardText's:
// [b] [i] [u] are bold, italic and underlined; [c] and [c name] a colour of the palette (a bare [c] and a
// name the palette has no match for are green, as Lingvo shows them; black is the text's own colour);
// [ex], [com] and [t] an example, a comment and a transcription; [p] a label whose full form is the
// abbreviations' entry for it, or the label itself when there is none; [ref] and <<…>> a reference. The
// other tags keep their text without a mark of their own.
std::string cardMarkup(const std::vector<SourceLine> &body, const QString &tilde,
                       const CardOptions &options = {});

// The palette colour (articlemarkup.h) a DSL colour name is shown in; empty for black, green for a name it
// does not know, as Lingvo shows one.
std::string_view paletteColour(const QString &dslName);
// The same for an HTML colour name; nullopt for one it does not know.
std::optional<std::string_view> knownPaletteColour(const QString &name);

} // namespace store::dsl
