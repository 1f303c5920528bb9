#include "formats/dslmarkup.h"

#include <algorithm>

namespace store::dsl {

namespace {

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
    const qsizetype close = s.indexOf(u']', pos + 1);
    if (close < 0)
        throw DslError(line,
                       QStringLiteral("\"[\" without \"]\" in the headword (a bracket is written \\[)"));
    return close + 1;
}

QStringList expandPart(const QString &s, qsizetype &pos, bool nested, qint64 line) {
    QStringList forms{QString()};
    auto append = [&forms](QChar c) {
        for (QString &form : forms)
            form += c;
    };
    while (pos < s.size()) {
        const QChar c = s.at(pos);
        const QChar next = pos + 1 < s.size() ? s.at(pos + 1) : QChar();
        if (c == u'\\') {
            append(next.isNull() ? c : next);
            pos += next.isNull() ? 1 : 2;
        } else if (c == u'{') {
            pos = skipUnsorted(s, pos, line);
        } else if ((c == u'[' || c == u']') && next == c) {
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

enum class Kind {
    Format, // must close on its line
    Zone,   // may span lines, must close within the card
    Media,  // its text (a file name) is dropped; closes on its line
    Link,   // nothing may be nested inside; closes on its line
};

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

// The article's lines as they are written: indentation by margin level, examples one level deeper than the
// text they illustrate, blanks collapsed.
class ArticleLines {
public:
    // Ends the current line (kept only when something was written to it, or when `keepEmpty`).
    void breakLine(bool keepEmpty) {
        if (m_current.started || keepEmpty)
            finish();
        m_current = Line{};
        m_current.level = m_margin;
    }
    void openMargin(int level) {
        m_margin = level;
        if (m_current.started)
            breakLine(false);
        m_current.level = level;
    }
    void closeMargin() { m_margin = 0; }
    void blank() {
        if (m_current.started)
            m_current.pendingSpace = true;
    }
    void put(QChar c, bool inExample) {
        if (!m_current.started) {
            m_current.started = true;
            m_current.example = inExample;
        } else if (m_current.pendingSpace) {
            m_current.text += u' ';
        }
        m_current.pendingSpace = false;
        m_current.text += c;
    }
    QString text() {
        breakLine(false);
        while (!m_lines.isEmpty() && m_lines.constLast().isEmpty())
            m_lines.removeLast();
        while (!m_lines.isEmpty() && m_lines.constFirst().isEmpty())
            m_lines.removeFirst();
        return m_lines.join(u'\n');
    }

private:
    struct Line {
        int level = 0;
        bool started = false;
        bool example = false;
        bool pendingSpace = false;
        QString text;
    };
    void finish() {
        if (m_current.text.trimmed().isEmpty()) {
            m_lines << QString(); // an escaped blank asks for an empty line, and gets one
            return;
        }
        int indent = m_current.level;
        if (m_current.example)
            indent = std::max(indent, m_lastPlainLevel + 1);
        else
            m_lastPlainLevel = indent;
        m_lines << QString(indent, u'\t') + m_current.text;
    }

    QStringList m_lines;
    Line m_current;
    int m_margin = 0;
    int m_lastPlainLevel = 0;
};

class CardConverter {
public:
    CardConverter(const QString &tilde) : m_tilde(tilde) {
        m_flippedTilde = tilde;
        if (!tilde.isEmpty()) {
            const QChar first = tilde.at(0);
            m_flippedTilde[0] = first.isUpper() ? first.toLower() : first.toUpper();
        }
    }

    void line(const SourceLine &source) {
        m_lineNumber = source.number;
        m_lines.breakLine(false);
        const QString &s = source.text;
        qsizetype i = 0;
        while (i < s.size() && isBlank(s.at(i)))
            ++i;
        while (i < s.size()) {
            const QChar c = s.at(i);
            const QChar next = i + 1 < s.size() ? s.at(i + 1) : QChar();
            if (c == u'\\') {
                put(next.isNull() ? c : next);
                i += next.isNull() ? 1 : 2;
            } else if ((c == u'[' || c == u']') && next == c) {
                put(c);
                i += 2;
            } else if (c == u'[') {
                const qsizetype close = s.indexOf(u']', i + 1);
                if (close < 0)
                    fail(QStringLiteral("\"[\" without \"]\" (a bracket is written \\[)"));
                tag(s.mid(i + 1, close - i - 1));
                i = close + 1;
            } else if (c == u'<' && next == u'<') {
                if (inLink())
                    fail(QStringLiteral("\"<<\" inside a link"));
                m_angleLink = true;
                i += 2;
            } else if (c == u'>' && next == u'>' && m_angleLink) {
                m_angleLink = false;
                i += 2;
            } else if (c == u'^' && next == u'~') {
                putText(m_flippedTilde);
                i += 2;
            } else if (c == u'~') {
                putText(m_tilde);
                ++i;
            } else if (isBlank(c)) {
                if (!inMedia())
                    m_lines.blank();
                ++i;
            } else {
                put(c);
                ++i;
            }
        }
        for (const Open &open : m_open)
            if (open.kind != Kind::Zone)
                throw DslError(open.line, QStringLiteral("[%1] is not closed on its line").arg(open.name));
        if (m_angleLink)
            fail(QStringLiteral("\"<<\" without \">>\" on its line"));
    }

    QString finish() {
        if (!m_open.empty()) {
            const Open &open = m_open.front();
            throw DslError(open.line,
                           QStringLiteral("[%1] is not closed by the end of the card").arg(open.name));
        }
        return m_lines.text();
    }

private:
    struct Open {
        QString name;
        Kind kind;
        qint64 line;
    };

    [[noreturn]] void fail(const QString &reason) const { throw DslError(m_lineNumber, reason); }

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

    void put(QChar c) {
        if (!inMedia())
            m_lines.put(c, inExample());
    }
    void putText(const QString &text) {
        for (const QChar c : text) {
            if (isBlank(c)) {
                if (!inMedia())
                    m_lines.blank();
            } else {
                put(c);
            }
        }
    }

    void tag(const QString &content) {
        if (content.isEmpty())
            fail(QStringLiteral("empty tag \"[]\" (a bracket is written \\[)"));
        const bool closing = content.startsWith(u'/');
        QString name = closing ? content.mid(1).trimmed() : content;
        if (!closing) {
            const qsizetype blank = std::find_if(name.begin(), name.end(), isBlank) - name.begin();
            name.truncate(blank);
        }
        const bool margin = name == u"m" || (name.size() == 2 && name.at(0) == u'm' && name.at(1).isDigit());
        if (inLink() && !(closing && (name == u"ref" || name == u"url")))
            fail(QStringLiteral("[%1%2] inside a link").arg(closing ? QStringLiteral("/") : QString(), name));
        if (margin) {
            if (closing)
                m_lines.closeMargin();
            else
                m_lines.openMargin(name.size() == 2 ? name.at(1).digitValue() : 0);
            return;
        }
        if (name == u"br") {
            if (!closing)
                m_lines.breakLine(true);
            return;
        }
        Kind kind;
        if (!tagKind(name, &kind))
            fail(QStringLiteral("unknown tag [%1%2] (a bracket is written \\[)")
                     .arg(closing ? QStringLiteral("/") : QString(), name));
        const auto same =
            std::find_if(m_open.begin(), m_open.end(), [&](const Open &o) { return o.name == name; });
        if (closing) {
            if (same == m_open.end())
                fail(QStringLiteral("[/%1] without an opening [%1]").arg(name));
            m_open.erase(same);
            return;
        }
        if (same != m_open.end())
            fail(QStringLiteral("[%1] inside another [%1] (opened on line %2)").arg(name).arg(same->line));
        m_open.push_back({name, kind, m_lineNumber});
    }

    QString m_tilde;
    QString m_flippedTilde;
    ArticleLines m_lines;
    std::vector<Open> m_open;
    bool m_angleLink = false;
    qint64 m_lineNumber = 0;
};

} // namespace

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

QString cardText(const std::vector<SourceLine> &body, const QString &tilde) {
    CardConverter converter(tilde);
    for (const SourceLine &line : body)
        converter.line(line);
    return converter.finish();
}

} // namespace store::dsl
