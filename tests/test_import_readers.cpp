// The readers of outside dictionary formats, as the importer uses them: the DSL markup of each tag and its
// plain text (tags.dsl against tags.expected), the marked article each becomes, headword expansion, malformed
// DSL mended with notes or, strictly, reported with its line, the encodings a DSL file arrives in, StarDict
// tabfiles, and the TSV article escapes that export relies on.
#include "formats/bytesource.h"
#include "formats/dslmarkup.h"
#include "formats/dslsource.h"
#include "formats/tabfilesource.h"
#include "formats/tsvsource.h"
#include "store/building/tsvexport.h"
#include "store/core/articlemarkup.h"
#include "tests/support/scratchfiles.h"

#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// SORBEK_FIXTURES must be defined by the build as a string literal: the path is formed by joining
// adjacent literals at compile time.
const QString kFixtures = QStringLiteral(SORBEK_FIXTURES "/import/");

// The three header lines every well-formed test file starts with, and the blank line after them: cards
// begin on line 5.
const QByteArray kHeader = "#NAME \"Test\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n";

// Works on code units rather than characters, so a surrogate without its partner goes out
// unchanged. The lone surrogate row of malformedDsl_data depends on that.
QByteArray utf16(const QString &text, bool littleEndian, bool byteOrderMark) {
    QByteArray out;
    // The mark goes through the same loop as the text, so its bytes follow the chosen order: FF FE
    // for little-endian, FE FF for big-endian.
    const QString all = byteOrderMark ? QChar(0xFEFF) + text : text;
    for (const QChar c : all) {
        // For example U+0430 splits into high 0x04 and low 0x30, which little-endian order writes
        // as 30 04.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}

// "headword|article" for each entry, or "error: <message>" after the entries read before an error. A marked
// article (every DSL article) gives its plain text, which is what the card showed before articles had marks.
QStringList readAll(store::EntrySource &source) {
    QStringList out;
    try {
        // Opening happens inside the try, so a SourceError from open() becomes an "error: " string
        // just like one from next().
        source.open();
        store::SourceEntry entry;
        // One entry object is reused for the whole loop, so what it holds must be copied out
        // before the next call.
        while (source.next(entry)) {
            const QByteArray article =
                store::markup::isMarked(entry.article.toStdString())
                    ? QByteArray::fromStdString(store::markup::plainText(entry.article.toStdString()))
                    : entry.article;
            out << QString::fromUtf8(entry.headword + '|' + article);
        }
    } catch (const store::SourceError &e) {
        // Nothing is appended after this, so an error is the last element of the list. The callers
        // look for it with last() or takeLast().
        out << QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    return out;
}

// Writes the bytes to a scratch file and reads them back through a DslSource. The path is handed
// out because an error message begins with it, and malformedDsl builds its expected text from it.
QStringList readDsl(const QByteArray &bytes, QString *path = nullptr,
                    store::DslSource::Options options = {}) {
    Files files;
    const QString file = files.write(QStringLiteral("test.dsl"), bytes);
    if (path)
        *path = file;
    store::DslSource source(file, options);
    return readAll(source);
}

// Sets the one option the strict tests need and leaves the others at their defaults.
store::DslSource::Options strictly() {
    store::DslSource::Options options;
    options.strict = true;
    return options;
}

// tags.expected: headword TAB article, in the TSV escapes.
QList<QPair<QString, QString>> expectedTags() {
    // A missing file ends the whole run through qFatal. Returning an empty list instead would
    // leave eachTagGivesItsText without rows from the fixture.
    QFile f(kFixtures + QStringLiteral("tags.expected"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("tags.expected is missing");
    QList<QPair<QString, QString>> out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The line feed at the end of the file leaves an empty last piece after the split, and
        // empty lines are skipped along with it.
        if (line.isEmpty())
            continue;
        // Splits at the first TAB. A tab or line break that belongs to the article is written as
        // an escape, and unescapeArticle turns it back into the real character.
        const qsizetype tab = line.indexOf('\t');
        out << qMakePair(QString::fromUtf8(line.left(tab)),
                         QString::fromUtf8(store::unescapeArticle(line.mid(tab + 1))));
    }
    return out;
}

// Reads with default options, so faults of markup would be mended rather than end the list. Both
// tests that compare tags.dsl with tags.expected get their entries here.
QStringList readTagsFixture() {
    store::DslSource source(kFixtures + QStringLiteral("tags.dsl"), {});
    return readAll(source);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and fills a
// table, and the slot of the same name without the suffix then runs once per row, fetching the
// columns by name with QFETCH. The column names and types in the two must therefore agree. Most
// tests write bytes to a scratch file, read them with readAll or readDsl, and compare the
// resulting strings.
class TestImportReaders : public QObject {
    Q_OBJECT
private slots:
    void eachTagGivesItsText_data();
    void eachTagGivesItsText();
    void tagsFixtureHasAnExpectationForEveryEntry();
    void dslArticlesAreAlwaysMarked_data();
    void dslArticlesAreAlwaysMarked();
    void cardMarkup_data();
    void cardMarkup();
    void dslColourNames_data();
    void dslColourNames();
    void mendedDsl_data();
    void mendedDsl();
    void mendNotesListTheFirstPlaces();
    void headwordForms_data();
    void headwordForms();
    void headwordFormsUpToTheLimit();
    void malformedDsl_data();
    void malformedDsl();
    void dslEncodings_data();
    void dslEncodings();
    void dslEntriesArriveBeforeALaterError();
    void dslCardsWithoutBlankLinesBetween();
    void tabfile_data();
    void tabfile();
    void articleEscapesRoundTrip_data();
    void articleEscapesRoundTrip();
    void articleUnescaping_data();
    void articleUnescaping();
    void everyReaderTakesAStream_data();
    void everyReaderTakesAStream();
    void endlessStreamsStopEarly_data();
    void endlessStreamsStopEarly();
};

void TestImportReaders::eachTagGivesItsText_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("article");
    // The headword doubles as the row's name, so a failure tells which card of the fixture broke.
    // The temporary UTF-8 copy lives until the end of the statement, which is long enough for
    // newRow.
    for (const auto &[headword, article] : expectedTags())
        QTest::newRow(headword.toUtf8().constData()) << headword << article;
}

void TestImportReaders::eachTagGivesItsText() {
    QFETCH(QString, headword);
    QFETCH(QString, article);
    // The whole fixture is read again for each row, so rows share no state and any one of them can
    // be run alone.
    const QStringList entries = readTagsFixture();
    // The bar is part of the prefix so that a headword which merely begins another one, such as
    // "a" and "ab", does not match the longer entry.
    const QString prefix = headword + u'|';
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const QString &e) { return e.startsWith(prefix); });
    // On failure the message prints all the entries read, including an error line if reading
    // stopped early.
    QVERIFY2(found != entries.end(), qPrintable(entries.join(u'\n')));
    QCOMPARE(found->mid(prefix.size()), article);
}

// Complements eachTagGivesItsText, which looks only for expected headwords and would not notice an
// extra card. Comparing whole lists also catches a changed order, and an error would show up as
// one more element.
void TestImportReaders::tagsFixtureHasAnExpectationForEveryEntry() {
    QStringList expected;
    for (const auto &[headword, article] : expectedTags())
        expected << headword + u'|' + article;
    QCOMPARE(readTagsFixture(), expected); // same entries, in card order, and no error
}

void TestImportReaders::dslArticlesAreAlwaysMarked_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("tags") << kFixtures + QStringLiteral("tags.dsl");
    QTest::newRow("sample") << kFixtures + QStringLiteral("sample.dsl");
}

void TestImportReaders::dslArticlesAreAlwaysMarked() {
    // Marked even without any structure, so that every DSL article reads one way; eachTagGivesItsText holds
    // their plain text to what the cards gave before they were marked.
    QFETCH(QString, file);
    store::DslSource source(file, {});
    source.open();
    store::SourceEntry entry;
    // Counted because the loop alone would pass on a file that yields no entries at all.
    int entries = 0;
    while (source.next(entry)) {
        ++entries;
        QVERIFY2(store::markup::isMarked(entry.article.toStdString()), entry.headword.constData());
    }
    QVERIFY(entries > 0);
    // No notes means that nothing in the two fixtures had to be mended, so the articles checked
    // above come from well-formed markup.
    QCOMPARE(source.notes(), QStringList());
}

// Each body line starts with a blank or a tab, as card body lines do in a DSL file, and that
// indent does not reach the expected article.
void TestImportReaders::cardMarkup_data() {
    QTest::addColumn<QString>("body");   // body lines, one per line of the string
    QTest::addColumn<QString>("marked"); // after the marker
    QTest::newRow("emphasis nested") << " [b]а [i]б[/i][/b] [u]в[/u]"
                                     << "[b]а [i]б[/i][/b] [u]в[/u]";
    // The blank stands after [/i] and before [u], so it stays inside [b], the one mark both runs
    // share, and carries neither of the other two.
    QTest::newRow("a blank between runs takes only their shared marks") << " [b][i]а[/i] [u]б[/u][/b]"
                                                                        << "[b][i]а[/i] [u]б[/u][/b]";
    // A bare [c] and the unknown "puce" both come out as green, while black comes out as a bare
    // [c]. So [c] means different things on the two sides: green in DSL, the text's own colour in
    // the result.
    QTest::newRow("colours onto the palette")
        << " [c]а[/c] [c darkgreen]б[/c] [c gray]в[/c] [c navy]г[/c] [c crimson]д[/c] [c black]е[/c] [c "
           "puce]ж[/c]"
        << "[c=green]а[/c] [c=green]б[/c] [c=grey]в[/c] [c=blue]г[/c] [c=red]д[/c] [c]е[/c] [c=green]ж[/c]";
    // The escaped brackets around the transcription stay escaped in the result, since they are
    // text there too. The example line gains a leading tab although the body gives it no margin
    // tag.
    QTest::newRow("example, comment, transcription")
        << " слово [com](разг.)[/com] \\[[t]kɪˈtɔb[/t]\\]\n [ex]пример[/ex]"
        << "слово [com](разг.)[/com] \\[[t]kɪˈtɔb[/t]\\]\n\t[ex]пример[/ex]";
    // The angle bracket form and [ref] are two spellings of one link, and both end as [ref].
    QTest::newRow("references") << " см. [ref]об[/ref] и <<китоб>>"
                                << "см. [ref]об[/ref] и [ref]китоб[/ref]";
    // The tilde is replaced by the headword passed to cardMarkup, which is "калима" in each row,
    // so the link target is complete without its card.
    QTest::newRow("a reference to the headword") << " см. <<~>>"
                                                 << "см. [ref]калима[/ref]";
    // The full form comes from the abbreviations table that cardMarkup() builds, where "сущ." is
    // the single key.
    QTest::newRow("label with its full form") << " [p]сущ.[/p] книга"
                                              << "[lbl=имя существительное]сущ.[/lbl] книга";
    // "ж." is not in that table, so the label falls back on its own text as the full form instead
    // of losing the mark.
    QTest::newRow("label the abbreviations do not know") << " [p]ж.[/p] книга"
                                                         << "[lbl=ж.]ж.[/lbl] книга";
    QTest::newRow("tags without marks keep their text")
        << " [trn]а[/trn] [*]б[/*] [lang id=1]в[/lang] г[']д[/'] H[sub]2[/sub] [!trs]е[/!trs] [url]ё[/url]"
        << "а б в гд H2 е ё";
    // The file name between the tags goes too, and the blanks on either side of it fall together
    // into one.
    QTest::newRow("media dropped") << " звук [s]a.wav[/s] тут"
                                   << "звук тут";
    // A doubled bracket is another way to write a literal one in DSL, so "[[в]]" and the backslash
    // form both come out with a backslash before each bracket.
    QTest::newRow("brackets of the markup's own escaped") << " а\\[б\\] [[в]] \\\\"
                                                          << "а\\[б\\] \\[в\\] \\\\";
    // The number in a margin tag becomes that many leading tabs, one for [m1] and two for [m2].
    // The tabs are put before the opening mark, outside it.
    QTest::newRow("marks inside margins") << " [m1][b]один[/b][/m]\n [m2]два"
                                          << "\t[b]один[/b]\n\t\tдва";
    // The mark is closed at the line's end and opened again on the next, so each line of the
    // article can be read without the state of the one before.
    QTest::newRow("a zone over two lines is marked on each") << " [com]а\n б[/com] в"
                                                             << "[com]а[/com]\n[com]б[/com] в";
    QTest::newRow("no structure at all") << " просто текст"
                                         << "просто текст";
}

void TestImportReaders::cardMarkup() {
    QFETCH(QString, body);
    QFETCH(QString, marked);
    std::vector<store::dsl::SourceLine> lines;
    qint64 number = 2;
    for (const QString &line : body.split(u'\n'))
        lines.push_back({line, number++});
    const QHash<QString, QString> abbreviations{
        {QStringLiteral("сущ."), QStringLiteral("имя существительное")}};
    const std::string article =
        store::dsl::cardMarkup(lines, QStringLiteral("калима"), {&abbreviations, nullptr});
    // The marker is a single character in front of the article, so the rows can leave it out of
    // their expected text.
    QCOMPARE(QString::fromStdString(article), QChar(store::markup::kMarker) + marked);
    // Its plain text is the card's text as it was before articles had marks.
    QCOMPARE(QString::fromStdString(store::markup::plainText(article)),
             store::dsl::cardText(lines, QStringLiteral("калима")));
}

// An empty palette name stands for the text's own colour. Several DSL names share one palette
// colour, for example maroon and darkred both give red.
void TestImportReaders::dslColourNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("palette");
    QTest::newRow("red") << "red"
                         << "red";
    QTest::newRow("maroon") << "maroon"
                            << "red";
    QTest::newRow("darkred") << "darkred"
                             << "red";
    QTest::newRow("green") << "green"
                           << "green";
    QTest::newRow("steelblue") << "steelblue"
                               << "blue";
    QTest::newRow("darkblue") << "darkblue"
                              << "blue";
    QTest::newRow("saddlebrown") << "saddlebrown"
                                 << "brown";
    QTest::newRow("purple") << "purple"
                            << "violet";
    QTest::newRow("darkorange") << "darkorange"
                                << "orange";
    QTest::newRow("darkcyan") << "darkcyan"
                              << "teal";
    QTest::newRow("silver") << "silver"
                            << "grey";
    QTest::newRow("darkgray") << "darkgray"
                              << "grey";
    // Quotes around the name are dropped and its case is ignored before the lookup.
    QTest::newRow("quoted, upper case") << "\"DarkGreen\""
                                        << "green";
    QTest::newRow("black is the text's own") << "black"
                                             << "";
    QTest::newRow("unknown is green") << "nosuchcolour"
                                      << "green";
}

