/*
 * Turns the lines of a DSL card into a list of headwords and a marked-up article. A headword line
 * is read by a recursive expander that multiplies out its optional parts. A body goes line by line
 * through a converter, which tracks the open tags and hands each visible character, with the marks
 * then in force, to a line builder. Marks refer to colours and label texts by index into a shared
 * value table, because a label's full form is known only when its tag closes; so markup is written
 * once, after the last line. Faults in a body either throw DslError or are collected in the
 * caller's list, and conversion goes on.
 */
#include "formats/dslmarkup.h"

#include "store/core/articlemarkup.h"

#include <algorithm>
#include <optional>

namespace store::dsl {

namespace {

// Only space and tab count as blanks; other white space, such as a no-break space, is kept as
// text.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Runs of blanks become one space; none at either end.
QString collapseBlanks(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool pending = false;
    for (const QChar c : text) {
        if (isBlank(c)) {
            // Blanks before the first character leave nothing pending, and a pending space is
            // written only when another character follows. So "  a \t b " becomes "a b".
            pending = !out.isEmpty();
            continue;
        }
        if (pending)
            out += u' ';
        pending = false;
        out += c;
    }
    return out;
}

// Past the "}" that closes the unsorted part opening at `pos`.
qsizetype skipUnsorted(const QString &s, qsizetype pos, qint64 line) {
    // The first "}" not behind a backslash closes the part; a "{" met on the way is not counted,
    // so parts do not nest.
    for (qsizetype i = pos + 1; i < s.size(); ++i) {
        if (s.at(i) == u'\\')
            ++i;
        else if (s.at(i) == u'}')
            return i + 1;
    }
    throw DslError(line, QStringLiteral("\"{\" without \"}\" in the headword"));
}

// Past the "]" of the tag opening at `pos`.
qsizetype skipTag(const QString &s, qsizetype pos, qint64 line) {
    // The first "]" ends the tag, even one behind a backslash: escapes are not looked at inside a
    // tag.
    const qsizetype close = s.indexOf(u']', pos + 1);
    if (close < 0)
        throw DslError(line,
                       QStringLiteral("\"[\" without \"]\" in the headword (a bracket is written \\[)"));
    return close + 1;
}

// Gives each text the line can stand for from `pos` on. A nested call reads up to the ")" that
// closes its part and leaves `pos` after it, so that the caller goes on from there. In "colo(u)r"
// the forms are {"colo"} at the "(", the inner call returns {"u"}, the two combine to {"colou",
// "colo"}, and the "r" is then added to both.
QStringList expandPart(const QString &s, qsizetype &pos, bool nested, qint64 line) {
    // One empty form, not an empty list: append() only extends forms that exist, and an empty part
    // must still give one form.
    QStringList forms{QString()};
    auto append = [&forms](QChar c) {
        for (QString &form : forms)
            form += c;
    };
    while (pos < s.size()) {
        const QChar c = s.at(pos);
        const QChar next = pos + 1 < s.size() ? s.at(pos + 1) : QChar();
        if (c == u'\\') {
            // A backslash at the end of the line has nothing to escape and stands for itself.
            append(next.isNull() ? c : next);
            pos += next.isNull() ? 1 : 2;
        } else if (c == u'{') {
            pos = skipUnsorted(s, pos, line);
        } else if ((c == u'[' || c == u']') && next == c) {
            // A doubled bracket is one literal bracket. This has to be tested before the single
            // "[", which would take it for a tag.
            append(c);
            pos += 2;
        } else if (c == u'[') {
            pos = skipTag(s, pos, line);
        } else if (c == u'(') {
            ++pos;
            const QStringList inner = expandPart(s, pos, true, line);
            // Counted before they are made: two parts of the limit's size in a row would otherwise build
            // tens of thousands of forms only to refuse them.
            if (forms.size() * (inner.size() + 1) > kMaxVariants)
                throw DslError(line,
                               QStringLiteral("more than %1 headwords from the optional parts of one line")
                                   .arg(kMaxVariants));
            QStringList combined;
            combined.reserve(forms.size() * (inner.size() + 1));
            for (const QString &form : forms)
                for (const QString &part : inner)
                    combined << form + part;
            // The forms without the part come after those with it, which sets the order of the
            // headwords: "a(b)(c)" gives "abc", "ac", "ab", "a".
            combined << forms;
            forms = combined;
        } else if (c == u')') {
            if (!nested)
                throw DslError(line, QStringLiteral("\")\" without \"(\" in the headword"));
            ++pos;
            return forms;
        } else {
            append(c);
            ++pos;
        }
    }
    if (nested)
        throw DslError(line, QStringLiteral("\"(\" without \")\" in the headword"));
    return forms;
}

// How far an open tag may reach and what may stand inside it. CardConverter::line() closes
// whatever is not a Zone when its line ends.
enum class Kind {
    Format, // must close on its line
    Zone,   // may span lines, must close within the card
    Media,  // its text (a file name) is dropped; closes on its line
    Link,   // nothing may be nested inside; closes on its line
};

// Writes `kind` only when the name is found, so the result must be tested before `kind` is read.
// Names must match exactly, case included. Some tags here, such as "trn", "lang" or "sup", have no
// entry in markupTag(): their opening and closing are checked, but they leave no mark on the text.
bool tagKind(const QString &name, Kind *kind) {
    static const struct {
        const char16_t *name;
        Kind kind;
    } kTags[] = {
        {u"b", Kind::Format},    {u"i", Kind::Format},   {u"u", Kind::Format},  {u"c", Kind::Format},
        {u"sup", Kind::Format},  {u"sub", Kind::Format}, {u"'", Kind::Format},  {u"p", Kind::Format},
        {u"t", Kind::Format},    {u"trn", Kind::Zone},   {u"!trs", Kind::Zone}, {u"ex", Kind::Zone},
        {u"com", Kind::Zone},    {u"*", Kind::Zone},     {u"lang", Kind::Zone}, {u"s", Kind::Media},
        {u"video", Kind::Media}, {u"ref", Kind::Link},   {u"url", Kind::Link},
    };
    for (const auto &tag : kTags) {
        if (name == QStringView(tag.name)) {
            *kind = tag.kind;
            return true;
        }
    }
    return false;
}

// What a character of the card is marked with: the markup tags open around it, outermost first, each with
// the index of its value (a colour, a label's full form) in the card's values, or -1 for none.
struct Mark {
    markup::Tag tag;
    int value = -1;
    // The index is compared, not the value behind it, so two separate colour tags of the same
    // colour stay two marks and their texts are not joined into one run.
    bool operator==(const Mark &) const = default;
};
using Marks = std::vector<Mark>;

// The article's lines as they are written: indentation by margin level, examples one level deeper than the
// text they illustrate, blanks collapsed, and each run of text with its marks.
class ArticleLines {
public:
    // Ends the current line (kept only when something was written to it, or when `keepEmpty`).
    void breakLine(bool keepEmpty) {
        if (m_current.started || keepEmpty)
            finish();
        // The new line starts at the margin in force, so a margin lasts over several lines until
        // it is closed or changed. A pending space goes with the old line, which is how blanks at
        // a line's end disappear.
        m_current = Line{};
        m_current.level = m_margin;
    }
    void openMargin(int level) {
        // Set before breakLine(), which gives the margin to the line it starts. When nothing has
        // been written yet there is no break, and the current line just takes the new level below.
        m_margin = level;
        if (m_current.started)
            breakLine(false);
        m_current.level = level;
    }
    // The current line keeps its level: in "[m2]text[/m]" the text stays at 2, and only the lines
    // begun afterwards return to 0.
    void closeMargin() { m_margin = 0; }
    void blank() {
        // Before the first character a blank is ignored, so the indentation of the source does not
        // reach the article.
        if (m_current.started)
            m_current.pendingSpace = true;
    }
    void put(QChar c, bool inExample, const Marks &marks) {
        if (!m_current.started) {
            m_current.started = true;
            // The first character decides whether the line is an example; an example tag opened
            // later on the same line does not change its indent.
            m_current.example = inExample;
        } else if (m_current.pendingSpace) {
            // The blank between two runs has only what both have: no underline or colour reaching past a
            // word.
            const Marks &before = m_current.runs.back().marks;
            // Counts the marks both sides have in common from the outermost in. Between bold
            // italic and bold underlined text the space is only bold.
            std::size_t shared = 0;
            while (shared < before.size() && shared < marks.size() && before[shared] == marks[shared])
                ++shared;
            // The shared marks are copied into a new list before append() runs, as adding a run
            // may move the one `before` refers to.
            append(u' ', Marks(marks.begin(), marks.begin() + qsizetype(shared)));
        }
        m_current.pendingSpace = false;
        append(c, marks);
    }
    // The marked article; `values` are the marks' values.
    std::string markup(const std::vector<std::string> &values) {
        // Takes in the line still being written. Empty lines at the start and end of the article
        // are then dropped, while those between text stay.
        breakLine(false);
        while (!m_lines.empty() && m_lines.back().runs.empty())
            m_lines.pop_back();
        std::size_t first = 0;
        while (first < m_lines.size() && m_lines[first].runs.empty())
            ++first;
        markup::MarkupWriter writer;
        for (std::size_t l = first; l < m_lines.size(); ++l) {
            const Written &line = m_lines[l];
            // Only the lines after the first begin with a line break; the first has its indent
            // written as text, one tab for each level.
            if (l > first)
                writer.newLine(line.indent);
            else
                writer.text(std::string(std::size_t(line.indent), '\t'));
            // Starts empty on each line, and what is open is closed at the line's end. A mark that
            // spans lines is therefore closed and opened again on each of them.
            Marks open;
            for (const Run &run : line.runs) {
                // Tags shared with the previous run stay open. Going from {Bold, Italic} to {Bold,
                // Colour}, `same` is 1: Italic is closed, Colour opened, and Bold is left alone.
                std::size_t same = 0;
                while (same < open.size() && same < run.marks.size() && open[same] == run.marks[same])
                    ++same;
                if (same < open.size()) // no tag is open twice: this closes it and those inside it
                    writer.close(open[same].tag);
                for (std::size_t k = same; k < run.marks.size(); ++k) {
                    const int value = run.marks[k].value;
                    writer.open(run.marks[k].tag,
                                value < 0 ? std::string_view() : values[std::size_t(value)]);
                }
                open = run.marks;
                writer.text(run.text.toStdString());
            }
            if (!open.empty())
                writer.close(open.front().tag);
        }
        return writer.finish();
    }

private:
    struct Run {
        Marks marks;
        QString text;
    };
    struct Line {
        int level = 0;
        // Set together with the first character, so a started line has at least one run; put()
        // relies on that when it looks at the last one.
        bool started = false;
        bool example = false;
        bool pendingSpace = false;
        std::vector<Run> runs;
    };
    struct Written {
        int indent = 0;
        std::vector<Run> runs; // none: an empty line
    };
    void append(QChar c, const Marks &marks) {
        // Neighbouring characters with equal marks share a run; a new one starts only where the
        // marks change.
        if (m_current.runs.empty() || m_current.runs.back().marks != marks)
            m_current.runs.push_back(Run{marks, QString()});
        m_current.runs.back().text += c;
    }
    void finish() {
        // True for a line without runs too, which is what a forced break on an unwritten line
        // leaves.
        const bool blank = std::all_of(m_current.runs.begin(), m_current.runs.end(),
                                       [](const Run &run) { return run.text.trimmed().isEmpty(); });
        if (blank) {
            m_lines.push_back(Written{}); // an escaped blank asks for an empty line, and gets one
            return;
        }
        // An example goes one level below the last plain line unless its own margin is deeper
        // already: after plain text at 1, an example at margin 1 gets max(1, 2) = 2, one at margin
        // 3 stays at 3. Examples do not update the plain level, so several in a row line up
        // instead of stepping further in.
        int indent = m_current.level;
        if (m_current.example)
            indent = std::max(indent, m_lastPlainLevel + 1);
        else
            m_lastPlainLevel = indent;
        m_lines.push_back(Written{indent, std::move(m_current.runs)});
    }

