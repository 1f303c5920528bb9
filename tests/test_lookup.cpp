// The lookup window driven as a user drives it: typing, list picks, focus rules, translation into cards and
// the direction switch, against a small store made by our builder.
#include "store/datamodule/locate.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/card/articleviewer.h"
#include "ui/card/cardform.h"
#include "ui/common/windoworder.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordgrid.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

namespace {
// Headwords of the Tajik-to-Russian direction, the one the window starts in. Several rows exist
// for one test each: "кор", "корд" and "корхона" share a beginning, "ҷавоб" holds a backslash and
// an n (not a line break) between its two meanings, and "Душанбе" is stored with a capital.
// Changing a row can shift the neighbours that the arrow, wheel and suggestion tests count on.
const Entries kRu = {{"китоб", "книга"},
                     {"китобхона", "библиотека"},
                     {"кор", "дело"},
                     {"корд", "нож"},
                     {"корхона", "завод"},
                     {"об", "вода"},
                     {"ҷавоб", "ответ\\nотклик"},
                     {"Душанбе", "город"}};
// The opposite direction. Its headwords differ from those of kRu, so a test can tell from one word
// which table is showing.
const Entries kTj = {{"вода", "об"}, {"дом", "хона"}, {"книга", "китоб"}};

// Reads the headword through srWd and not from a fixed table, so after a direction switch it
// answers for the table now in use. A null headword comes back as "<null>", which keeps it apart
// from an empty one.
QString current(AppFixture &app) {
    return app.dm().srWd->dataset()->fieldByName("text")->asText().value_or("<null>");
}
// Gives -1 when the list has no current row, since that is the row of an invalid index.
int gridRow(AppFixture &app) {
    return app.window().TntDBGrid1->currentIndex().row();
}
// Each block of the document is one line here, so an empty last block shows as a trailing line
// break.
QString cardText(TCardFrm *card) {
    return card->document()->toPlainText();
}

// The row showing the headword, found in the list as the user sees it.
int rowOf(WordGrid *grid, const QString &headword) {
    // The search starts at row 0 and stops at the first exact hit. An exact match is needed
    // because "кор" is also the beginning of "корд" and "корхона".
    const QModelIndexList found =
        grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, headword, 1, Qt::MatchExactly);
    return found.isEmpty() ? -1 : found.first().row();
}

// Takes a row that exists; a -1 from rowOf has no rectangle to click. Scrolling comes first
// because a row out of view lies outside the viewport, and the click at its centre would miss it.
void clickRow(WordGrid *grid, int row) {
    grid->scrollTo(grid->model()->index(row, 0));
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}
} // namespace

// Qt Test runs the private slots in turn and feeds each test from the slot of the same name ending
// in _data. Every test builds its own AppFixture, so no window, card or position in the list
// carries over from one to the next.
class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void startUp();
    void typingFollowsTheList_data();
    void typingFollowsTheList();
    void noMatchKeepsListAndRefusesTranslation();
    void translateMessage_data();
    void translateMessage();
    void firstLetterInListOnlyMovesFocus();
    void arrowInListThenLetterReplacesText();
    void clickPickThenTyping();
    void clickingTheShownWordChangesNothing();
    void wheelUpPicksTheRowBeforeTheStep();
    void translateReusesTheCard();
    void anotherWindowBetweenMakesANewCard();
    void closedCardIsReused();
    void keyInCardReturnsToSearchBox();
    void nullHeadwordAndArticle();
    void directionSwitch_data();
    void directionSwitch();
    void switchKeepsSearchState();
    void matchNearTheEndFillsFromAbove();
    void undoStillWorksAfterManyEdits();
    void foldedTypingOpensTheArticle();
    void misspellingShowsSuggestions_data();
    void misspellingShowsSuggestions();
};

