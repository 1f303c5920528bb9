// The article card's document: style sheet, how a text is cut into lines and paragraphs, the
// rule, and the layout details (tab stops, rule placement). Links only the widget-free library.
#include "ui/card/articledocument.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace {

// Keeps a missing value apart from an empty one: an invalid QVariant becomes nullopt, while
// QVariant("") is valid and becomes an empty string. The break table needs both forms to reach
// fillArticle.
std::optional<QString> optionalText(const QVariant &value) {
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString();
}

// Returns -1 when the property is absent. intProperty alone would give 0 there, which is also the
// index of normal text, so an unstyled run would pass for a styled one.
int styleOf(const QTextFormat &format) {
    return format.hasProperty(card::TextStyleProperty) ? format.intProperty(card::TextStyleProperty) : -1;
}

// The document's structure in one line: blocks are separated by "|"; a block begins with its text
// style in brackets; <br> is a line separator inside the block, <br+page> one whose next line has a
// page-break mark, <page> a block with a page-break mark, <tab> a tab; <rule> is the rule block.
// A run whose style differs from its block's is shown as {sN:text}.
QString describe(const QTextDocument &doc) {
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat blockFormat = block.blockFormat();
        // The rule block is recognised by its block format and gets no style prefix. Text that
        // slipped into it is printed after the token, so an expected string ending in a bare
        // <rule> then fails.
        if (card::isRuleBlock(blockFormat)) {
            blocks << (block.text().isEmpty() ? QStringLiteral("<rule>") : "<rule>" + block.text());
            continue;
        }
        QString out;
        // The policy is a set of flags, so the one bit is tested instead of comparing the whole
        // value.
        if (blockFormat.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            out += QStringLiteral("<page>");
        }
        // The block's own character format exists even when the block holds no text and so has no
        // fragments. That is why an empty paragraph still prints its style, as in "[0]a|[0]|[0]b".
        const int blockStyle = styleOf(block.charFormat());
        out += QStringLiteral("[%1]").arg(blockStyle);
        // A fragment is a stretch of text with one character format. A run that differs in style
        // or carries the page-break property therefore arrives separately and can be examined by
        // its format.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text;
            for (const QChar ch : fragment.text()) {
                // U+2028 does not end a block; it stays in the text as a character, and its own
                // format tells whether the following line has the page-break mark.
                if (ch == QChar::LineSeparator) {
                    text += fragment.charFormat().boolProperty(card::PageBreakLineProperty)
                                ? QStringLiteral("<br+page>")
                                : QStringLiteral("<br>");
                } else if (ch == u'\t') {
                    text += QStringLiteral("<tab>");
                } else {
                    text += ch;
                }
            }
            const int runStyle = styleOf(fragment.charFormat());
            // The text is inserted by the last arg() call, so a percent sequence in it is not
            // taken for a placeholder.
            out += runStyle == blockStyle ? text : QStringLiteral("{s%1:%2}").arg(runStyle).arg(text);
        }
        blocks << out;
    }
    return blocks.join(u'|');
}

// Exchanges the two bytes of each UTF-16 unit. The shift is done in int and the cast drops what
// goes beyond 16 bits: 0x04EF gives 0x4EF04 and ends as 0xEF04. Applying the function twice gives
// the input back.
QString swappedBytes(const QString &text) {
    QString swapped;
    for (const QChar ch : text) {
        swapped += QChar(char16_t((ch.unicode() << 8) | (ch.unicode() >> 8)));
    }
    return swapped;
}

// Both separators are QString objects, so "a" + kLineSep + "b" in the tables is string
// concatenation.
const QString kLineSep(QChar(0x2028));
const QString kParaSep(QChar(0x2029));

} // namespace

// Qt Test runs the private slots in declaration order and uses a slot named X_data to supply the
// rows for X. The tests share no state: those that need a document create their own, so they can
// be run singly or reordered.
class TestCardDocument : public QObject {
    Q_OBJECT

private slots:
    void textStyles_data();
    void textStyles();
    void paragraphStyles();