    std::vector<Written> m_lines;
    Line m_current;
    int m_margin = 0;
    int m_lastPlainLevel = 0;
};

// The markup a DSL tag becomes, when it has one.
std::optional<markup::Tag> markupTag(const QString &name) {
    static const struct {
        const char16_t *name;
        markup::Tag tag;
    } kTags[] = {
        {u"b", markup::Tag::Bold},          {u"i", markup::Tag::Italic},   {u"u", markup::Tag::Underline},
        {u"c", markup::Tag::Colour},        {u"ex", markup::Tag::Example}, {u"com", markup::Tag::Comment},
        {u"t", markup::Tag::Transcription}, {u"p", markup::Tag::Label},    {u"ref", markup::Tag::Ref},
    };
    for (const auto &tag : kTags)
        if (name == QStringView(tag.name))
            return tag.tag;
    return std::nullopt;
}

// Must be given the body's lines in order, then finish(). Open tags are kept in the order they
// were opened but may close in any order: in "[b][i]x[/b]y[/i]" the closing b is taken out from
// under i, and y is italic only.
class CardConverter {
public:
    CardConverter(const QString &tilde, const CardOptions &options) : m_tilde(tilde), m_options(options) {
        m_flippedTilde = tilde;
        if (!tilde.isEmpty()) {
            const QChar first = tilde.at(0);
            // For "^~", the headword with the case of its first letter turned round: "word" gives
            // "Word", and "Word" gives "word".
            m_flippedTilde[0] = first.isUpper() ? first.toLower() : first.toUpper();
        }
    }