void TestLookup::startUp() {
    AppFixture app(kRu, kTj);
    QVERIFY(app.started());
    QCOMPARE(app.program().Setup().DbfPath, app.store().dbfPath()); // the directory start-up connected to
    app.showAndActivate();
    QCOMPARE(app.window().windowTitle(), QStringLiteral("Словарь"));
    QCOMPARE(app.window().TntDBGrid1->model()->rowCount(), kRu.size());
    QVERIFY(app.window().TntDBGrid1->hasFocus());
    // Index 1 is Tajik-to-Russian, which is why the row count above is that of kRu.
    QCOMPARE(app.window().dxNaprPerev->currentIndex(), 1);
    QVERIFY(app.window().TEdit->text().isEmpty());
    // Nothing has been searched yet, so no match is on record. That is the state in which Enter on
    // an untouched box is refused, see the first row of translateMessage.
    QVERIFY(!app.window().LastLocateFound && !app.window().SkipNextSearch);
    QVERIFY(app.messages.isEmpty());
}

void TestLookup::typingFollowsTheList_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Two headwords begin with "кит"; the search must stop at the first in list order, "китоб",
    // and not at "китобхона".
    QTest::newRow("prefix") << "кит"
                            << "китоб";
    QTest::newRow("whole word before its extensions") << "китоб"
                                                      << "китоб";
    QTest::newRow("tajik letter") << "ҷа"
                                  << "ҷавоб";
    // No headword begins with a capital "К", so "Корх" can match only if letter case is
    // disregarded. The fourth letter also matters: "Кор" alone would stop at "кор".
    QTest::newRow("capitalised word stored small: lower-case retry") << "Корх"
                                                                     << "корхона";
    QTest::newRow("capital stored capital") << "Душ"
                                            << "Душанбе";
}

void TestLookup::typingFollowsTheList() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, typed);
    QCOMPARE(current(app), expected);
    QVERIFY(app.window().LastLocateFound);
    // The dataset and the list each have a position; this checks that the highlighted row moved
    // along with the record.
    QCOMPARE(app.window().TntDBGrid1->model()->data(app.window().TntDBGrid1->currentIndex()).toString(),
             expected);
    QCOMPARE(app.window().TEdit->text(), typed); // the search never changes the box
}

void TestLookup::noMatchKeepsListAndRefusesTranslation() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    // First a match, then a letter that breaks it: "кит" puts the list on "китоб", and "китz"
    // matches nothing, so the position left by the earlier keystrokes is what must survive.
    typeText(app.window().TEdit, QStringLiteral("кит"));
    typeText(app.window().TEdit, QStringLiteral("z"));
    QVERIFY(!app.window().LastLocateFound);
    QCOMPARE(current(app), QStringLiteral("китоб")); // still highlighted
    // A row is still highlighted, yet Enter must not translate it: the refusal depends on the
    // failed search, not on whether there is a current record.
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.takeMessages(), QStringList{"Нет перевода для 'китz' c Таджикско-русский"});
    QVERIFY(app.window().cards().empty());
}

void TestLookup::translateMessage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty box at start") << ""
                                        << "Нет перевода для '' c Таджикско-русский";
    // Each quote of the text is doubled inside the quoted part. The text a'b'' has one quote after
    // a and two after b, which become two and four; the closing quote makes five in a row at the
    // end.
    QTest::newRow("quotes doubled") << "a'b''"
                                    << "Нет перевода для 'a''b''''' c Таджикско-русский";
}

void TestLookup::translateMessage() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    // The empty row skips typing altogether, so Enter meets the box as start-up left it, with no
    // search made.
    if (!text.isEmpty())
        typeText(app.window().TEdit, text);
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.takeMessages(), QStringList{message});
    // The letter between the two blanks is the Latin c.
    QVERIFY(message.contains(QStringLiteral(" c ")) && !message.contains(QStringLiteral(" с ")));
}