    void breakTable_data();
    void breakTable();
    void headwordRunsAreBoldNavyAndArticleRunsPlain();
    void ruleIsLastAndAlone_data();
    void ruleIsLastAndAlone();
    void appendingTwiceKeepsEachTextInItsOwnParagraph();
    void clearedDocumentStartsWithoutAnExtraParagraph();

    void tabStopsEvery48Pixels_data();
    void tabStopsEvery48Pixels();
    void ruleIsInsetAndSpacedBelowTheText();
    void markedArticleRuns();
    void hostileTextStaysText();
};

void TestCardDocument::textStyles_data() {
    // QFETCH finds a column by its name and type, so each addColumn must agree with the matching
    // QFETCH in textStyles.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("colour");

    // An invalid colour: the style has no colour of its own and is painted in the text colour.
    QTest::newRow("normal text: article, window text")
        << 0 << "Normal text" << 10 << false << false << false << QColor();
    QTest::newRow("heading: 11 pt bold black")
        << 1 << "Heading" << 11 << true << false << false << QColor(0, 0, 0);
    QTest::newRow("subheading: headword, bold navy")
        << 2 << "Subheading" << 10 << true << false << false << QColor(0, 0, 128);
    QTest::newRow("keywords: italic maroon")
        << 3 << "Keywords" << 10 << false << true << false << QColor(128, 0, 0);
    QTest::newRow("jump 1: underlined green")
        << 4 << "Jump 1" << 10 << false << false << true << QColor(0, 128, 0);
    QTest::newRow("jump 2: underlined green")
        << 5 << "Jump 2" << 10 << false << false << true << QColor(0, 128, 0);
}

void TestCardDocument::textStyles() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(QColor, colour);

    // The style is checked property by property on the format itself, without a document.
    const QTextCharFormat format = card::textStyleFormat(index);
    QCOMPARE(card::textStyleName(index), name);
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Palatino Linotype")});
    QCOMPARE(format.fontPointSize(), qreal(pointSize));
    // Two comparisons pin the weight to exactly Bold or exactly Normal. With the first alone, a
    // medium or light weight would pass as not bold.
    QCOMPARE(format.fontWeight() == QFont::Bold, bold);
    QCOMPARE(format.fontWeight() == QFont::Normal, !bold);
    QCOMPARE(format.fontItalic(), italic);
    QCOMPARE(format.fontUnderline(), underline);
    // There is no separate column for anchors: the underlined styles, the two jumps, are expected
    // to be anchors and the others not.
    QCOMPARE(format.isAnchor(), underline);
    // The presence of the property is tested because foreground() on a format without it returns a
    // default brush whose colour reads as black, which could not be told from the heading's
    // explicit black.
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), colour.isValid());
    if (colour.isValid()) {
        QCOMPARE(format.foreground().color(), colour);
    }
    QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
    // The index is stored in the format as a property, which is what describe reads back to print
    // [0], [2] and so on.
    QCOMPARE(format.intProperty(card::TextStyleProperty), index);
}