    void line(const SourceLine &source) {
        // Set first, as faults and newly opened tags take their line number from it.
        m_lineNumber = source.number;
        // Each source line starts a line of its own in the article; one that wrote nothing, such
        // as a line with only tags, leaves none behind.
        m_lines.breakLine(false);
        const QString &s = source.text;
        qsizetype i = 0;
        while (i < s.size() && isBlank(s.at(i)))
            ++i;
        while (i < s.size()) {
            const QChar c = s.at(i);
            const QChar next = i + 1 < s.size() ? s.at(i + 1) : QChar();
            if (c == u'\\') {
                // Goes straight to put(), past the handling of blanks and "~" below: an escaped
                // blank is written as text and not collapsed, and an escaped tilde stays a tilde.
                put(next.isNull() ? c : next);
                i += next.isNull() ? 1 : 2;
            } else if ((c == u'[' || c == u']') && next == c) {
                put(c);
                i += 2;
            } else if (c == u'[') {
                const qsizetype close = s.indexOf(u']', i + 1);
                if (close < 0) {
                    fault(QStringLiteral("\"[\" without \"]\""), QStringLiteral("bracket shown as text"),
                          true);
                    // Only the bracket itself is taken as text; the rest of the line is read as
                    // usual from the next character.
                    put(c);
                    ++i;
                    continue;
                }
                tag(s.mid(i + 1, close - i - 1));
                i = close + 1;
            } else if (c == u'<' && next == u'<') {
                if (inLink()) {
                    fault(QStringLiteral("\"<<\" inside a link"), QStringLiteral("shown as text"));
                    putText(QStringLiteral("<<"));
                } else {
                    // This form of link is a flag and has no entry among the open tags; inLink()
                    // and refreshMarks() take it into account separately.
                    m_angleLink = true;
                    refreshMarks();
                }
                i += 2;
            } else if (c == u'>' && next == u'>' && m_angleLink) {
                // Reached only while such a link is open. Elsewhere ">>" is two ordinary
                // characters.
                m_angleLink = false;
                refreshMarks();
                i += 2;
            } else if (c == u'^' && next == u'~') {
                // Tested before the plain "~", and only as a pair: a "^" before anything else is
                // shown as it is.
                putText(m_flippedTilde);
                i += 2;
            } else if (c == u'~') {
                putText(m_tilde);
                ++i;
            } else if (isBlank(c)) {
                // A blank inside a media tag is dropped with the file name it belongs to, so it
                // cannot leave a space in the text.
                if (!inMedia())
                    m_lines.blank();
                if (m_labelOpen)
                    m_label += u' ';
                ++i;
            } else {
                put(c);
                ++i;
            }
        }
        // closeAt() removes the entry, so `k` moves on only past zones. With trn, b and i open,
        // trn is skipped, b is closed at 1, and i slides into 1 and is closed next.
        for (std::size_t k = 0; k < m_open.size();) {
            if (m_open[k].kind == Kind::Zone) {
                ++k;
                continue;
            }
            fault(m_open[k].line, QStringLiteral("[%1] is not closed on its line").arg(m_open[k].name),
                  QStringLiteral("closed there"));
            closeAt(k);
        }
        if (m_angleLink) {
            fault(QStringLiteral("\"<<\" without \">>\" on its line"), QStringLiteral("closed there"));
            m_angleLink = false;
            refreshMarks();
        }
        // The counts of dropped openers hold for one line only; on the next, a closer applies to
        // the tag that is still open.
        m_suppressed.clear();
    }

