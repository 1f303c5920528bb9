// Copying a selection of the article card: the RTF is read back by a small reader here and its
// structure compared with the document's; HTML and Unicode plain text are checked by round trip.
#include "ui/card/articledocument.h"
#include "ui/card/selectioncopy.h"

#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <optional>

namespace {

// QTextBlock::text() shows a line break inside a paragraph as U+2028.
const QString kLineSep(QChar(0x2028));
// Neither black nor the headword's navy, so a run given the wrong colour shows in the comparison.
const QColor kWindowText(10, 20, 30);

// What the reader saw of one text character of the body.
struct RtfChar {
    QChar ch;
    int colour = 0;
    bool bold = false;
    // RTF gives font sizes in half points: 20 is a 10-point font.
    int halfPoints = 0;
    int font = 0;
};

struct ParsedRtf {
    bool ok = true;
    QString error;
    QStringList fonts;
    QList<QColor> colours; // index 0: the reader's automatic colour (invalid)
    // Paragraph ends as "|", \line as <br>, \tab as <tab>, \page as <page>, text decoded.
    QString structure;
    // One entry for each UTF-16 unit of the text. Breaks, tabs and page marks go into structure
    // alone, so this list can be shorter than what structure shows.
    QList<RtfChar> chars;
    QMap<QString, int> bodyWords; // control words of the body, counted
};

// A reader for the subset of RTF the card writes: groups, control words with numeric parameters,
// control symbols, \uN with one fallback character, the font and colour tables.
ParsedRtf readRtf(const QByteArray &rtf) {
    ParsedRtf out;
    // The settings that an RTF group keeps to itself: "{" copies the current ones and "}" brings
    // back those from before the group.
    struct State {
        QString destination;
        int colour = 0;
        bool bold = false;
        int halfPoints = 24;
        int font = 0;
    };
    // The bottom state belongs to no group and stays on the stack, so last() has something to
    // return at every step.
    QList<State> stack{State{}};
    int depth = 0;
    int skipFallback = 0;
    int red = 0, green = 0, blue = 0;
    QString fontName;
    bool colourSeen = false;
    // True from an opening brace until the next text or control word. A table name counts as a
    // destination just there.
    bool groupStart = false;

    // Text goes where the current group sends it: into a font name, to the end of a colour entry,
    // or into the body with the settings in force.
    const auto addChar = [&](QChar ch) {
        const State &state = stack.last();
        if (state.destination == "fonttbl") {
            // A semicolon ends one font entry, so a font's place in this list is its order in the
            // table.
            if (ch == u';') {
                out.fonts << fontName;
                fontName.clear();
            } else {
                fontName += ch;
            }
            return;
        }
        if (state.destination == "colortbl") {
            if (ch == u';') {
                // An entry with none of red, green and blue is the automatic colour, kept as an
                // invalid QColor. Without the flag it would look like black, since the three
                // values start at zero.
                out.colours << (colourSeen ? QColor(red, green, blue) : QColor());
                red = green = blue = 0;
                colourSeen = false;
            }
            return;
        }
        out.structure += ch;
        out.chars.append({ch, state.colour, state.bold, state.halfPoints, state.font});
    };

    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (uchar(c) >= 0x80) {
            out.ok = false;
            out.error = QStringLiteral("8-bit byte at %1").arg(i);
            return out;
        }
        if (c == '{') {
            stack.append(stack.last());
            ++depth;
            groupStart = true;
            continue;
        }
        if (c == '}') {
            if (stack.size() <= 1) {
                out.ok = false;
                out.error = QStringLiteral("unbalanced } at %1").arg(i);
                return out;
            }
            stack.removeLast();
            --depth;
            continue;
        }
        // Raw line ends mean nothing in RTF; a paragraph ends with \par.
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (c != '\\') {
            groupStart = false;
            if (skipFallback > 0) {
                --skipFallback;
                continue;
            }
            addChar(QChar(uchar(c)));
            continue;
        }
        // A control word or symbol
        ++i;
        if (i >= rtf.size()) {
            break;
        }
        const char first = rtf.at(i);
        if (!std::isalpha(uchar(first))) {
            groupStart = false;
            // A control symbol stands for the character itself, so \{ adds a brace to the text and
            // leaves the group depth alone.
            addChar(QChar(uchar(first))); // \\ \{ \}
            continue;
        }
        QByteArray word;
        while (i < rtf.size() && std::isalpha(uchar(rtf.at(i)))) {
            word += rtf.at(i++);
        }
        std::optional<int> parameter;
        QByteArray digits;
        if (i < rtf.size() && (rtf.at(i) == '-' || std::isdigit(uchar(rtf.at(i))))) {
            digits += rtf.at(i++);
            while (i < rtf.size() && std::isdigit(uchar(rtf.at(i)))) {
                digits += rtf.at(i++);
            }
            parameter = digits.toInt();
        }
        // A space after a control word is part of it and is swallowed. Anything else has to be
        // read again: in "\b0\cf1" the index is on the second backslash, so it steps back one and
        // the loop's own step returns to it.
        if (i < rtf.size() && rtf.at(i) != ' ') {
            --i; // the delimiter belongs to what follows
        }
        const QString name = QString::fromLatin1(word);
        State &state = stack.last();
        if (groupStart && (name == "fonttbl" || name == "colortbl")) {
            state.destination = name;
        }
        groupStart = false;
        // Inside the colour table the words set parts of the entry being read, and the semicolon
        // in addChar stores it. They must not reach the body's counts.
        if (state.destination == "colortbl") {
            if (name == "red" || name == "green" || name == "blue") {
                colourSeen = true;
                const int value = parameter.value_or(0);
                (name == "red" ? red : name == "green" ? green : blue) = value;
            }
            continue;
        }
        // Words of the font table, such as \f0, would otherwise change the font of the group and
        // be counted as the body's.
        if (!state.destination.isEmpty()) {
            continue;
        }
        // The counts include words that the branches below do not handle, which is how a test can
        // ask for \brdrb.
        ++out.bodyWords[name];
        if (name == "par") {
            out.structure += u'|';
        } else if (name == "line") {
            out.structure += QStringLiteral("<br>");
        } else if (name == "tab") {
            out.structure += QStringLiteral("<tab>");
        } else if (name == "page") {
            out.structure += QStringLiteral("<page>");
        } else if (name == "u" && parameter) {
            if (*parameter < -32768 || *parameter > 32767) {
                out.ok = false;
                out.error = QStringLiteral("\\u%1 is not a signed 16-bit number").arg(*parameter);
                return out;
            }
            const int unit = *parameter < 0 ? *parameter + 0x10000 : *parameter;
            addChar(QChar(char16_t(unit)));
            skipFallback = 1;
        } else if (name == "b") {
            // \b without a number turns bold on and \b0 turns it off.
            state.bold = parameter.value_or(1) != 0;
        } else if (name == "cf") {
            state.colour = parameter.value_or(0);
        } else if (name == "fs") {
            state.halfPoints = parameter.value_or(24);
        } else if (name == "f") {
            state.font = parameter.value_or(0);
        } else if (name == "plain") {
            state.bold = false;
            state.colour = 0;
        }
    }
    // A closing brace too many has ended the reading earlier, so what is left to find here is
    // groups still open.
    if (depth != 0) {
        out.ok = false;
        out.error = QStringLiteral("unbalanced groups: %1 left open").arg(depth);
    }
    return out;
}