void TestCardDocument::paragraphStyles() {
    QCOMPARE(card::paragraphStyleName(0), QStringLiteral("Paragraph Style"));
    QCOMPARE(card::paragraphStyleName(1), QStringLiteral("Centered"));
    // The loop follows the library's own count, so an added paragraph style is checked too. It
    // would have to be centred, since the alignment check below expects left for index 0 alone.
    for (int index = 0; index < card::kParagraphStyleCount; ++index) {
        const QTextBlockFormat format = card::paragraphStyleFormat(index);
        QCOMPARE(format.alignment(), index == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        QCOMPARE(format.leftMargin(), 0.0);
        QCOMPARE(format.rightMargin(), 0.0);
        QCOMPARE(format.topMargin(), 0.0);
        QCOMPARE(format.bottomMargin(), 0.0);
        QCOMPARE(format.textIndent(), 0.0);
        // Proportional height at 100 percent is the font's natural line spacing.
        QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        QCOMPARE(format.lineHeight(), 100.0);
        // No tab positions of its own, so a paragraph falls back on the document's default tab
        // distance, which other tests expect to be 48.
        QVERIFY(format.tabPositions().isEmpty());
        QCOMPARE(format.intProperty(card::ParagraphStyleProperty), index);
    }
}

// Each row gives a headword, an article and the resulting document in the notation of describe.
// The headword's paragraphs come first with style 2, then the article's with style 0, then the
// rule.
void TestCardDocument::breakTable_data() {
    QTest::addColumn<QVariant>("headword"); // invalid: the store's null
    QTest::addColumn<QVariant>("article");
    QTest::addColumn<QString>("expected");

    // Rows about the article share the headword h, so their expected strings all begin with
    // "[2]h|". The default-constructed QVariant is invalid and reaches fillArticle as nullopt.
    const QVariant h(QStringLiteral("h"));
    const QVariant null;

    // Article text, paragraph mode
    QTest::newRow("plain article") << h << QVariant("a") << "[2]h|[0]a|<rule>";
    QTest::newRow("empty article gives one empty line") << h << QVariant("") << "[2]h|[0]|<rule>";
    QTest::newRow("CR LF makes two paragraphs") << h << QVariant("a\r\nb") << "[2]h|[0]a|[0]b|<rule>";
    QTest::newRow("LF CR makes two paragraphs") << h << QVariant("a\n\rb") << "[2]h|[0]a|[0]b|<rule>";
    QTest::newRow("lone CR") << h << QVariant("a\rb") << "[2]h|[0]a|[0]b|<rule>";
    QTest::newRow("lone LF") << h << QVariant("a\nb") << "[2]h|[0]a|[0]b|<rule>";
    // Only two different characters form a pair. CR CR is two breaks, with an empty paragraph
    // between them.
    QTest::newRow("CR CR gives an empty middle line")
        << h << QVariant("a\r\rb") << "[2]h|[0]a|[0]|[0]b|<rule>";
    QTest::newRow("LF LF gives an empty middle line")
        << h << QVariant("a\n\nb") << "[2]h|[0]a|[0]|[0]b|<rule>";
    QTest::newRow("CR LF CR LF is two breaks") << h << QVariant("a\r\n\r\nb") << "[2]h|[0]a|[0]|[0]b|<rule>";
    // Three characters but two breaks: LF CR is taken as one and the remaining LF as another.
    // Counting each character alone would give a second empty paragraph.
    QTest::newRow("LF CR LF is a pair and a single")
        << h << QVariant("a\n\r\nb") << "[2]h|[0]a|[0]|[0]b|<rule>";
    // A break at the end still opens a paragraph, so the empty line is a block of its own and the
    // rule does not take its place.
    QTest::newRow("trailing CR LF leaves an empty line above the rule")
        << h << QVariant("a\r\n") << "[2]h|[0]a|[0]|<rule>";
    QTest::newRow("leading CR LF leaves an empty first line")
        << h << QVariant("\r\na") << "[2]h|[0]|[0]a|<rule>";
    QTest::newRow("only a break gives two empty lines") << h << QVariant("\r\n") << "[2]h|[0]|[0]|<rule>";
    QTest::newRow("VT is a line break") << h << QVariant("a\vb") << "[2]h|[0]a<br>b|<rule>";
    QTest::newRow("U+2028 is a line break") << h << QVariant("a" + kLineSep + "b") << "[2]h|[0]a<br>b|<rule>";
    QTest::newRow("U+2029 is a new paragraph")
        << h << QVariant("a" + kParaSep + "b") << "[2]h|[0]a|[0]b|<rule>";
    QTest::newRow("trailing VT leaves an empty line in the paragraph")
        << h << QVariant("a\v") << "[2]h|[0]a<br>|<rule>";
    QTest::newRow("TAB stays inside the line") << h << QVariant("a\tb") << "[2]h|[0]a<tab>b|<rule>";
    QTest::newRow("Tajik letters pass unchanged")
        << h << QVariant(QString::fromUtf8("ӯ ҷ қ ӣ ҳ ғ")) << QString::fromUtf8("[2]h|[0]ӯ ҷ қ ӣ ҳ ғ|<rule>");

    // Form feed: a page-break mark on the next line, whose kind follows the latest earlier
    // CR, LF, VT, U+2028, U+2029 or TAB.
    QTest::newRow("FF with nothing before starts a marked paragraph")
        << h << QVariant("a\fb") << "[2]h|[0]a|<page>[0]b|<rule>";
    // The empty paragraph before the form feed is kept, and the mark goes to the second one.
    QTest::newRow("FF at the very start") << h << QVariant("\fa") << "[2]h|[0]|<page>[0]a|<rule>";
    QTest::newRow("FF after CR in the article: paragraph")
        << h << QVariant("a\rb\fc") << "[2]h|[0]a|[0]b|<page>[0]c|<rule>";
    QTest::newRow("FF after VT in the article: line break")
        << h << QVariant("a\vb\fc") << "[2]h|[0]a<br>b<br+page>c|<rule>";
    QTest::newRow("FF after U+2028: line break")
        << h << QVariant("a" + kLineSep + "b\fc") << "[2]h|[0]a<br>b<br+page>c|<rule>";
    // A tab does not break the line, yet it counts for a later form feed: the feed behaves as it
    // would after CR, which in an article means a new paragraph.
    QTest::newRow("FF after TAB counts as CR: paragraph in the article")
        << h << QVariant("a\tb\fc") << "[2]h|[0]a<tab>b|<page>[0]c|<rule>";
    // The VT would call for a line break, but the TAB comes later and decides, so d starts a
    // marked paragraph. The next row has the two in the opposite order and gets a marked line
    // break.
    QTest::newRow("FF looks at the latest: TAB after VT")
        << h << QVariant("a\vb\tc\fd") << "[2]h|[0]a<br>b<tab>c|<page>[0]d|<rule>";
    QTest::newRow("FF looks at the latest: VT after TAB")
        << h << QVariant("a\tb\vc\fd") << "[2]h|[0]a<tab>b<br>c<br+page>d|<rule>";
    // A form feed does not count as the latest break character. The second one still finds the VT,
    // so c and d both start marked lines in the same paragraph.
    QTest::newRow("FF looks past an earlier FF")
        << h << QVariant("a\vb\fc\fd") << "[2]h|[0]a<br>b<br+page>c<br+page>d|<rule>";
    QTest::newRow("FF after U+2029 in the article: paragraph")
        << h << QVariant("a" + kParaSep + "b\fc") << "[2]h|[0]a|[0]b|<page>[0]c|<rule>";

    // Headword, single-paragraph mode
    QTest::newRow("headword with CR LF: two lines of one paragraph")
        << QVariant("x\r\ny") << QVariant("a") << "[2]x<br>y|[0]a|<rule>";
    QTest::newRow("headword with LF CR") << QVariant("x\n\ry") << QVariant("a") << "[2]x<br>y|[0]a|<rule>";
    QTest::newRow("headword with CR CR")
        << QVariant("x\r\ry") << QVariant("a") << "[2]x<br><br>y|[0]a|<rule>";
    QTest::newRow("headword with VT") << QVariant("x\vy") << QVariant("a") << "[2]x<br>y|[0]a|<rule>";
    QTest::newRow("headword with U+2029: new paragraph")
        << QVariant("x" + kParaSep + "y") << QVariant("a") << "[2]x|[2]y|[0]a|<rule>";
    QTest::newRow("headword FF after CR: line break")
        << QVariant("x\ry\fz") << QVariant("a") << "[2]x<br>y<br+page>z|[0]a|<rule>";
    // TAB counts as CR here too, but CR in a headword is a line break, so the result differs from
    // the article row with the same characters.
    QTest::newRow("headword FF after TAB: line break")
        << QVariant("x\ty\fz") << QVariant("a") << "[2]x<tab>y<br+page>z|[0]a|<rule>";
    QTest::newRow("headword FF after U+2029: paragraph")
        << QVariant("x" + kParaSep + "y\fz") << QVariant("a") << "[2]x|[2]y|<page>[2]z|[0]a|<rule>";
    // With no earlier break character the form feed starts a paragraph even in single-paragraph
    // mode.
    QTest::newRow("headword FF with nothing before: paragraph")
        << QVariant("x\fy") << QVariant("a") << "[2]x|<page>[2]y|[0]a|<rule>";
    QTest::newRow("headword trailing CR LF: empty second line")
        << QVariant("x\r\n") << QVariant("a") << "[2]x<br>|[0]a|<rule>";

    // Byte-order marks
    QTest::newRow("leading U+FEFF is dropped")
        << h << QVariant(QString(QChar(0xFEFF)) + "a") << "[2]h|[0]a|<rule>";
    // The mark is invisible in printed output, so a failure in this row shows two strings that
    // look alike.
    QTest::newRow("U+FEFF after the start is kept") << h << QVariant("a" + QString(QChar(0xFEFF)) + "b")
                                                    << "[2]h|[0]a" + QString(QChar(0xFEFF)) + "b|<rule>";
    // CR and LF are swapped as well and arrive as 0x0D00 and 0x0A00. The expected paragraph break
    // therefore appears only if the bytes are put right before the text is cut.
    QTest::newRow("leading U+FFFE swaps every unit before cutting")
        << h << QVariant(QString(QChar(0xFFFE)) + swappedBytes(QString::fromUtf8("ӯ\r\nb")))
        << QString::fromUtf8("[2]h|[0]ӯ|[0]b|<rule>");
    QTest::newRow("headword with U+FEFF")
        << QVariant(QString(QChar(0xFEFF)) + "x") << QVariant("a") << "[2]x|[0]a|<rule>";

    // Missing values read as empty text
    QTest::newRow("null article: empty line, then the rule") << h << null << "[2]h|[0]|<rule>";
    QTest::newRow("null headword: empty first line") << null << QVariant("a") << "[2]|[0]a|<rule>";
    QTest::newRow("empty headword: empty first line") << QVariant("") << QVariant("a") << "[2]|[0]a|<rule>";
    QTest::newRow("both null") << null << null << "[2]|[0]|<rule>";
}

void TestCardDocument::breakTable() {
    QFETCH(QVariant, headword);
    QFETCH(QVariant, article);
    QFETCH(QString, expected);

    QTextDocument doc;
    // The values go through optionalText so that an invalid QVariant stays null; toString alone
    // would turn it into an empty string and the null rows would test nothing new.
    card::fillArticle(doc, optionalText(headword), optionalText(article));
    QCOMPARE(describe(doc), expected);
}

// Reads the actual weight, size and colour of the runs, where describe shows only the style index
// stored beside them.
void TestCardDocument::headwordRunsAreBoldNavyAndArticleRunsPlain() {
    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("x\r\ny"), QStringLiteral("a\r\nb"));
    int headwordRuns = 0;
    int articleRuns = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The CR LF in the headword is a line break, so the whole headword lies in the first
            // block and any later run belongs to the article.
            if (block == doc.begin()) {
                ++headwordRuns;
                QCOMPARE(format.fontWeight(), int(QFont::Bold));
                QCOMPARE(format.foreground().color(), QColor(0, 0, 128));
            } else {
                ++articleRuns;
                QCOMPARE(format.fontWeight(), int(QFont::Normal));
                QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
            }
            QCOMPARE(format.fontPointSize(), 10.0);
        }
    }
    // The number of headword runs is left open, because the line separator may or may not share a
    // format with the text around it.
    QVERIFY(headwordRuns > 0);
    // One run each for a and b. The rule block holds no text and so adds no fragment.
    QCOMPARE(articleRuns, 2);
    QCOMPARE(doc.begin().text(), QString("x" + kLineSep + "y"));
}