    std::string finish() {
        // Only zones can still be open, as line() has closed the others. The fault is raised
        // before closeAt(), which removes the entry `open` refers to.
        while (!m_open.empty()) {
            const Open &open = m_open.front();
            fault(open.line, QStringLiteral("[%1] is not closed by the end of the card").arg(open.name),
                  QStringLiteral("closed there"));
            closeAt(0);
        }
        return m_lines.markup(m_values);
    }

private:
    struct Open {
        QString name;
        Kind kind;
        qint64 line;
        // Empty for a tag that is tracked but has no markup of its own.
        std::optional<Mark> mark;
    };

    void fault(const QString &reason, const QString &mend, bool bracketHint = false) {
        fault(m_lineNumber, reason, mend, bracketHint);
    }
    // Strictly the fault stops the card, with the way to write a bracket when that may be what was meant;
    // otherwise it is listed with what was done about it.
    void fault(qint64 line, const QString &reason, const QString &mend, bool bracketHint = false) {
        // The list is also the switch: without one, the first fault throws.
        if (!m_options.mends)
            throw DslError(line,
                           bracketHint ? reason + QStringLiteral(" (a bracket is written \\[)") : reason);
        m_options.mends->push_back({line, QStringLiteral("%1 (card kept, %2)").arg(reason, mend)});
    }