void TestLookup::firstLetterInListOnlyMovesFocus() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    QVERIFY(app.window().TntDBGrid1->hasFocus());
    // The letter is spent on moving the focus. Had it also reached the box, the typing below would
    // give "коб", which matches no headword.
    typeText(app.window().TntDBGrid1, QStringLiteral("к")); // a letter typed in the list
    QVERIFY(app.window().TEdit->hasFocus());
    QVERIFY(app.window().TEdit->text().isEmpty());
    typeText(app.window().TEdit, QStringLiteral("об"));
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("об"));
    QCOMPARE(current(app), QStringLiteral("об"));
}

void TestLookup::arrowInListThenLetterReplacesText() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("китоб"));
    // The row is noted before the key press, so the test checks a step of one row whatever the
    // number of "китоб" in the list.
    const int row = gridRow(app);
    app.window().TntDBGrid1->setFocus();
    QTest::keyClick(app.window().TntDBGrid1, Qt::Key_Down);
    QCOMPARE(gridRow(app), row + 1); // the list handled the key
    QCOMPARE(current(app), QStringLiteral("китобхона"));
    QVERIFY(app.window().TEdit->hasFocus());
    // The box keeps the old word, not the one the arrow moved to, but wholly selected. That
    // selection is what makes the next letter replace the text: "о" stands alone and finds "об",
    // where "китобо" would find nothing.
    QCOMPARE(app.window().TEdit->selectedText(), QStringLiteral("китоб"));
    typeText(app.window().TEdit, QStringLiteral("о"));
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("о"));
    QCOMPARE(current(app), QStringLiteral("об"));
}

void TestLookup::clickPickThenTyping() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    const int kord = rowOf(grid, QStringLiteral("корд"));
    QVERIFY(kord >= 0);
    clickRow(grid, kord);
    // The click copies the headword into the box, counts as a match found, and leaves
    // SkipNextSearch down. With the flag still up, the keystroke below could not be relied on to
    // search.
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("корд"));
    QVERIFY(app.window().LastLocateFound);
    QVERIFY(!app.window().SkipNextSearch);
    QCOMPARE(current(app), QStringLiteral("корд"));
    app.window().TEdit->setFocus();
    // The cursor goes to the end with nothing selected, so the letter is added to "корд" and does
    // not replace it.
    app.window().TEdit->end(false);
    typeText(app.window().TEdit, QStringLiteral("о"));
    QVERIFY(!app.window().LastLocateFound); // "кордо" matches nothing: the keystroke searched normally
    QCOMPARE(current(app), QStringLiteral("корд"));
}

void TestLookup::clickingTheShownWordChangesNothing() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    clickRow(grid, rowOf(grid, QStringLiteral("корд")));
    // A line edit given the text it already holds emits no change signal, so a flag waiting for
    // that signal would stay raised. The second click on the same row checks that SkipNextSearch
    // is down all the same.
    clickRow(grid, rowOf(grid, QStringLiteral("корд")));
    QVERIFY(!app.window().SkipNextSearch);
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("корд"));
    app.window().TEdit->setFocus();
    app.window().TEdit->end(false);
    // "корд" shortened to "кор" must move the list one row up. If this keystroke were skipped, the
    // list would stay on "корд".
    QTest::keyClick(app.window().TEdit, Qt::Key_Backspace);
    QCOMPARE(current(app), QStringLiteral("кор")); // searched normally
}

void TestLookup::wheelUpPicksTheRowBeforeTheStep() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    const int kord = rowOf(grid, QStringLiteral("корд"));
    QCOMPARE(rowOf(grid, QStringLiteral("кор")), kord - 1); // byte order: a word before its extensions
    clickRow(grid, kord);
    const QPoint at = grid->viewport()->rect().center();
    // A positive angle of 120 is one notch away from the user. The event goes to the viewport,
    // which is the widget that receives the wheel in a Qt scroll area.
    QWheelEvent up(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &up);
    // The box holds the word of the row left behind, while the list and the record are already one
    // row higher. So after a wheel step up the box and the highlighted row differ by one.
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("корд"));
    QCOMPARE(gridRow(app), kord - 1);
    QCOMPARE(current(app), QStringLiteral("кор"));
    QWheelEvent down(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &down);
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("корд")); // down does not touch the box
}