void TestImportReaders::dslColourNames() {
    QFETCH(QString, name);
    QFETCH(QString, palette);
    const std::string_view got = store::dsl::paletteColour(name);
    // Built from pointer and length, because a string_view does not promise a terminating zero.
    QCOMPARE(QString::fromUtf8(got.data(), qsizetype(got.size())), palette);
    // Checks the name against the markup's own list as well, so a colour removed or renamed there
    // fails here even if the mapping and the row above still agree. The empty name is left out
    // because it is no palette colour.
    if (!palette.isEmpty())
        QVERIFY(std::find(store::markup::paletteColours().begin(), store::markup::paletteColours().end(),
                          got) != store::markup::paletteColours().end());
}

void TestImportReaders::mendedDsl_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("entries"); // plain text
    QTest::addColumn<QStringList>("notes");
    // The first arg() call fills %1 with the count of cards and the second fills %2 with the count
    // of faults. The summary comes last, after the notes on single faults.
    const QString summary = QStringLiteral("test.dsl: faults of markup mended in %1 card(s), %2 in all");
    // The opening and the closing tag are each a fault of their own, hence two notes for one pair.
    // The second card is sound and shows that reading goes on.
    QTest::newRow("unknown tag shown as text")
        << kHeader + "слово\n [bold]а[/bold] [b]б[/b]\n\nдругое\n т\n"
        << QStringList{"слово|[bold]а[/bold] б", "другое|т"}
        << QStringList{"test.dsl:6: unknown tag [bold] (card kept, tag shown as text)",
                       "test.dsl:6: unknown tag [/bold] (card kept, tag shown as text)",
                       summary.arg(1).arg(2)};
    QTest::newRow("closing tag without its opening") << kHeader + "слово\n текст[/i]\n"
                                                     << QStringList{"слово|текст"}
                                                     << QStringList{"test.dsl:6: [/i] without an opening [i] "
                                                                    "(card kept, tag dropped)",
                                                                    summary.arg(1).arg(1)};
    QTest::newRow("formatting tag open at the end of its line")
        << kHeader + "слово\n [b]жирный\n ещё[/b]\n"
        << QStringList{"слово|жирный\nещё"}
        << QStringList{"test.dsl:6: [b] is not closed on its line (card kept, closed there)",
                       "test.dsl:7: [/b] without an opening [b] (card kept, tag dropped)",
                       summary.arg(1).arg(2)};
    QTest::newRow("zone tag open at the end of the card")
        << kHeader + "слово\n [trn]перевод\n ещё\n\nдругое\n т\n"
        << QStringList{"слово|перевод\nещё", "другое|т"}
        << QStringList{"test.dsl:6: [trn] is not closed by the end of the card (card kept, closed there)",
                       summary.arg(1).arg(1)};
    QTest::newRow("bracket without its end")
        << kHeader + "слово\n а [b текст\n"
        << QStringList{"слово|а [b текст"}
        << QStringList{"test.dsl:6: \"[\" without \"]\" (card kept, bracket shown as text)",
                       summary.arg(1).arg(1)};
    QTest::newRow("empty tag") << kHeader + "слово\n а[]б\n"
                               << QStringList{"слово|а[]б"}
                               << QStringList{"test.dsl:6: empty tag \"[]\" (card kept, shown as text)",
                                              summary.arg(1).arg(1)};
    // Dropping the inner [b] must also use up its [/b]. Otherwise the last [/b] would have no
    // opening and there would be a second note.
    QTest::newRow("tag inside itself")
        << kHeader + "слово\n\t[b]а [b]б[/b] в[/b] г\n"
        << QStringList{"слово|а б в г"}
        << QStringList{"test.dsl:6: [b] inside another [b] (opened on line 6) (card kept, inner tag dropped)",
                       summary.arg(1).arg(1)};
    // Unlike a tag nested in itself, the opening and closing tags are both noted here, giving two
    // faults.
    QTest::newRow("tag inside a link")
        << kHeader + "слово\n [ref]а [b]б[/b][/ref]\n"
        << QStringList{"слово|а б"}
        << QStringList{"test.dsl:6: [b] inside a link (card kept, tag dropped)",
                       "test.dsl:6: [/b] inside a link (card kept, tag dropped)", summary.arg(1).arg(2)};
    // The link is closed at the end of the line, so its text stays and the "<<" itself is gone
    // from the plain text.
    QTest::newRow("<< without >>") << kHeader + "слово\n см. <<другое\n"
                                   << QStringList{"слово|см. другое"}
                                   << QStringList{"test.dsl:6: \"<<\" without \">>\" on its line (card kept, "
                                                  "closed there)",
                                                  summary.arg(1).arg(1)};
    QTest::newRow("faults in a sub-card count its card once")
        << kHeader + "слово\n [x]а\n @ ~ два\n [y]б\n @\n"
        << QStringList{"слово|[x]а", "слово два|[y]б"}
        << QStringList{"test.dsl:6: unknown tag [x] (card kept, tag shown as text)",
                       "test.dsl:8: unknown tag [y] (card kept, tag shown as text)", summary.arg(1).arg(2)};
}