    bool inLink() const {
        return m_angleLink ||
               std::any_of(m_open.begin(), m_open.end(), [](const Open &o) { return o.kind == Kind::Link; });
    }
    bool inMedia() const {
        return std::any_of(m_open.begin(), m_open.end(), [](const Open &o) { return o.kind == Kind::Media; });
    }
    bool inExample() const {
        return std::any_of(m_open.begin(), m_open.end(), [](const Open &o) { return o.name == u"ex"; });
    }

    // The marks of the text written now, kept up to date as tags open and close rather than gathered for
    // every character.
    void refreshMarks() {
        // Follows the order of opening, which gives the outermost-first order Marks needs. The
        // angle link goes last because no tag can open inside a link.
        m_marks.clear();
        for (const Open &open : m_open)
            if (open.mark)
                m_marks.push_back(*open.mark);
        if (m_angleLink)
            m_marks.push_back(Mark{markup::Tag::Ref, -1});
    }

    void put(QChar c) {
        if (inMedia())
            return;
        // A label's text is collected and shown as well; the collected copy serves to look up its
        // full form.
        if (m_labelOpen)
            m_label += c;
        m_lines.put(c, inExample(), m_marks);
    }
    void putText(const QString &text) {
        for (const QChar c : text) {
            // Blanks in inserted text collapse like those of the card, so a headword of several
            // words brings no double spaces.
            if (isBlank(c)) {
                if (!inMedia())
                    m_lines.blank();
                if (m_labelOpen)
                    m_label += u' ';
            } else {
                put(c);
            }
        }
    }