void TestLookup::translateReusesTheCard() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("ҷав"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    TCardFrm *card = app.window().cards().front();
    QVERIFY(card->isVisible());
    // Only "ҷав" was typed; the title comes from the record found, not from the box.
    QCOMPARE(card->windowTitle(), QStringLiteral("ҷавоб"));
    // The stored backslash and n have become a real line break between the two meanings. The final
    // line break stands for the empty last block, the rule that closes the article.
    QCOMPARE(cardText(card), QStringLiteral("ҷавоб\nответ\nотклик\n"));
    QVERIFY(app.messages.isEmpty());
    // Window activation arrives through the event loop, so it has to be waited for, not checked at
    // once.
    QTRY_VERIFY(QApplication::activeWindow() == card);
    QVERIFY(card->viewer()->hasFocus());
    // Back in the main window, a second translation replaces the article in the same card.
    app.window().focusSearchBox();
    QTRY_VERIFY(app.window().TEdit->hasFocus());
    typeText(app.window().TEdit, QStringLiteral("об"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    QCOMPARE(card->windowTitle(), QStringLiteral("об"));
    QVERIFY(cardText(card).startsWith(QStringLiteral("об\nвода")));
}

void TestLookup::anotherWindowBetweenMakesANewCard() {
    AppFixture app(kRu, kTj);
    QWidget about;
    // The window must be known to WindowOrder for its focus to count between the card and the main
    // window.
    WindowOrder::instance().registerWindow(&about);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("кор"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    about.show();
    about.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    // The order is told to WindowOrder directly, so the test does not hang on when the platform
    // delivers focus changes. The sequence becomes main window, card, this window, main window:
    // the last window before the main one is not a card, so the next translation opens a second
    // card. In translateReusesTheCard the card comes directly before the main window and is used
    // again.
    WindowOrder::instance().windowFocused(&about);
    about.hide();
    app.window().focusSearchBox();
    WindowOrder::instance().windowFocused(&app.window());
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(2));
    // Both cards must show the article: the first one keeps its content when the second is made.
    QVERIFY(cardText(app.window().cards()[0]).startsWith(QStringLiteral("кор\nдело")));
    QVERIFY(cardText(app.window().cards()[1]).startsWith(QStringLiteral("кор\nдело")));
}

void TestLookup::closedCardIsReused() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("кор"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    TCardFrm *card = app.window().cards().front();
    QTRY_VERIFY(QApplication::activeWindow() == card);
    // Closing hides the card without destroying it. It stays in the list of cards and the pointer
    // taken above remains valid, which the checks below rely on.
    card->close();
    QVERIFY(!card->isVisible());
    app.window().focusSearchBox();
    // Puts the main window directly after the closed card in the focus order, so the card is still
    // the last other window and is shown again instead of a new one being made.
    WindowOrder::instance().windowFocused(&app.window());
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    QVERIFY(card->isVisible());
}

void TestLookup::keyInCardReturnsToSearchBox() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("кор"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    TCardFrm *card = app.window().cards().front();
    QTRY_VERIFY(QApplication::activeWindow() == card);
    // The key goes to the card's viewer, the widget that has the focus in an open card. It brings
    // the search box back and is used up by that, so the box still reads "кор" and not "корz".
    QTest::keyClick(card->viewer(), Qt::Key_Z);
    QTRY_VERIFY(app.window().TEdit->hasFocus());
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("кор")); // the letter was not typed
    QVERIFY(card->isVisible());
}

void TestLookup::nullHeadwordAndArticle() {
    // Adds a row with neither headword nor article to the Tajik-to-Russian table, beside the
    // entries of kRu.
    AppFixture app(kRu, kTj, std::nullopt,
                   [](StoreFixture &fx) { fx.insertRaw("acr_wt_ru", std::nullopt, std::nullopt); });
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QString()); // nulls sort first
    clickRow(grid, 0);
    // Picking the null row counts as a match, so Enter opens a card. The match on record makes the
    // difference: at start-up, with an empty box and no match, the same key gives the message that
    // there is no translation.
    QVERIFY(app.window().LastLocateFound);
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
    QCOMPARE(app.window().cards().size(), size_t(1));
    TCardFrm *card = app.window().cards().front();
    QCOMPARE(card->windowTitle(), QString());
    QVERIFY(card->isVisible());
    QCOMPARE(card->document()->blockCount(), 3); // empty headword line, empty article line, the rule
}

