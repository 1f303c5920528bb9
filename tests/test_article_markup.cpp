// The article markup: what a marked article reads as (runs of text with their look, lines and indents), its
// plain text (what search inside articles indexes and lookup prints), forgiving reading of damaged markup,
// and the writer the readers of structured formats use, whose output reads back as written.
#include "store/core/articlemarkup.h"

#include <QTest>

namespace mk = store::markup;

namespace {

// A line written out: its indent as ">" marks, then each run as text{styles,colour,label,ref}.
QString describe(const std::vector<mk::Line> &lines) {
    // Each run ends in "|", so two neighbouring runs with the same look still show as two. One tab
    // before [ex]два[/ex] gives ">два{ex}|", and lines are joined by " / ".
    QStringList out;
    for (const mk::Line &line : lines) {
        QString text(line.indent, QLatin1Char('>'));
        for (const mk::Span &span : line.spans) {
            QStringList look;
            // The order of this table fixes the order of names in the expected strings: bold with
            // italic reads "b,i" whichever tag was opened first.
            const std::pair<std::uint32_t, const char *> styles[] = {
                {mk::Bold, "b"},     {mk::Italic, "i"},    {mk::Underline, "u"},
                {mk::Example, "ex"}, {mk::Comment, "com"}, {mk::Transcription, "t"}};
            for (const auto &[bit, name] : styles)
                if (span.styles & bit)
                    look << name;
            if (!span.colour.empty())
                look << "c=" + QString::fromStdString(span.colour);
            if (!span.label.empty())
                look << "lbl=" + QString::fromStdString(span.label);
            if (!span.ref.empty())
                look << "ref=" + QString::fromStdString(span.ref);
            text += QString::fromStdString(span.text);
            if (!look.isEmpty())
                text += "{" + look.join(',') + "}";
            text += "|";
        }
        out << text;
    }
    return out.join(" / ");
}

// The body is a C string, so it ends at its first zero byte.
std::string marked(const char *body) {
    return std::string(1, mk::kMarker) + body;
}

} // namespace

class TestArticleMarkup : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void plainArticlesStayAsTheyAre();
    void writerReadsBack();
    void deepNestingKeepsItsText();
};

// Each row is one article body with its two readings. A tag the reader takes as markup is missing
// from both readings, and a tag left as text shows up in both.
void TestArticleMarkup::reading_data() {
    QTest::addColumn<QString>("body");     // after the marker
    QTest::addColumn<QString>("expected"); // describe() of the parse
    QTest::addColumn<QString>("plain");
    QTest::newRow("styles nest") << "[b]bold [i]both[/i][/b] none"
                                 << "bold {b}|both{b,i}| none|"
                                 << "bold both none";
    QTest::newRow("palette colour") << "[c=green]зелёный[/c]"
                                    << "зелёный{c=green}|"
                                    << "зелёный";
    // The tag name is known, so the pair is dropped and just the colour is lost. An unknown tag
    // name, as in the [zz] row below, stays in the text instead.
    QTest::newRow("colour outside the palette is the text's own") << "[c=#ff0000]red[/c]"
                                                                  << "red|"
                                                                  << "red";
    QTest::newRow("example, comment, transcription") << "[ex]пример[/ex] [com](прим.)[/com] [t]ˈkɪtɒb[/t]"
                                                     << "пример{ex}| |(прим.){com}| |ˈkɪtɒb{t}|"
                                                     << "пример (прим.) ˈkɪtɒb";
    QTest::newRow("label with its full form") << "[lbl=существительное]сущ.[/lbl] книга"
                                              << "сущ.{lbl=существительное}| книга|"
                                              << "сущ. книга";
    QTest::newRow("reference to its text") << "см. [ref]китоб[/ref]"
                                           << "см. |китоб{ref=китоб}|"
                                           << "см. китоб";
    QTest::newRow("reference to another headword") << "[ref=китоб]книги[/ref]"
                                                   << "книги{ref=китоб}|"
                                                   << "книги";
    // A reference without a value takes the plain text between its tags as its target. Bold splits
    // it into two runs, and both carry the whole target китоб, not their own part of it.
    QTest::newRow("reference target skips inner tags") << "[ref][b]ки[/b]тоб[/ref]"
                                                       << "ки{b,ref=китоб}|тоб{ref=китоб}|"
                                                       << "китоб";
    // After C++ unescaping the label is [lbl=x \] y], so the escaped bracket belongs to the value
    // and the next bare one ends the tag.
    QTest::newRow("escapes") << "a \\[b\\] c\\\\d [lbl=x \\] y]z[/lbl]"
                             << "a [b] c\\d |z{lbl=x ] y}|"
                             << "a [b] c\\d z";
    // Tabs at the start of a line become its indent and leave the runs; plainText puts them back
    // as tabs.
    QTest::newRow("lines and indents") << "один\n\t[ex]два[/ex]\n\t\tтри"
                                       << "один| / >два{ex}| / >>три|"
                                       << "один\n\tдва\n\t\tтри";
    // The backslash stays as a character and the line end still splits the line. The target stops
    // at that line end, so the run on the second line points to "a\" as well.
    QTest::newRow("a backslash before a line end escapes nothing, in a reference's target neither")
        << "[ref]a\\\nb[/ref]"
        << "a\\{ref=a\\}| / b{ref=a\\}|"
        << "a\\\nb";
    QTest::newRow("a tag spans lines") << "[i]раз\nдва[/i] три"
                                       << "раз{i}| / два{i}| три|"
                                       << "раз\nдва три";
    // The last [b has a known name but no closing bracket, so it is text too.
    QTest::newRow("unknown tag is text") << "[zz]x[/zz] [b"
                                         << "[zz]x[/zz] [b|"
                                         << "[zz]x[/zz] [b";
    QTest::newRow("closing tag without opener dropped") << "a[/b]b"
                                                        << "ab|"
                                                        << "ab";
    // [/b] ends the italic along with the bold, so y has no style and the later [/i] finds nothing
    // to close and is dropped.
    QTest::newRow("misnested: the outer closes the inner") << "[b][i]x[/b]y[/i]"
                                                           << "x{b,i}|y|"
                                                           << "xy";
    QTest::newRow("unclosed at the end") << "[b]x"
                                         << "x{b}|"
                                         << "x";
    QTest::newRow("an empty article") << ""
                                      << ""
                                      << "";
    // [/b=1] does not count as a closing tag: it stays as text, and the bold opened before it
    // covers it to the end.
    QTest::newRow("a value may not hold a closing tag's equals sign") << "[b]x[/b=1]"
                                                                      << "x[/b=1]{b}|"
                                                                      << "x[/b=1]";
}