    // Closes the open tag at `index`; a label learns its full form now that its text is known.
    void closeAt(std::size_t index) {
        // A reference into m_open: everything needed from it has to be read before the erase
        // below.
        const Open &open = m_open[index];
        if (open.name == u"p" && open.mark) {
            // The label was collected with each of its blanks; simplified() folds them so that it
            // can match a key of the abbreviations. A label without an entry there is its own full
            // form.
            const QString label = m_label.simplified();
            QString full = label;
            if (m_options.abbreviations)
                full = m_options.abbreviations->value(label, label);
            // Fills the slot tag() reserved. Runs already written with this mark hold only the
            // index, so they get the text as well.
            m_values[std::size_t(open.mark->value)] = full.toStdString();
            m_labelOpen = false;
        }
        m_open.erase(m_open.begin() + qsizetype(index));
        refreshMarks();
    }

    void tag(const QString &content) {
        if (content.isEmpty()) {
            fault(QStringLiteral("empty tag \"[]\""), QStringLiteral("shown as text"), true);
            putText(QStringLiteral("[]"));
            return;
        }
        const bool closing = content.startsWith(u'/');
        QString name = closing ? content.mid(1).trimmed() : content;
        QString attribute;
        if (!closing) {
            // The name ends at the first blank and the rest is the attribute: "c dark red" gives
            // "c" and "dark red". With no blank the attribute is empty.
            const qsizetype blank = std::find_if(name.begin(), name.end(), isBlank) - name.begin();
            attribute = name.mid(blank).trimmed();
            name.truncate(blank);
        }
        const QString written = QStringLiteral("[%1%2]").arg(closing ? QStringLiteral("/") : QString(), name);
        // Either "m" alone, which means level 0, or "m" and one digit. "m12" is not a margin and
        // ends up as an unknown tag.
        const bool margin = name == u"m" || (name.size() == 2 && name.at(0) == u'm' && name.at(1).isDigit());
        // Inside a link just the closers of the link tags get through, so that the link can end;
        // one that matches no open tag is reported further down.
        if (inLink() && !(closing && (name == u"ref" || name == u"url"))) {
            fault(QStringLiteral("%1 inside a link").arg(written), QStringLiteral("tag dropped"));
            return;
        }
        if (margin) {
            if (closing)
                m_lines.closeMargin();
            else
                m_lines.openMargin(name.size() == 2 ? name.at(1).digitValue() : 0);
            return;
        }
        if (name == u"br") {
            // The break is forced, so "a[br][br]b" has an empty line between a and b. A closing
            // [/br] does nothing.
            if (!closing)
                m_lines.breakLine(true);
            return;
        }
        Kind kind;
        if (!tagKind(name, &kind)) {
            fault(QStringLiteral("unknown tag %1").arg(written), QStringLiteral("tag shown as text"), true);
            // Uses the whole content, so the attribute is shown along with the name.
            putText(u'[' + content + u']');
            return;
        }
        const auto same =
            std::find_if(m_open.begin(), m_open.end(), [&](const Open &o) { return o.name == name; });
        if (closing) {
            // Has to come before the search result is used. In "[b][b]x[/b]y[/b]" the second
            // opener was dropped and counted; the first closer uses up that count, y stays bold,
            // and the second closer ends the tag.
            if (m_suppressed.value(name) > 0) { // the closer of an opener already dropped
                --m_suppressed[name];
                return;
            }
            if (same == m_open.end()) {
                fault(QStringLiteral("[/%1] without an opening [%1]").arg(name),
                      QStringLiteral("tag dropped"));
                return;
            }
            closeAt(std::size_t(same - m_open.begin()));
            return;
        }
        if (same != m_open.end()) {
            fault(QStringLiteral("[%1] inside another [%1] (opened on line %2)").arg(name).arg(same->line),
                  QStringLiteral("inner tag dropped"));
            ++m_suppressed[name];
            return;
        }
        Open open{name, kind, m_lineNumber, std::nullopt};
        if (const std::optional<markup::Tag> tag = markupTag(name)) {
            Mark mark{*tag, -1};
            if (*tag == markup::Tag::Colour || *tag == markup::Tag::Label) {
                // Each colour or label gets a slot of its own at the end of the values. A colour
                // is known now, green when none is named; a label's slot stays empty until
                // closeAt().
                mark.value = int(m_values.size());
                m_values.push_back(*tag == markup::Tag::Colour
                                       ? std::string(paletteColour(
                                             attribute.isEmpty() ? QStringLiteral("green") : attribute))
                                       : std::string());
            }
            if (*tag == markup::Tag::Label) {
                m_labelOpen = true;
                // One buffer is enough, since a [p] inside another is dropped and two are never
                // open together.
                m_label.clear();
            }
            open.mark = mark;
        }
        m_open.push_back(std::move(open));
        refreshMarks();
    }