void TestCardDocument::ruleIsLastAndAlone_data() {
    // The rows vary how the article ends, since an empty last line is where the rule could be
    // merged with the text or be set twice.
    QTest::addColumn<QString>("article");
    QTest::newRow("one line") << "a";
    QTest::newRow("ends with a break") << "a\r\n";
    QTest::newRow("ends with a line separator") << "a\v";
    QTest::newRow("empty") << "";
}

void TestCardDocument::ruleIsLastAndAlone() {
    QFETCH(QString, article);
    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("h"), article);

    int rules = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        rules += card::isRuleBlock(block.blockFormat()) ? 1 : 0;
    }
    QCOMPARE(rules, 1);
    const QTextBlock last = doc.lastBlock();
    QVERIFY(card::isRuleBlock(last.blockFormat()));
    // A block's length includes its end separator, so an empty block has length 1, not 0.
    QCOMPARE(last.length(), 1); // nothing but the block end: the rule shares its line with nothing
    QVERIFY(last.previous().isValid());
    QVERIFY(!card::isRuleBlock(last.previous().blockFormat()));

    const QTextBlockFormat format = last.blockFormat();
    QCOMPARE(format.leftMargin(), 5.0);
    QCOMPARE(format.rightMargin(), 5.0);
    QCOMPARE(format.topMargin(), 5.0);
    QCOMPARE(format.bottomMargin(), 0.0);
    QCOMPARE(format.intProperty(card::ParagraphStyleProperty), 0);
    // The rule is a block property with a width of 100 percent; the inset on both sides comes from
    // the 5 pixel margins checked above.
    const QTextLength width = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    QCOMPARE(width.type(), QTextLength::PercentageLength);
    QCOMPARE(width.rawValue(), 100.0);
}