void TestImportReaders::mendedDsl() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, notes);
    Files files;
    const QString path = files.write(QStringLiteral("test.dsl"), file);
    store::DslSource source(path, {});
    // The source must be read to its end before its notes and counts are compared, because faults
    // are found while the cards are read.
    QCOMPARE(readAll(source), entries);
    QCOMPARE(source.notes(), notes);
    QCOMPARE(source.cardsMended(), 1);
    // Strictly, the same file is refused at its first fault.
    const QStringList strict = readDsl(file, nullptr, strictly());
    // Only the prefix is checked here. The exact strict messages, with their lines, are compared
    // in malformedDsl.
    QVERIFY2(strict.last().startsWith(u"error: "), qPrintable(strict.join(u'\n')));
}

void TestImportReaders::mendNotesListTheFirstPlaces() {
    QByteArray file = kHeader;
    for (int i = 0; i < 30; ++i)
        file += "слово" + QByteArray::number(i) + "\n [zz]" + QByteArray::number(i) + "\n\n";
    Files files;
    store::DslSource source(files.write(QStringLiteral("many.dsl"), file), {});
    QCOMPARE(readAll(source).size(), 30);
    const QStringList notes = source.notes();
    // The single notes stop at kListedMends, and the one extra element is the summary, which still
    // counts all 30.
    QCOMPARE(notes.size(), store::DslSource::kListedMends + 1);
    QCOMPARE(notes.first(), QStringLiteral("many.dsl:6: unknown tag [zz] (card kept, tag shown as text)"));
    // Index 19 is the twentieth card, and 6 + 3 * 19 = 63. A limit below 20 would make this line
    // fail along with the size check.
    QCOMPARE(notes.at(19), QStringLiteral("many.dsl:63: unknown tag [zz] (card kept, tag shown as text)"));
    QCOMPARE(notes.last(), QStringLiteral("many.dsl: faults of markup mended in 30 card(s), 30 in all"));
    QCOMPARE(source.cardsMended(), 30);
}