void TestArticleMarkup::reading() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QFETCH(QString, plain);
    const std::string article = marked(body.toStdString().c_str());
    QVERIFY(mk::isMarked(article));
    QCOMPARE(describe(mk::parse(article)), expected);
    QCOMPARE(QString::fromStdString(mk::plainText(article)), plain);
}

void TestArticleMarkup::plainArticlesStayAsTheyAre() {
    // Today's articles: no marker, their bytes are their text, brackets and all.
    for (const std::string &article :
         {std::string("сущ.\n1. книга\n\tкитоби дарсӣ — учебник"), std::string("[b] not a tag here"),
          std::string(), std::string("a\r\nb")}) {
        // Without the marker plainText gives back the same bytes, so even the carriage return in
        // the last sample survives.
        QVERIFY(!mk::isMarked(article));
        QCOMPARE(mk::plainText(article), article);
    }
    // parse still splits an unmarked article into lines: the carriage return goes with the line
    // end and the tab becomes an indent, while [b] stays text.
    QCOMPARE(describe(mk::parse("a\r\n\tb [b]")), QStringLiteral("a| / >b [b]|"));
}

void TestArticleMarkup::writerReadsBack() {
    // The brackets and the backslash passed in here are plain characters to the caller. The writer
    // has to escape them, both in the label's value and in the text, or " [1] a\b " would not read
    // back whole. A line end inside text() starts a line without indent, while newLine(2) starts
    // one with two.
    mk::MarkupWriter writer;
    writer.open(mk::Tag::Label, "существительное [м. р.]")
        .text("сущ.")
        .close(mk::Tag::Label)
        .text(" [1] a\\b ")
        .open(mk::Tag::Bold)
        .open(mk::Tag::Colour, "red")
        .text("жирный")
        .close(mk::Tag::Bold) // closes the colour inside it too
        .text(" после")
        .newLine(2)
        .open(mk::Tag::Example)
        .text("строка\nещё")
        .open(mk::Tag::Ref, "китоб")
        .text("ссылка");
    // Asked before finish(), while the example and the reference are still open.
    QVERIFY(writer.isOpen(mk::Tag::Ref));
    // A value keeps to its line, or the tag would never close.
    QCOMPARE(describe(mk::parse(mk::MarkupWriter().open(mk::Tag::Label, "two\nlines").text("x").finish())),
             QStringLiteral("x{lbl=two lines}|"));
    // close(Bold) ended the colour and the bold together. The writer used just above is a separate
    // temporary, so it does not change this one.
    QVERIFY(!writer.isOpen(mk::Tag::Bold));
    // Example and Ref have not been closed by the caller, yet the styles must read back on the
    // last run as {ex,ref=китоб}.
    const std::string article = writer.finish();
    QCOMPARE(describe(mk::parse(article)),
             QStringLiteral("сущ.{lbl=существительное [м. р.]}| [1] a\\b |жирный{b,c=red}| после| / "
                            ">>строка{ex}| / ещё{ex}|ссылка{ex,ref=китоб}|"));
    QCOMPARE(mk::plainText(article), std::string("сущ. [1] a\\b жирный после\n\t\tстрока\nещёссылка"));
    // The writer is empty again: a new article starts from nothing.
    QCOMPARE(writer.text("x").finish(), marked("x"));
}

void TestArticleMarkup::deepNestingKeepsItsText() {
    std::string body;
    // 5000 opening tags of three bytes each, none of them closed.
    for (int i = 0; i < 5000; ++i)
        body += "[b]";
    body += "текст";
    const std::string article = marked(body.c_str());
    const std::string plain = mk::plainText(article);
    // Past the depth the reader keeps, the tags are text; the words are never lost.
    QVERIFY(plain.ends_with("текст"));
    // The body is 15000 bytes of tags and 10 bytes of text. A shorter plain text shows that at
    // least some of the tags were read as tags, not that the whole body was taken as text.
    QVERIFY(plain.size() < body.size());
}

QTEST_GUILESS_MAIN(TestArticleMarkup)
#include "test_article_markup.moc"