void TestCardDocument::appendingTwiceKeepsEachTextInItsOwnParagraph() {
    QTextDocument doc;
    // The appendText calls below work on a prepared document, without going through fillArticle,
    // which is why no rule is expected at the end.
    card::prepareArticleDocument(doc);
    card::appendText(doc, QStringLiteral("a"), card::Subheading, card::BreakMode::SingleParagraph);
    card::appendText(doc, QStringLiteral("b\vc"), card::Keywords, card::BreakMode::Paragraph);
    card::appendText(doc, QStringLiteral("d"), card::NormalText, card::BreakMode::Paragraph);
    // The first text uses the block a new document already has, so no empty paragraph precedes it.
    // Each later call opens a paragraph of its own, and the VT stays a line break within the
    // second.
    QCOMPARE(describe(doc), QStringLiteral("[2]a|[3]b<br>c|[0]d"));
}

void TestCardDocument::clearedDocumentStartsWithoutAnExtraParagraph() {
    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("old"), QStringLiteral("old article"));
    // clear() leaves one empty block, as in a new document. The next fill must use that block for
    // the headword and must leave the margin and tab distance at their values, which are checked
    // below.
    doc.clear();
    card::fillArticle(doc, QStringLiteral("new"), QStringLiteral("b"));
    QCOMPARE(describe(doc), QStringLiteral("[2]new|[0]b|<rule>"));
    QCOMPARE(doc.documentMargin(), 5.0);
    QCOMPARE(doc.defaultTextOption().tabStopDistance(), 48.0);
}

