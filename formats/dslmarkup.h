// The markup of ABBYY Lingvo DSL cards turned into what this store holds: the headwords a headword line
// stands for in the word list, and an article of plain text whose lines, leading tabs and breaks the card
// window shows well. Pure functions on decoded text; a malformed line is a DslError carrying its line number.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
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

// The article for card body lines (their leading blanks are ignored):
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

} // namespace store::dsl