void TestImportReaders::headwordForms_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("forms"); // or one "error: <reason>"
    QTest::newRow("plain") << "китоб" << QStringList{"китоб"};
    // The order is part of the expectation: a form with a part comes before the one without it,
    // and the first part changes fastest.
    QTest::newRow("two optional parts give four")
        << "(пре)вращать(ся)" << QStringList{"превращаться", "вращаться", "превращать", "вращать"};
    // The inner part can appear only inside the outer one, so there are three forms rather than
    // four and "ac" is not among them.
    QTest::newRow("nested optional parts") << "a(b(c))" << QStringList{"abc", "ab", "a"};
    // The blank stands inside the braces and is left out with them, so the form has no blank in
    // front.
    QTest::newRow("unsorted part left out") << "{to }tell" << QStringList{"tell"};
    QTest::newRow("unsorted part with a tag") << "{[i]the[/i] }end" << QStringList{"end"};
    QTest::newRow("escaped metacharacters")
        << "\\(a\\) \\{b\\} \\[c\\] \\\\" << QStringList{"(a) {b} [c] \\"};
    QTest::newRow("tags dropped") << "к[']и[/']тоб" << QStringList{"китоб"};
    QTest::newRow("blanks collapse and trim") << "big \t  cat  " << QStringList{"big cat"};
    // A blank inside an optional part is kept where the part is taken, since it stands between two
    // words there.
    QTest::newRow("optional blank") << "ice( )cream" << QStringList{"ice cream", "icecream"};
    // Taking and leaving the empty part give the same text, which must not yield the headword
    // twice.
    QTest::newRow("repeated forms kept once") << "a()b" << QStringList{"ab"};
    // Leaving the part out gives nothing at all, and an empty string is no headword.
    QTest::newRow("empty forms left out") << "(a)" << QStringList{"a"};
    // In a headword the tilde stands for itself, unlike in a card body or a sub-card's headword,
    // where it is replaced by the main headword.
    QTest::newRow("tilde is a letter here") << "a~b" << QStringList{"a~b"};
    QTest::newRow("unclosed optional part")
        << "сло(во" << QStringList{"error: \"(\" without \")\" in the headword"};
    QTest::newRow("closing without opening")
        << "сло)во" << QStringList{"error: \")\" without \"(\" in the headword"};
    QTest::newRow("unclosed unsorted part")
        << "{сло во" << QStringList{"error: \"{\" without \"}\" in the headword"};
    QTest::newRow("unclosed tag")
        << "сло[b во" << QStringList{"error: \"[\" without \"]\" in the headword (a bracket is written \\[)"};
    // Nine independent parts give 2^9 = 512 combinations, twice the limit.
    QTest::newRow("too many combinations")
        << "(a)(b)(c)(d)(e)(f)(g)(h)(i)"
        << QStringList{"error: more than 256 headwords from the optional parts of one line"};
    // The eight inner parts give 256 combinations, which would just fit, but leaving out the outer
    // part adds one more and makes 257.
    QTest::newRow("one part with too many combinations inside")
        << "((a)(b)(c)(d)(e)(f)(g)(h))"
        << QStringList{"error: more than 256 headwords from the optional parts of one line"};
    // Each group has 2^7 + 1 = 129 combinations and passes by itself, while the two together have
    // 129 * 129 = 16641. The limit must hold for the product, not just for each part.
    QTest::newRow("two parts each within the limit, together beyond it")
        << "x((a)(b)(c)(d)(e)(f)(g))((a)(b)(c)(d)(e)(f)(g))"
        << QStringList{"error: more than 256 headwords from the optional parts of one line"};
}