    QString m_tilde;
    QString m_flippedTilde;
    CardOptions m_options;
    ArticleLines m_lines;
    std::vector<Open> m_open;
    std::vector<std::string> m_values;
    QHash<QString, int> m_suppressed; // openers dropped inside themselves, whose closers are dropped too
    bool m_labelOpen = false;
    QString m_label; // the text of the open [p]
    bool m_angleLink = false;
    Marks m_marks;
    qint64 m_lineNumber = 0;
};

} // namespace

// Duplicates are looked for after blanks are collapsed, because forms may differ in blanks alone.
// "a (b)" expands to "a b" and "a ", giving "a b" and "a". The list is empty when nothing but
// unsorted parts, tags or blanks stood on the line.
QStringList expandHeadword(const SourceLine &line) {
    qsizetype pos = 0;
    const QStringList forms = expandPart(line.text, pos, false, line.number);
    QStringList headwords;
    for (const QString &form : forms) {
        const QString headword = collapseBlanks(form);
        if (!headword.isEmpty() && !headwords.contains(headword))
            headwords << headword;
    }
    return headwords;
}

// Unlike expandHeadword() this gives a single form and does not throw: optional parts keep their
// text and lose only the parentheses, so "colo(u)r" gives "colour". An unclosed "{" or "[" drops
// the rest of the line.
QString tildeForm(const QString &headwordLine) {
    QString out;
    const QString &s = headwordLine;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < s.size() ? s.at(i + 1) : QChar();
        if (c == u'\\') {
            out += next.isNull() ? c : next;
            i += next.isNull() ? 0 : 1;
        } else if ((c == u'[' || c == u']') && next == c) {
            out += c;
            ++i;
        } else if (c == u'{') {
            // The comparison adds 1 on a backslash, which skips the escaped character; the outer
            // loop then steps past the "}".
            for (++i; i < s.size() && s.at(i) != u'}'; ++i)
                i += s.at(i) == u'\\';
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i + 1);
            i = close < 0 ? s.size() : close;
        } else if (c != u'(' && c != u')') {
            out += c;
        }
    }
    return collapseBlanks(out);
}

std::string cardMarkup(const std::vector<SourceLine> &body, const QString &tilde,
                       const CardOptions &options) {
    // A converter serves one card: its margin, open tags and values must not carry over into
    // another.
    CardConverter converter(tilde, options);
    for (const SourceLine &line : body)
        converter.line(line);
    return converter.finish();
}