void TestCardDocument::tabStopsEvery48Pixels_data() {
    QTest::addColumn<QString>("beforeTab");
    QTest::addColumn<qreal>("atLeast");
    QTest::newRow("short text: first stop") << "a" << 48.0;
    QTest::newRow("nothing before: first stop") << "" << 48.0;
    // Sixteen letters are meant to be wider than 48 pixels, so the first stop is already behind
    // the text and the tab must go to 96 or further.
    QTest::newRow("text past the first stop: a later stop") << "abcdefghijklmnop" << 96.0;
}

void TestCardDocument::tabStopsEvery48Pixels() {
    QFETCH(QString, beforeTab);
    QFETCH(qreal, atLeast);

    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("h"), beforeTab + "\tz");
    // The width leaves room for the text on a single line, which the lineCount check below relies
    // on.
    doc.setTextWidth(600);
    // Asking for the size makes the layout run. Before that the block's layout has no lines to
    // measure.
    doc.documentLayout()->documentSize();
    const QTextBlock block = doc.begin().next();
    const QTextLayout *layout = block.layout();
    // Must come before lineAt(0), which needs an existing line. A wrapped text would also make the
    // positions below meaningless.
    QVERIFY(layout != nullptr && layout->lineCount() == 1);
    const QTextLine line = layout->lineAt(0);
    // The tab's index equals the length of the text before it, so the cursor position behind the
    // tab is one more. For "a" the tab lies between positions 1 and 2.
    const int afterTab = int(beforeTab.size()) + 1;
    // The tab reaches the first multiple of 48 px beyond the text before it.
    const qreal textEnd = line.cursorToX(afterTab - 1);
    // Floor plus one, not a ceiling: text that ends exactly on a stop moves on to the next one. An
    // end at 0 gives 48, at 48 gives 96 and at 100 gives 144.
    const qreal nextStop = (std::floor(textEnd / 48.0) + 1) * 48.0;
    QCOMPARE(line.cursorToX(afterTab), nextStop);
    QVERIFY(nextStop >= atLeast);
}