// The selection from the start of the first occurrence of `from` to the end of the first
// occurrence of `to` after it; both empty: the whole document.
QTextCursor selectionOf(QTextDocument &doc, const QString &from, const QString &to) {
    QTextCursor cursor(&doc);
    if (from.isEmpty()) {
        cursor.select(QTextCursor::Document);
        return cursor;
    }
    const QTextCursor start = doc.find(from);
    // The search starts at the beginning of the first match, not after it, so the same word can be
    // both ends: "beta" to "beta" selects that one word.
    const QTextCursor end = doc.find(to, start.selectionStart());
    // The first call puts the anchor and the position at the start; KeepAnchor then moves the
    // position alone, which makes the selection.
    cursor.setPosition(start.selectionStart());
    cursor.setPosition(end.selectionEnd(), QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

class TestCardCopy : public QObject {
    Q_OBJECT

private slots:
    void rtfStructure_data();
    void rtfStructure();
    void rtfRunsKeepColourBoldFontAndSize();
    void rtfRuleIsABorderedParagraph();
    void emptySelectionIsAnEmptyDocument();
    void mimeDataCarriesRtfHtmlAndUnicodeText();
};

void TestCardCopy::rtfStructure_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("structure");
    // pars and lines are the expected counts of \par and \line. They repeat what structure shows
    // as "|" and <br>, but are checked against the words really read.
    QTest::addColumn<int>("pars");
    QTest::addColumn<int>("lines");

    // CR LF is a line break in the headword but a paragraph end in the article. The four \par
    // close the headword, a, the lines b to d, and e, so the rule adds none of its own.
    QTest::newRow("whole card: line breaks, paragraphs, tab, page mark, rule")
        << QString::fromUtf8("ӯҷқ\r\nx") << "a\r\nb\vc\td\fe"
        << ""
        << "" << QString::fromUtf8("ӯҷқ<br>x|a|b<br>c<tab>d|<page>e|") << 4 << 2;
    // An article without CR LF: the form feed gives a line break before the page mark, where the
    // row above gets a paragraph end.
    QTest::newRow("line-break page mark") << "h"
                                          << "a\vb\fc"
                                          << ""
                                          << ""
                                          << "h|a<br>b<br><page>c|" << 2 << 2;
    QTest::newRow("part of one line: no paragraph end") << "h"
                                                        << "alpha beta\r\ngamma"
                                                        << "beta"
                                                        << "beta"
                                                        << "beta" << 0 << 0;
    // One paragraph end lies inside the selection and is written once. The end of the second
    // paragraph is not selected, so nothing follows gam.
    QTest::newRow("across a paragraph end") << "h"
                                            << "alpha beta\r\ngamma"
                                            << "beta"
                                            << "gam"
                                            << "beta|gam" << 1 << 0;
    QTest::newRow("across a line break") << "h"
                                         << "alpha\vbeta"
                                         << "pha"
                                         << "be"
                                         << "pha<br>be" << 0 << 1;
    QTest::newRow("RTF specials are escaped") << "h"
                                              << "a{b}\\c"
                                              << ""
                                              << ""
                                              << "h|a{b}\\c|" << 2 << 0;
    QTest::newRow("Tajik and Russian letters as \\u escapes")
        << QString::fromUtf8("қадам") << QString::fromUtf8("шаг; ҳ ғ ӣ ҷ ӯ") << ""
        << "" << QString::fromUtf8("қадам|шаг; ҳ ғ ӣ ҷ ӯ|") << 2 << 0;
    QTest::newRow("a character outside the BMP: two escapes")
        << "h" << QString::fromUtf8("x\U0001D11Ey") << ""
        << "" << QString::fromUtf8("h|x\U0001D11Ey|") << 2 << 0;
}

void TestCardCopy::rtfStructure() {
    QFETCH(QString, headword);
    QFETCH(QString, article);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, structure);
    QFETCH(int, pars);
    QFETCH(int, lines);

    QTextDocument doc;
    card::fillArticle(doc, headword, article);
    const QByteArray rtf = card::selectionToRtf(selectionOf(doc, from, to), kWindowText);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));

    const ParsedRtf parsed = readRtf(rtf);
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    QCOMPARE(parsed.structure, structure);
    QCOMPARE(parsed.bodyWords.value("par"), pars);
    QCOMPARE(parsed.bodyWords.value("line"), lines);

    int nonAscii = 0;
    for (const QChar ch : structure) {
        nonAscii += ch.unicode() >= 0x80 ? 1 : 0;
    }
    QCOMPARE(parsed.bodyWords.value("u"), nonAscii);
}