void TestLookup::directionSwitch_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("firstRow");
    QTest::newRow("0 Русско-таджикский") << 0 << "вода";
    // Rows are in byte order. The capital "Д" is D0 94 in UTF-8 and the small "к" is D0 BA, so
    // "Душанбе" comes before every other headword of kRu.
    QTest::newRow("1 Таджикско-русский") << 1 << "Душанбе";
    QTest::newRow("2 Russian-to-Tajik") << 2 << "вода";
    QTest::newRow("3 Tajik-to-Russian") << 3 << "Душанбе";
}

void TestLookup::directionSwitch() {
    QFETCH(int, index);
    QFETCH(QString, firstRow);
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().dxNaprPerev->setCurrentIndex(index);
    // Called by hand because setting the index in code is not a user's choice, and a combo box
    // emits no change signal for an index it already has. The row for index 1 is that case, since
    // start-up chose it.
    app.window().dxNaprPerevChange();
    const bool russianTajik = index == 0 || index == 2;
    // Compared by address: the word list must stand on the very table of the direction. The
    // article source below must switch with it, or headwords of one direction would be paired with
    // articles of the other.
    QCOMPARE(app.dm().srWd->dataset(),
             russianTajik ? static_cast<store::Dataset *>(app.dm().TbtxtTJ) : app.dm().Tbtxt);
    QCOMPARE(app.dm().dsTxt->dataset(),
             russianTajik ? static_cast<store::Dataset *>(app.dm().tbRUtext) : app.dm().tbtjtext);
    QCOMPARE(app.window().TntDBGrid1->model()->data(app.window().TntDBGrid1->model()->index(0, 0)).toString(),
             firstRow);
}

void TestLookup::switchKeepsSearchState() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("кор"));
    // Moves the table that is not showing. "дом" is its second row, so finding it current after
    // the switch proves that the switch did not go back to the first row.
    QVERIFY(store::LocateKey(*app.dm().TbtxtTJ, "text", QStringLiteral("дом")));
    app.window().dxNaprPerev->setCurrentIndex(0);
    app.window().dxNaprPerevChange();
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("кор")); // no search repeated
    QVERIFY(app.window().LastLocateFound);
    QCOMPARE(current(app), QStringLiteral("дом")); // the other table at its own position
    // Enter translates the current record, not the text in the box: the box says "кор", and the
    // card that opens is for "дом".
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().front()->windowTitle(), QStringLiteral("дом"));
    QVERIFY(cardText(app.window().cards().front()).contains(QStringLiteral("хона")));
}