void TestCardDocument::ruleIsInsetAndSpacedBelowTheText() {
    QTextDocument doc;
    card::fillArticle(doc, QStringLiteral("h"), QStringLiteral("a"));
    const qreal textWidth = 300;
    doc.setTextWidth(textWidth);
    const QAbstractTextDocumentLayout *layout = doc.documentLayout();
    // Completes the layout, so that the rectangles read below are final.
    layout->documentSize();

    const QTextBlock rule = doc.lastBlock();
    const QRectF above = layout->blockBoundingRect(rule.previous());
    const QRectF ruleRect = layout->blockBoundingRect(rule);
    // The distance between the two rectangles is the rule's top margin of 5, with no bottom margin
    // from the text above.
    QCOMPARE(ruleRect.top() - above.bottom(), 5.0);
    // The layout draws the rule of an empty block through the middle of its line box; with the
    // one-pixel line box that is 5 to 6 pixels below the text above, whatever font stands in for
    // the article font.
    const QRectF lineBox = rule.layout()->boundingRect().translated(rule.layout()->position());
    const qreal drawnAt = lineBox.top() + lineBox.height() / 2;
    // A line box one pixel high has its middle at 5 + 0.5 = 5.5 pixels, inside the range. A box of
    // two pixels gives 6 and still passes.
    QVERIFY2(drawnAt - above.bottom() >= 5.0 && drawnAt - above.bottom() <= 6.5,
             qPrintable(QStringLiteral("rule drawn %1 px below the text").arg(drawnAt - above.bottom())));
    QVERIFY2(ruleRect.height() <= 2.0, "the rule's block must stay a line of a pixel or two");

    const QTextLine line = rule.layout()->lineAt(0);
    const qreal margin = doc.documentMargin();
    QCOMPARE(margin, 5.0);
    // Document margin and block margin add up: the line starts at 5 + 5 = 10 and is 300 - 10 - 10
    // = 280 pixels wide.
    QCOMPARE(rule.layout()->position().x() + line.x(), margin + 5);
    QCOMPARE(line.width(), textWidth - 2 * margin - 2 * 5);
}