void TestImportReaders::headwordFormsUpToTheLimit() {
    // 2^8 combinations, one of them empty: every one of the 256 allowed is made.
    const QStringList forms = store::dsl::expandHeadword({QStringLiteral("(a)(b)(c)(d)(e)(f)(g)(h)"), 1});
    // The combination that leaves out all eight parts is empty and is dropped from the result,
    // though it counts towards the 256.
    QCOMPARE(forms.size(), 255);
    // A set of the same size shows that no form is repeated.
    QCOMPARE(QSet<QString>(forms.begin(), forms.end()).size(), 255);
    QVERIFY(forms.contains(QStringLiteral("abcdefgh")));
    QVERIFY(forms.contains(QStringLiteral("h")));
    // Nested parts count the same way: 2^7 inside, and the form without them.
    QCOMPARE(store::dsl::expandHeadword({QStringLiteral("x((a)(b)(c)(d)(e)(f)(g))"), 1}).size(), 128);
}

void TestImportReaders::headwordForms() {
    QFETCH(QString, line);
    QFETCH(QStringList, forms);
    // A row that expects an error fails in the comparison inside the try if nothing is thrown,
    // because its list holds the "error: " text and not real forms.
    try {
        // The line number 7 has no meaning of its own. It is passed in so that the handler can
        // check that the error carries it back.
        QCOMPARE(store::dsl::expandHeadword({line, 7}), forms);
    } catch (const store::dsl::DslError &e) {
        QCOMPARE(e.line(), 7);
        QCOMPARE(QStringList{QStringLiteral("error: ") + e.reason()}, forms);
    }
}

// The file is read strictly, so reading ends at the first fault and a row names just that one.
// Messages may stop short of the full text, because malformedDsl() compares only the beginning.
void TestImportReaders::malformedDsl_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // after "<path>:"
    const QByteArray card = "слово\n текст\n";
    QTest::newRow("formatting tag open at the end of its line") << kHeader + "слово\n [b]жирный\n ещё[/b]\n"
                                                                << "6: [b] is not closed on its line";
    QTest::newRow("link open at the end of its line") << kHeader + "слово\n [ref]другое\n"
                                                      << "6: [ref] is not closed on its line";
    QTest::newRow("zone tag open at the end of the card")
        << kHeader + "слово\n [trn]перевод\n ещё\n\nдругое\n т\n"
        << "6: [trn] is not closed by the end of the card";
    QTest::newRow("closing tag without its opening") << kHeader + "слово\n текст[/i]\n"
                                                     << "6: [/i] without an opening [i]";
    QTest::newRow("tag inside itself") << kHeader + "слово\n\t[b]а [b]б[/b][/b]\n"
                                       << "6: [b] inside another [b] (opened on line 6)";
    QTest::newRow("tag inside a link") << kHeader + "слово\n [ref]а [b]б[/b][/ref]\n"
                                       << "6: [b] inside a link";
    QTest::newRow("unknown tag") << kHeader + "слово\n [bold]а[/bold]\n"
                                 << "6: unknown tag [bold] (a bracket is written \\[)";
    QTest::newRow("bracket without its end") << kHeader + "слово\n а [b текст\n"
                                             << "6: \"[\" without \"]\"";
    QTest::newRow("<< without >>") << kHeader + "слово\n см. <<другое\n"
                                   << "6: \"<<\" without \">>\" on its line";
    QTest::newRow("body line before any headword") << kHeader + " текст\n"
                                                   << "5: card body line before any headword";
    QTest::newRow("blank line between headword and body") << kHeader + "слово\n\n текст\n"
                                                          << "6: blank line after a headword";
    QTest::newRow("headword without a body at the end") << kHeader + card + "\nпоследнее\n"
                                                        << "8: headword without a card body";
    QTest::newRow("header line after a card") << kHeader + card + "\n#NAME \"y\"\n"
                                              << "8: header line after the first card";
    QTest::newRow("no header") << card << "1: the header lacks #NAME, #INDEX_LANGUAGE, #CONTENTS_LANGUAGE";
    QTest::newRow("missing #CONTENTS_LANGUAGE")
        << QByteArray("#NAME \"x\"\n#INDEX_LANGUAGE \"Tajik\"\n\n") + card
        << "4: the header lacks #CONTENTS_LANGUAGE";
    // Keywords are matched with their case, so "#name" does not count as #NAME.
    QTest::newRow("header keyword in the wrong case")
        << QByteArray("#name \"x\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n") + card
        << "4: the header lacks #NAME";
    // Reported at the line itself, before the reader gets as far as finding the other keywords
    // missing.
    QTest::newRow("header without a value") << QByteArray("#NAME \"\"\n") << "1: #NAME has no value";
    // Reported where the comment was opened, although that it is never closed is known only at the
    // end of the file.
    QTest::newRow("comment not closed") << kHeader + "слово\n текст {{ без конца\n ещё\n"
                                        << "6: comment \"{{\" is not closed";
    QTest::newRow("headword of unsorted parts only") << kHeader + "{только}\n текст\n"
                                                     << "5: empty headword";
    QTest::newRow("unbalanced parenthesis in a headword") << kHeader + "сло(во\n текст\n"
                                                          << "5: \"(\" without \")\"";
    QTest::newRow("@ that closes no sub-card") << kHeader + "слово\n текст\n @\n"
                                               << "7: \"@\" closes no sub-card";
    // The letter takes two bytes in UTF-8, so 76 of them make 152 bytes. The limit is in bytes: 75
    // such letters, 150 bytes, would still be within it.
    QTest::newRow("headword longer than 150 bytes")
        << kHeader + QByteArray("\xD0\xB0").repeated(76) + "\n текст\n"
        << "5: headword longer than 150 bytes (152)";
    QTest::newRow("character beyond U+FFFF") << kHeader + "смайл\n \xF0\x9F\x98\x80\n"
                                             << "5: article has a character beyond U+FFFF";
    QTest::newRow("not UTF-8 near the start") << kHeader + "слово\n \xEA\xED\xE8\xE3\xE0\n"
                                              << "6: the text is neither UTF-8 nor UTF-16";
    // The 20000 cards come to about 1.2 million bytes, more than the 1048576 of a mebibyte. The
    // bad bytes therefore come after the encoding has been settled as UTF-8, and the message
    // differs from the row above.
    QByteArray longFile = kHeader;
    for (int i = 0; i < 20000; ++i) // past the first mebibyte, which decides the encoding
        longFile +=
            "слово" + QByteArray::number(i) + "\n [trn]перевод номер " + QByteArray::number(i) + "[/trn]\n\n";
    // Header and cards fill 4 + 3 * 20000 = 60004 lines, so the bad card's headword is on 60005
    // and its body on 60006. Byte 1 of that line is the blank, byte 2 the first invalid one.
    QTest::newRow("not UTF-8 far into the file") << longFile + "плохое\n \xEA\xED\n"
                                                 << "60006: not valid UTF-8 (byte 2 of the line)";
    QTest::newRow("unknown code page")
        << QByteArray("#SOURCE_CODE_PAGE \"Klingon\"\n") + kHeader + "\xEA\xED\xE8\n \xE3\n"
        << "1: unknown #SOURCE_CODE_PAGE \"Klingon\"";
    QTest::newRow("UTF-16 with an odd number of bytes")
        << utf16(QString::fromUtf8(kHeader + "слово\n текст"), true, true) + "A"
        << "6: the UTF-16 text has an odd number of bytes";
    // Made with utf16() above because it writes the lone surrogate as it stands, where a regular
    // encoder would replace it.
    QTest::newRow("UTF-16 with a lone surrogate")
        << utf16(QString::fromUtf8(kHeader + "слово\n текст ") + QChar(0xD800) + QStringLiteral(" ещё\n"),
                 true, true)
        << "6: invalid UTF-16: a lone surrogate U+d800";
}