void TestCardCopy::rtfRunsKeepColourBoldFontAndSize() {
    QTextDocument doc;
    card::fillArticle(doc, QString::fromUtf8("ӯҷ"), QStringLiteral("ab"));
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    const ParsedRtf parsed = readRtf(card::selectionToRtf(all, kWindowText));
    QVERIFY2(parsed.ok, qPrintable(parsed.error));

    // Two letters of the headword and two of the article; paragraph ends are not among the
    // characters.
    QCOMPARE(parsed.chars.size(), 4);
    for (int i = 0; i < parsed.chars.size(); ++i) {
        const RtfChar &c = parsed.chars.at(i);
        const bool headword = i < 2;
        // Index 0 is ruled out, as it would leave the choice of colour to the program that pastes
        // the text.
        QVERIFY(c.colour > 0 && c.colour < parsed.colours.size());
        QCOMPARE(parsed.colours.at(c.colour), headword ? QColor(0, 0, 128) : kWindowText);
        QCOMPARE(c.bold, headword);
        QCOMPARE(c.halfPoints, 20);
        QVERIFY(c.font >= 0 && c.font < parsed.fonts.size());
        QCOMPARE(parsed.fonts.at(c.font).trimmed(), QStringLiteral("Palatino Linotype"));
    }
    QVERIFY(!parsed.colours.isEmpty());
    QVERIFY(!parsed.colours.first().isValid()); // entry 0 stays the reader's automatic colour
}