void TestCardDocument::markedArticleRuns() {
    // Each run of a marked article with its look, read back from the document: styles, colours, the
    // label's full form as tool tip, the reference's target; every line a paragraph with its indent.
    QTextDocument doc;
    // The leading U+0002 makes this a marked article, whose tags are interpreted. The character
    // itself does not appear in the expected runs.
    card::fillArticle(
        doc, QStringLiteral("китоб"),
        QString(QChar(0x02)) +
            QStringLiteral("[lbl=существительное]сущ.[/lbl] [b]книга[/b]\n\t[ex]китоби дарсӣ[/ex] "
                           "[com](разг.)[/com] [c=red]красный[/c] [t]kitob[/t] см. [ref]дафтар[/ref]"));
    QStringList runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Tags such as b, ex, com and t show up as numbers in this property. The label, the
            // colour and the reference leave it at 0 and are recognised by tool tip, brush or
            // anchor.
            QString look = QString::number(f.intProperty(card::MarkupStylesProperty));
            if (f.fontWeight() == QFont::Bold)
                look += ",bold";
            if (!f.toolTip().isEmpty())
                look += ",tip=" + f.toolTip();
            // The label is an anchor as well, but referenceTarget returns nothing for its address,
            // hence the bare "href=". Only the reference yields a word to go to.
            if (f.isAnchor())
                look += ",href=" + card::referenceTarget(f.anchorHref());
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                look += "," + f.foreground().color().name();
            runs << it.fragment().text() + "{" + look + "}";
        }
    // The spaces between tags are runs of their own because their format differs from their
    // neighbours'. The tab stays as text at the start of its paragraph, and the colour name red
    // comes back as #c03030, not pure red.
    const QStringList expected{"китоб{0,bold,#000080}", // the headword as in every card
                               "сущ.{0,tip=существительное,href=}",
                               " {0}",
                               "книга{1,bold}",
                               "\t{0}",
                               "китоби дарсӣ{8,#2a7a9a}",
                               " {0}",
                               "(разг.){16,#808080}",
                               " {0}",
                               "красный{0,#c03030}",
                               " {0}",
                               "kitob{32,#9a622c}",
                               " см. {0}",
                               "дафтар{0,href=дафтар,#2a62c9}"};
    QCOMPARE(runs, expected);
    // The newline in the article starts a paragraph, which with the headword and the rule makes 1
    // + 2 + 1 blocks.
    QCOMPARE(doc.blockCount(), 4); // headword, two lines, the rule
}

void TestCardDocument::hostileTextStaysText() {
    // Whatever an article holds is shown as the text it is: no image, no table, no resource is asked for,
    // nothing is interpreted as HTML, in a marked article or a plain one.
    const QString hostile =
        QStringLiteral("<script>alert(1)</script><img src=\"http://example.org/x.png\">"
                       "<a href=\"file:///etc/passwd\">x</a><table><tr><td>1</td></tr></table>");
    // The same text is tried without and with the leading U+0002. The marked one also puts HTML
    // inside a reference, so that an anchor address is built from such text.
    for (const QString &article :
         {hostile, QString(QChar(0x02)) + hostile + QStringLiteral("[ref]<b>x</b>[/ref]")}) {
        QTextDocument doc;
        card::fillArticle(doc, QStringLiteral("h"), article);
        // The tags must be found as characters in the plain text. Had they been parsed as HTML,
        // they would be gone from it.
        QVERIFY2(doc.toPlainText().contains(hostile), qPrintable(doc.toPlainText()));
        // Without any formats the loop below would pass without checking anything.
        QCOMPARE(doc.allFormats().size() > 0, true);
        for (const QTextFormat &format : doc.allFormats()) {
            QVERIFY(!format.isImageFormat());
            QVERIFY(!format.isTableFormat());
            if (format.isCharFormat() && format.toCharFormat().isAnchor()) {
                const QString href = format.toCharFormat().anchorHref();
                // Anchors may come only from the article's own markup, with the prefix ref: or
                // label:. An address taken from the HTML, such as the file one, would fail here.
                QVERIFY2(href.startsWith("ref:") || href.startsWith("label:"), qPrintable(href));
            }
        }
    }
}

QTEST_MAIN(TestCardDocument)
#include "test_card_document.moc"