void TestImportReaders::malformedDsl() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QString path;
    const QStringList entries = readDsl(file, &path, strictly());
    QVERIFY(!entries.isEmpty());
    // Entries read before the fault may come first, so the error is taken from the end. The path
    // is the one readDsl wrote to, followed by line and reason.
    QVERIFY2(entries.last().startsWith(QStringLiteral("error: ") + path + u':' + message),
             qPrintable(entries.last()));
}

void TestImportReaders::dslEncodings_data() {
    QTest::addColumn<QByteArray>("file");
    // One text for all the encodings, with a margin, a zone, an example and a tilde, so a wrongly
    // decoded character or a stray CR would show in the result.
    const QString text = QString::fromUtf8(
        kHeader + "вода\n [m1]об[/m]\n\nёлка\n [trn]арчаи солинавӣ[/trn]\n [ex]~ у нас[/ex]\n");
    const QString crlf = QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8();
    QTest::newRow("UTF-8 with CR LF") << crlf.toUtf8();
    QTest::newRow("UTF-16LE with BOM") << utf16(text, true, true);
    // Without a mark the byte order has to be told from the text itself. The ASCII header gives it
    // away: '#' is 23 00 in little-endian and 00 23 in big-endian order.
    QTest::newRow("UTF-16LE without BOM") << utf16(text, true, false);
    QTest::newRow("UTF-16LE with BOM and CR LF") << utf16(crlf, true, true);
    QTest::newRow("UTF-16BE with BOM") << utf16(text, false, true);
    QTest::newRow("UTF-16BE without BOM") << utf16(text, false, false);
    // Windows-1251 has no "ӣ", so the Tajik words give way to a Russian one that the code page can
    // hold. dslEncodings() makes the same exchange in its expected text.
    const QString cyrillic = QString(text).replace(QStringLiteral("арчаи солинавӣ"), QStringLiteral("ель"));
    QStringEncoder cp1251("windows-1251");
    // Which code pages are at hand depends on how Qt was built. An invalid encoder stops the table
    // here instead of adding a row with useless bytes.
    QVERIFY(cp1251.isValid());
    // The code page line comes first and is plain ASCII, so its bytes read the same before the
    // encoding is known. The encoder works lazily, and the conversion to QByteArray is what runs
    // it.
    QTest::newRow("windows-1251 named by #SOURCE_CODE_PAGE")
        << QByteArray(cp1251.encode(QStringLiteral("#SOURCE_CODE_PAGE\t\"Cyrillic\"\n") + cyrillic));
}

void TestImportReaders::dslEncodings() {
    QFETCH(QByteArray, file);
    const QString tajik = QStringLiteral("арчаи солинавӣ");
    // The [m1] margin and the [ex] line each give a leading tab, and the tilde of the example
    // becomes the headword "ёлка". %1 holds the place of the words that differ by encoding.
    QStringList expected{QStringLiteral("вода|\tоб"), QStringLiteral("ёлка|%1\n\tёлка у нас")};
    // The row's name decides which words are expected, so renaming the windows-1251 row means
    // changing this test too.
    const bool cyrillicOnly = QString::fromLatin1(QTest::currentDataTag()).startsWith(u"windows-1251");
    expected[1] = expected[1].arg(cyrillicOnly ? QStringLiteral("ель") : tajik);
    QCOMPARE(readDsl(file), expected);
}

void TestImportReaders::dslEntriesArriveBeforeALaterError() {
    Files files;
    const QString path =
        files.write(QStringLiteral("late.dsl"), kHeader + "первое\n текст\n\nвторое\n [b]без конца\n");
    // Strict reading is needed for the unclosed [b] to throw. With default options it would be
    // mended and the second card would arrive as well.
    store::DslSource source(path, strictly());
    source.open();
    store::SourceEntry entry;
    QVERIFY(source.next(entry)); // the first card is handed over before the second is even looked at
    QCOMPARE(entry.headword, QByteArray("первое"));
    // An entry carries the line of its headword, the first line after the four of the header.
    QCOMPARE(entry.line, 5);
    QVERIFY_THROWS_EXCEPTION(store::SourceError, source.next(entry));
    // The header's values can still be read after the error, since they were taken in before the
    // first card.
    QCOMPARE(source.dictionaryName(), QStringLiteral("Test"));
    QCOMPARE(source.indexLanguage(), QStringLiteral("Tajik"));
    QCOMPARE(source.contentsLanguage(), QStringLiteral("Russian"));
}

// The comment line also leaves no empty line in the article, which reads "раз\nещё". The expected
// list stands in parentheses because the macro would otherwise split it at its comma.
void TestImportReaders::dslCardsWithoutBlankLinesBetween() {
    // A headword line after body lines starts the next card; comment-only lines end nothing.
    QCOMPARE(readDsl(kHeader + "один\n раз\n  {{ заметка }}\n ещё\nдва\n\t два раза\n"),
             (QStringList{"один|раз\nещё", "два|два раза"}));
}