QString cardText(const std::vector<SourceLine> &body, const QString &tilde) {
    // Built from the finished markup, so the plain text has the same line breaks and collapsed
    // blanks as the article.
    return QString::fromStdString(markup::plainText(cardMarkup(body, tilde)));
}

// There are three outcomes: a palette name, an empty view for black, which is known but has no
// palette colour, and nullopt for a name not listed. Callers must keep the last two apart.
std::optional<std::string_view> knownPaletteColour(const QString &colourName) {
    // HTML's colour names, which DSL takes, by the palette colour nearest to each as a reader sees it.
    static const struct {
        std::string_view palette;
        std::initializer_list<const char16_t *> names;
    } kFamilies[] = {
        {"red",
         {u"red", u"darkred", u"crimson", u"maroon", u"firebrick", u"indianred", u"tomato", u"orangered",
          u"salmon", u"darksalmon", u"lightsalmon", u"lightcoral", u"deeppink", u"hotpink",
          u"mediumvioletred", u"palevioletred", u"pink", u"lightpink"}},
        {"green",
         {u"green", u"darkgreen", u"lime", u"limegreen", u"forestgreen", u"seagreen", u"mediumseagreen",
          u"darkseagreen", u"lightgreen", u"palegreen", u"springgreen", u"mediumspringgreen", u"lawngreen",
          u"chartreuse", u"greenyellow", u"yellowgreen", u"olive", u"olivedrab", u"darkolivegreen"}},
        {"blue",
         {u"blue", u"navy", u"darkblue", u"mediumblue", u"midnightblue", u"royalblue", u"steelblue",
          u"dodgerblue", u"deepskyblue", u"cornflowerblue", u"skyblue", u"lightskyblue", u"lightblue",
          u"powderblue", u"lightsteelblue", u"slateblue", u"darkslateblue", u"mediumslateblue",
          u"cadetblue"}},
        {"brown",
         {u"brown", u"saddlebrown", u"sienna", u"chocolate", u"peru", u"rosybrown", u"sandybrown", u"tan",
          u"burlywood", u"goldenrod", u"darkgoldenrod", u"wheat"}},
        {"violet",
         {u"violet", u"purple", u"darkviolet", u"blueviolet", u"magenta", u"fuchsia", u"darkmagenta",
          u"orchid", u"mediumorchid", u"darkorchid", u"plum", u"indigo", u"mediumpurple", u"thistle",
          u"lavender"}},
        {"orange", {u"orange", u"darkorange", u"coral", u"gold", u"yellow", u"khaki", u"darkkhaki"}},
        {"teal",
         {u"teal", u"darkcyan", u"cyan", u"aqua", u"turquoise", u"darkturquoise", u"mediumturquoise",
          u"paleturquoise", u"lightseagreen", u"aquamarine", u"mediumaquamarine", u"lightcyan"}},
        {"grey",
         {u"gray", u"grey", u"darkgray", u"darkgrey", u"silver", u"dimgray", u"dimgrey", u"lightgray",
          u"lightgrey", u"slategray", u"slategrey", u"lightslategray", u"lightslategrey", u"darkslategray",
          u"darkslategrey", u"gainsboro"}},
    };
    // Quotes and case do not matter: "DarkRed" in quotes is looked up as darkred and gives red.
    const QString name = colourName.trimmed().remove(u'"').toLower();
    if (name == u"black")
        return std::string_view();
    for (const auto &family : kFamilies)
        for (const char16_t *known : family.names)
            if (name == QStringView(known))
                return family.palette;
    return std::nullopt;
}

std::string_view paletteColour(const QString &dslName) {
    // The fallback applies to nullopt only; black keeps its empty value and does not turn green.
    return knownPaletteColour(dslName).value_or("green"); // as Lingvo shows a colour it does not know
}

} // namespace store::dsl