void TestLookup::matchNearTheEndFillsFromAbove() {
    Entries many;
    // The numbers all have four digits, so byte order equals number order and the row is the
    // number less 1000: "w1298" is row 298 of 0 to 299.
    for (int i = 0; i < 300; ++i)
        many.append({"w" + QByteArray::number(1000 + i), "a"});
    AppFixture app(many, kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    const int visible = grid->visibleRowCount();
    // With three visible rows a centred match and a full last page give the same top row for row
    // 298, namely 297. From four rows on they differ (297 and 296), so only then does the check
    // below tell them apart.
    QVERIFY(visible > 3);
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("w1298"));
    QCOMPARE(gridRow(app), 298);
    // The last page stays full. With 20 visible rows, centring row 298 would put row 289 on top
    // and leave blank space under row 299; the list must begin at row 280 instead.
    QCOMPARE(grid->topRow(), 300 - visible);
    app.window().TEdit->selectAll();
    typeText(app.window().TEdit, QStringLiteral("w1150"));
    QCOMPARE(gridRow(app), 150);
    // Far from both ends the match sits in the middle: with 20 visible rows there are 9 above it,
    // so the top row is 141.
    QCOMPARE(grid->topRow(), 150 - (visible - 1) / 2);
}

void TestLookup::undoStillWorksAfterManyEdits() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    SearchEdit *box = app.window().TEdit;
    box->setFocus();
    // More edits than the box keeps for undo; the recent ones still undo, and the search follows.
    for (int i = 0; i < SearchEdit::kUndoSteps * 2 + 7; ++i) {
        typeText(box, QStringLiteral("к"));
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    typeText(box, QStringLiteral("об"));
    QCOMPARE(current(app), QStringLiteral("об"));
    // Qt joins letters typed in a row into one undo step, so one undo removes the whole "об" and
    // returns to the empty box.
    box->undo(); // takes back the last run of typing
    QVERIFY(box->text().isEmpty());
    box->redo();
    QCOMPARE(box->text(), QStringLiteral("об"));
    QCOMPARE(current(app), QStringLiteral("об"));
}

void TestLookup::foldedTypingOpensTheArticle() {
    // Typed on a Russian keyboard: no ҷ, and the list still lands on the word, so Enter opens its article.
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("чавоб"));
    QVERIFY(app.window().LastLocateFound);
    // "ҷ" folds to "ч", so the typed text and the stored headword have the same folded form. The
    // box keeps what was typed, while the record and the card title carry the stored spelling.
    QCOMPARE(current(app), QStringLiteral("ҷавоб"));
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("чавоб"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QVERIFY(app.messages.isEmpty());
    QCOMPARE(app.window().cards().size(), size_t(1));
    QCOMPARE(app.window().cards().front()->windowTitle(), QStringLiteral("ҷавоб"));
}

void TestLookup::misspellingShowsSuggestions_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("informative");
    // "китоб" is one replaced letter away. "китобхона" is four letters longer than the typed text,
    // too far to be offered.
    QTest::newRow("one suggestion") << "китаб" << false << "Похожие слова: китоб";
    // "корд" needs one edit (drop "х") and "кор" two (drop "д" and "х"), while the list itself has
    // "кор" first. "корхона" shares the beginning but needs four, so it is left out.
    QTest::newRow("fewest edits first, not list order") << "кордх" << false << "Похожие слова: корд, кор";
    QTest::newRow("in English") << "китаб" << true << "Similar words: китоб";
    QTest::newRow("none: no extra line") << "зззз" << false << "";
}

void TestLookup::misspellingShowsSuggestions() {
    QFETCH(QString, typed);
    QFETCH(bool, english);
    QFETCH(QString, informative);
    // The language files are given to the fixture so that the interface can be switched to English
    // for the third row.
    AppFixture app(kRu, kTj, std::nullopt, {}, {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"});
    app.showAndActivate();
    if (english)
        app.window().dxBarButton4->trigger();
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, typed);
    QVERIFY(!app.window().LastLocateFound);
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    // The message itself stays exactly as it was; the suggestions are the box's informative text.
    QCOMPARE(app.messages,
             QStringList{"Нет перевода для '" + typed + "' c " + app.window().dxNaprPerev->currentText()});
    // One entry for each message, so the row without suggestions expects a list holding one empty
    // text, not an empty list.
    QCOMPARE(app.informativeTexts, QStringList{informative});
    QVERIFY(app.window().cards().empty());
}

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestLookup)
#include "test_lookup.moc"