void TestImportReaders::tabfile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("entries"); // the last may be "error: <path>:<message>"
    // The first "\t" is a real TAB and separates the fields. The doubled backslashes are escapes
    // written out in the file, which the reader turns into a line feed, a tab and a single
    // backslash.
    QTest::newRow("escapes undone") << QByteArray("a\tх\\nу\\tz\\\\w\n") << QStringList{"a|х\nу\tz\\w"};
    // Tabfiles do not have the "\r" escape, unlike the TSV format, where articleUnescaping_data
    // expects a carriage return.
    QTest::newRow("backslash-r stays as written") << QByteArray("a\tx\\ry\n") << QStringList{"a|x\\ry"};
    QTest::newRow("other backslashes stay") << QByteArray("a\tC:\\dir\\\n") << QStringList{"a|C:\\dir\\"};
    // Only the first TAB separates, and later ones belong to the definition.
    QTest::newRow("split at the first TAB") << QByteArray("a\tb\tc\n") << QStringList{"a|b\tc"};
    // The literal is split after the mark because a hex escape takes in all the hex digits that
    // follow, and the "a" would be read as part of "\xBF".
    QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF"
                                                 "a\tb\r\nc\td\r\n")
                                   << QStringList{"a|b", "c|d"};
    QTest::newRow("blank lines skipped") << QByteArray("a\tb\n\n\nc\td\n") << QStringList{"a|b", "c|d"};
    QTest::newRow("repeated headwords stay separate")
        << QByteArray("bank\tберег\nbank\tбанк\n") << QStringList{"bank|берег", "bank|банк"};
    QTest::newRow("last line without a line end") << QByteArray("a\tb") << QStringList{"a|b"};
    // An empty definition is an entry in its own right, whereas an empty headword, a few rows
    // below, is an error.
    QTest::newRow("empty definition") << QByteArray("a\t\n") << QStringList{"a|"};
    QTest::newRow("line without a TAB")
        << QByteArray("a\tb\nno tab here\n")
        << QStringList{"a|b", "error: <path>:2: no TAB between headword and definition"};
    QTest::newRow("empty headword") << QByteArray("\tdef\n")
                                    << QStringList{"error: <path>:1: empty headword"};
    QTest::newRow("not UTF-8") << QByteArray("\xEA\xED\tx\n")
                               << QStringList{"error: <path>:1: headword is not valid UTF-8"};
    // The length is passed because a QByteArray made from the pointer alone would end at the zero
    // byte.
    QTest::newRow("zero byte") << QByteArray("a\tb\0c\n", 7)
                               << QStringList{"error: <path>:1: zero byte in the line"};
}

void TestImportReaders::tabfile() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, entries);
    Files files;
    const QString path = files.write(QStringLiteral("dict.txt"), file);
    store::TabfileSource source(path, {});
    QStringList got = readAll(source);
    // Taking the error off both lists leaves the entries before it for the exact comparison at the
    // end. An error that the row does not expect stays in the list and fails there.
    if (!entries.isEmpty() && entries.last().startsWith(u"error: ")) {
        QVERIFY(!got.isEmpty());
        // The scratch file's path is known only at run time, so the rows write "<path>" and it is
        // filled in here.
        const QString expected = entries.takeLast().replace(QStringLiteral("<path>"), path);
        QVERIFY2(got.takeLast().startsWith(expected), qPrintable(expected));
    }
    QCOMPARE(got, entries);
}

void TestImportReaders::articleEscapesRoundTrip_data() {
    QTest::addColumn<QByteArray>("article");
    QTest::newRow("backslashes") << QByteArray("\\ \\\\ \\\\\\ end\\");
    // Here the article itself has a backslash followed by a letter. The backslash must be escaped
    // on the way out, or reading back would make a line feed or tab of the pair.
    QTest::newRow("written escapes stay text") << QByteArray("\\n \\t \\r \\\\n");
    QTest::newRow("line breaks and tabs") << QByteArray("a\nb\tc\n\n\td");
    // The file line ends in CR LF, so a raw CR at the end of the article would merge with the line
    // end and be lost.
    QTest::newRow("carriage return at the end") << QByteArray("a\r");
    QTest::newRow("CR LF inside") << QByteArray("a\r\nb\r\n");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\xEA\xED\xE8\xE3\xE0 \xFF\xFE");
    // Bytes 1 to 255 in order, so no byte value can be changed or dropped unnoticed.
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += char(b);
    QTest::newRow("every byte but zero") << everyByte;
}

void TestImportReaders::articleEscapesRoundTrip() {
    QFETCH(QByteArray, article);
    const QByteArray escaped = store::escapeArticle(article);
    // These three would break a TSV line into the wrong lines or fields, so the escaped form must
    // be free of them.
    QVERIFY(!escaped.contains('\n') && !escaped.contains('\r') && !escaped.contains('\t'));
    QCOMPARE(store::unescapeArticle(escaped), article);
    // And through the TSV reader itself, as a line of a file.
    Files files;
    // Ends with CR LF on purpose: the reader has to strip that CR while keeping one that came from
    // an escape.
    const QString path = files.write(QStringLiteral("a.tsv"), "слово\t" + escaped + "\r\n");
    store::TsvSource source(path, {true});
    source.open();
    store::SourceEntry entry;
    QVERIFY(source.next(entry));
    QCOMPARE(entry.article, article);
}

void TestImportReaders::articleUnescaping_data() {
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<QByteArray>("article");
    QTest::newRow("line feed") << QByteArray("a\\nb") << QByteArray("a\nb");
    QTest::newRow("tab") << QByteArray("a\\tb") << QByteArray("a\tb");
    QTest::newRow("carriage return") << QByteArray("a\\r") << QByteArray("a\r");
    // The pair of backslashes is consumed first and gives one, so the "n" after it is an ordinary
    // letter. Undoing "\n" before the pairs would wrongly make a line feed.
    QTest::newRow("backslash") << QByteArray("a\\\\nb") << QByteArray("a\\nb");
    // A backslash before a letter with no meaning is kept together with the letter, so Windows
    // paths survive.
    QTest::newRow("unknown escape kept") << QByteArray("C:\\dir\\x") << QByteArray("C:\\dir\\x");
    // A last backslash has nothing after it to form an escape with, and it is kept without reading
    // past the end.
    QTest::newRow("backslash at the end kept") << QByteArray("a\\") << QByteArray("a\\");
}

void TestImportReaders::articleUnescaping() {
    QFETCH(QByteArray, escaped);
    QFETCH(QByteArray, article);
    QCOMPARE(store::unescapeArticle(escaped), article);
}