void TestCardCopy::rtfRuleIsABorderedParagraph() {
    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("h"), QStringLiteral("a"));
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    const ParsedRtf withRule = readRtf(card::selectionToRtf(all, kWindowText));
    // The rule is recognised by \brdrb, the bottom border of a paragraph, and must appear once.
    QCOMPARE(withRule.bodyWords.value("brdrb"), 1);

    // This selection stops at the letter a, before its paragraph end, so both the rule and the
    // last \par stay out. A word that was not met counts as 0.
    const ParsedRtf withoutRule = readRtf(card::selectionToRtf(selectionOf(doc, "h", "a"), kWindowText));
    QCOMPARE(withoutRule.bodyWords.value("brdrb"), 0);
    QCOMPARE(withoutRule.structure, QStringLiteral("h|a"));
}

void TestCardCopy::emptySelectionIsAnEmptyDocument() {
    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("h"), QStringLiteral("a"));
    // A cursor with nothing selected must still give RTF with balanced groups, just without text
    // or breaks.
    const ParsedRtf parsed = readRtf(card::selectionToRtf(QTextCursor(&doc), kWindowText));
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    QVERIFY(parsed.structure.isEmpty());
}

void TestCardCopy::mimeDataCarriesRtfHtmlAndUnicodeText() {
    QTextDocument doc;
    card::fillArticle(doc, QString::fromUtf8("ӯҷқ\r\nx"), QStringLiteral("a\r\nb\vc\td"));
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    const std::unique_ptr<QMimeData> data = card::mimeDataForSelection(all, kWindowText);

    QVERIFY(data->hasFormat("text/rtf"));
    QVERIFY(data->hasFormat("application/rtf"));
    // The same selection is converted a second time, so the comparison also needs the writer to
    // give equal bytes for equal input.
    QCOMPARE(data->data("text/rtf"), card::selectionToRtf(all, kWindowText));
    QCOMPARE(data->data("application/rtf"), data->data("text/rtf"));

    // Unicode plain text: line breaks and paragraph ends both become line ends, nothing is lost.
    const QString plain = QString::fromUtf8("ӯҷқ\nx\na\nb\nc\td\n");
    QVERIFY(data->hasText());
    // The tab stays a tab, and the rule adds no line after the last one.
    QCOMPARE(data->text(), plain);
    QCOMPARE(data->data("text/plain"), plain.toUtf8());

    // HTML read back keeps the headword's paragraph with its line break, bold navy.
    QVERIFY(data->hasHtml());
    // The HTML is loaded into a second document, so the checks look at what a receiving editor
    // would get and not at how the markup is spelled.
    QTextDocument back;
    back.setHtml(data->html());
    const QTextBlock first = back.begin();
    QCOMPARE(first.text(), QString::fromUtf8("ӯҷқ") + kLineSep + "x");
    // The format of the first run stands for the headword.
    const QTextCharFormat headwordFormat = first.begin().fragment().charFormat();
    QCOMPARE(headwordFormat.fontWeight(), int(QFont::Bold));
    QCOMPARE(headwordFormat.foreground().color(), QColor(0, 0, 128));
    QCOMPARE(first.next().text(), QStringLiteral("a"));
    QCOMPARE(first.next().next().text(), "b" + kLineSep + "c\td");
    // The rule is looked for in the HTML itself, as the block texts above would not show it.
    QVERIFY(data->html().contains("<hr"));
}

QTEST_MAIN(TestCardCopy)
#include "test_card_copy.moc"