namespace {

// A stream that never ends: its pattern again and again, after an optional beginning. Counts what it gave,
// which bounds what a reader can have held.
class EndlessSource : public store::ByteSource {
public:
    EndlessSource(QByteArray start, QByteArray pattern)
        : m_start(std::move(start)), m_pattern(std::move(pattern)) {}
    // Fills the whole buffer on each call and never gives a short count or zero, so a reader
    // cannot see an end of input and has to stop by its own limits.
    qsizetype read(char *into, qsizetype capacity) override {
        // m_given runs on across calls, so the pattern continues where it left off. With a start
        // of 4 bytes and a pattern of 2, byte 7 is pattern index (7 - 4) % 2 = 1. The pattern must
        // not be empty, as its size is the divisor.
        for (qsizetype i = 0; i < capacity; ++i, ++m_given)
            into[i] = m_given < m_start.size() ? m_start.at(m_given)
                                               : m_pattern.at((m_given - m_start.size()) % m_pattern.size());
        return capacity;
    }
    // There is no size to tell for a stream without an end, and -1 says so.
    qint64 size() const override { return -1; }
    const QString &name() const override { return m_name; }
    qint64 given() const { return m_given; }

private:
    QByteArray m_start;
    QByteArray m_pattern;
    qint64 m_given = 0;
    // Stands where a file path would in error messages, hence "endless:2: ..." in the rows below.
    QString m_name = QStringLiteral("endless");
};

// Takes over the byte source and gives it to the reader of that format with default options. A
// name other than "tsv" or "tabfile" falls through to DSL, so a misspelt format in a row would be
// read as DSL.
std::unique_ptr<store::EntrySource> readerOf(const QString &format,
                                             std::unique_ptr<store::ByteSource> source) {
    if (format == u"tsv")
        return std::make_unique<store::TsvSource>(std::move(source), store::TsvSource::Options{});
    if (format == u"tabfile")
        return std::make_unique<store::TabfileSource>(std::move(source), store::TabfileSource::Options{});
    return std::make_unique<store::DslSource>(std::move(source), store::DslSource::Options{});
}

} // namespace

// The three rows hold the same two entries in the form of each format, so one expected list serves
// them all. The line break inside the second article is an escape in the first two and a second
// body line in DSL.
void TestImportReaders::everyReaderTakesAStream_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("tsv") << "tsv" << QByteArray("китоб\tкнига\nоб\tвода\\nжидкость\n");
    QTest::newRow("tabfile") << "tabfile" << QByteArray("китоб\tкнига\nоб\tвода\\nжидкость\n");
    QTest::newRow("dsl") << "dsl" << kHeader + "китоб\n\tкнига\n\nоб\n\tвода\n\tжидкость\n";
}

void TestImportReaders::everyReaderTakesAStream() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    Files files;
    const QString path = files.write(QStringLiteral("source"), bytes);
    // The same bytes go in twice, once from a file and once from memory, to show that a reader
    // depends on nothing but the ByteSource interface.
    auto fromFile = readerOf(format, store::openByteSource(path));
    auto fromMemory = readerOf(format, store::memoryByteSource(bytes, QStringLiteral("memory")));
    const QStringList expected{"китоб|книга", "об|вода\nжидкость"};
    QCOMPARE(readAll(*fromFile), expected);
    QCOMPARE(readAll(*fromMemory), expected);
    // Compared after readAll has run to the end, since bytesRead() reaches the full size only once
    // the source is used up.
    QCOMPARE(fromMemory->totalBytes(), bytes.size());
    QCOMPARE(fromMemory->bytesRead(), bytes.size());
}

void TestImportReaders::endlessStreamsStopEarly_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("bound"); // bytes the reader may have taken before it stops
    // The bounds for lines without an end are twice this limit plus a few mebibytes. With the 64
    // MiB that the messages name, 2 * line + (2 << 20) is 130 MiB.
    const qint64 line = store::kMaxLineBytes;
    for (const char *format : {"tsv", "tabfile"}) {
        QTest::addRow("%s: no line end", format)
            << format << QByteArray("a\tb\n") << QByteArray("слово ")
            << "endless:2: the line is longer than 64 MiB" << 2 * line + (2 << 20);
        QTest::addRow("%s: old Mac line ends", format)
            << format << QByteArray() << QByteArray("a\tb\r") << "endless:1: a carriage return (CR)"
            << 2 * line + (2 << 20);
        // Zeros must be noticed as they arrive, within 2 MiB, and not when the line limit is
        // reached. The cast to qint64 is needed because Qt Test checks a value's type against its
        // column.
        QTest::addRow("%s: zeros", format) << format << QByteArray("a\tb\nc\td\n") << QByteArray(1, '\0')
                                           << "endless:3: zero byte" << qint64(2 << 20);
    }
    QTest::newRow("dsl: no line end") << "dsl" << kHeader << QByteArray("слово ")
                                      << "endless:5: the line is longer than 64 MiB" << 2 * line + (4 << 20);
    QTest::newRow("dsl: zeros after UTF-8 text")
        << "dsl" << kHeader << QByteArray(1, '\0') << "endless:5: zero byte" << qint64(4 << 20);
    // Two zero bytes make one UTF-16 zero character, so the message speaks of a character where
    // the UTF-8 row speaks of a byte.
    QTest::newRow("dsl: UTF-16 zero characters")
        << "dsl" << utf16(QString::fromUtf8(kHeader), true, true) << QByteArray(2, '\0')
        << "endless:5: zero character" << qint64(4 << 20);
    // The start carries the byte order mark and the pattern does not, otherwise U+FEFF would come
    // back with each repetition.
    QTest::newRow("dsl: UTF-16 without a line end")
        << "dsl" << utf16(QString::fromUtf8(kHeader), true, true)
        << utf16(QStringLiteral("слово "), true, false) << "endless:5: the line is longer than 64 MiB"
        << 2 * line + (4 << 20);
}

void TestImportReaders::endlessStreamsStopEarly() {
    QFETCH(QString, format);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, pattern);
    QFETCH(QString, error);
    QFETCH(qint64, bound);
    auto owned = std::make_unique<EndlessSource>(start, pattern);
    // Ownership moves to the reader on the next line, so this plain pointer is kept to ask for the
    // count afterwards. It must not be used once the reader is gone.
    EndlessSource *source = owned.get();
    auto reader = readerOf(format, std::move(owned));
    // That this call returns at all is part of the test, since a reader without a limit would go
    // on reading forever.
    const QStringList entries = readAll(*reader);
    QVERIFY2(entries.last().startsWith(QStringLiteral("error: ") + error), qPrintable(entries.join(u'\n')));
    // The count is of bytes given out, so it also covers what was read ahead into buffers and not
    // yet parsed.
    QVERIFY2(source->given() <= bound, qPrintable(QString::number(source->given())));
}

// The guiless main sets up a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestImportReaders)
#include "test_import_readers.moc"
