// The search-in-articles window as a user drives it: Ctrl+F from the main window, typing, the list with the
// matched line and its emphasis, Enter and a double click opening cards by the card rules, the keyboard
// alone, the direction followed, a store without an article index, accessible names, and the texts and title
// that follow the interface language.
#include "store/core/fulltext.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/card/articleviewer.h"
#include "ui/card/cardform.h"
#include "ui/fulltext/fulltextwindow.h"
#include "ui/main/searchedit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

namespace {

const Entries kRu = {
    {"китоб", "сущ.\\n1. книга\\n2. письмо\\n\\tкитоби дарсӣ — учебник"},
    {"дарсӣ", "учебный\\nкитоби дарсӣ — учебник"},
    {"ҷавоб", "ответ\\nҷавоб додан — отвечать"},
};
const Entries kTj = {{"учебник", "китоби дарсӣ"}, {"ответ", "ҷавоб"}};
const QStringList kLanguageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};

QStringList rows(const TfrmFullText *w) {
    QStringList out;
    for (int i = 0; i < w->lvResults->count(); ++i)
        out << w->lvResults->item(i)->data(TfrmFullText::kHeadwordRole).toString();
    return out;
}

// Ctrl+F in the main window, as a user asks for the window.
TfrmFullText *openWindow(AppFixture &app) {
    app.showAndActivate();
    QTest::keyClick(&app.window(), Qt::Key_F, Qt::ControlModifier);
    TfrmFullText *w = app.window().frmFullText.get();
    if (!w || !QTest::qWaitFor([w] { return w->isVisible() && w->edWords->hasFocus(); }))
        return nullptr;
    return w;
}

// Waits for the search the window last asked for to show.
bool settled(const TfrmFullText *w) {
    return QTest::qWaitFor([w] { return !w->isSearching(); }, 20000);
}

// The text of the card's viewer.
QString cardText(TCardFrm *card) {
    return card->viewer()->toPlainText();
}

} // namespace

class TestFullTextWindow : public QObject {
    Q_OBJECT
private slots:
    void ctrlFOpensAWindowBesideTheMainWindow();
    void typingListsEntriesWithTheMatchedLine();
    void enterAndDoubleClickOpenCards();
    void keyboardOnly();
    void followsTheDirection();
    void storeWithoutIndex();
    void retitledByTheLanguageSwitch_data();
    void retitledByTheLanguageSwitch();
    void countStopsAtItsLimit();
};

void TestFullTextWindow::ctrlFOpensAWindowBesideTheMainWindow() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    QCOMPARE(app.window().N6->text(), QStringLiteral("Поиск в статьях…"));
    QVERIFY(app.window().N2->actions().contains(app.window().N6));
    // Not modal: the main window takes keys and searches while the window is open.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!w->isModal());
    app.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    app.window().focusSearchBox();
    typeText(app.window().TEdit, QStringLiteral("ҷав"));
    QVERIFY(app.window().LastLocateFound);
    QVERIFY(w->isVisible());
    // Every control has a name for screen readers.
    for (QWidget *control : {static_cast<QWidget *>(w->edWords), static_cast<QWidget *>(w->lvResults),
                             static_cast<QWidget *>(w->lbStatus)})
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    QCOMPARE(w->lbWords->buddy(), w->edWords);
    // Asking again brings the same window back.
    QTest::keyClick(&app.window(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(app.window().frmFullText.get(), w);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
}

void TestFullTextWindow::typingListsEntriesWithTheMatchedLine() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("учебник"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), (QStringList{"дарсӣ", "китоб"}));
    QCOMPARE(w->lvResults->item(1)->text(), QStringLiteral("китоб — китоби дарсӣ — учебник"));
    const QString rich = w->lvResults->item(1)->data(TfrmFullText::kRichTextRole).toString();
    QVERIFY2(rich.contains(QStringLiteral(">учебник</b>")), qPrintable(rich));
    QVERIFY2(!rich.contains(QStringLiteral(">дарсӣ</b>")), qPrintable(rich));
    QCOMPARE(w->lbStatus->text(), QStringLiteral("Найдено: 2"));
    // Folded letters: typed on a Russian keyboard.
    w->edWords->clear();
    typeText(w->edWords, QStringLiteral("чавоб"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), QStringList{"ҷавоб"});
    QVERIFY(w->lvResults->item(0)->data(TfrmFullText::kRichTextRole).toString().contains(">ҷавоб</b>"));
    typeText(w->edWords, QStringLiteral(" школа"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), QStringList{});
    QCOMPARE(w->lbStatus->text(), QStringLiteral("Ничего не найдено"));
    // Signs of a search syntax are no more than word breaks.
    w->edWords->setText(QStringLiteral("учебник\" OR (письмо*"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), QStringList{});
    w->edWords->setText(QStringLiteral("\"учебник\" -письмо*"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), QStringList{"китоб"});
}

void TestFullTextWindow::enterAndDoubleClickOpenCards() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("учебник"));
    QVERIFY(settled(w));
    QTest::keyClick(w->edWords, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    TCardFrm *card = app.window().cards().back();
    QVERIFY(QTest::qWaitForWindowActive(card)); // the card takes the focus, as the card rules say
    QCOMPARE(card->windowTitle(), QStringLiteral("дарсӣ"));
    QVERIFY2(cardText(card).contains(QStringLiteral("учебный")), qPrintable(cardText(card)));
    // Back in the results window the card had the focus before it: the same card shows the next entry.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->lvResults->setFocus();
    QTest::keyClick(w->lvResults, Qt::Key_Down);
    QTest::keyClick(w->lvResults, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    QCOMPARE(card->windowTitle(), QStringLiteral("китоб"));
    QVERIFY2(cardText(card).contains(QStringLiteral("письмо")), qPrintable(cardText(card)));
    QVERIFY(QTest::qWaitForWindowActive(card));
    // A double click on a row opens it too.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QRect first = w->lvResults->visualItemRect(w->lvResults->item(0));
    QTest::mouseClick(w->lvResults->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(w->lvResults->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_COMPARE(card->windowTitle(), QStringLiteral("дарсӣ"));
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
}

void TestFullTextWindow::keyboardOnly() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("учеб"));
    QVERIFY(settled(w));
    QCOMPARE(w->lvResults->count(), 2);
    // Down from the field into the list, down a row, up twice back into the field.
    QTest::keyClick(w->edWords, Qt::Key_Down);
    QVERIFY(w->lvResults->hasFocus());
    QCOMPARE(w->lvResults->currentRow(), 0);
    QTest::keyClick(w->lvResults, Qt::Key_Down);
    QCOMPARE(w->lvResults->currentRow(), 1);
    QTest::keyClick(w->lvResults, Qt::Key_Up);
    QCOMPARE(w->lvResults->currentRow(), 0);
    QTest::keyClick(w->lvResults, Qt::Key_Up);
    QVERIFY(w->edWords->hasFocus());
    // Tab reaches the list as well; Escape closes the window.
    QTest::keyClick(w->edWords, Qt::Key_Tab);
    QVERIFY(w->lvResults->hasFocus());
    QTest::keyClick(w->lvResults, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    // Ctrl+F again from the main window: the field has the focus with its text selected, ready to be typed
    // over.
    app.showAndActivate();
    QTest::keyClick(&app.window(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(w->isVisible() && w->edWords->hasFocus());
    QCOMPARE(w->edWords->selectedText(), QStringLiteral("учеб"));
}

void TestFullTextWindow::followsTheDirection() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("дарси"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), (QStringList{"дарсӣ", "китоб"}));
    app.window().dxNaprPerev->setCurrentIndex(0); // Russian-Tajik
    QVERIFY(settled(w));
    QCOMPARE(rows(w), QStringList{"учебник"});
    QTest::keyClick(w->edWords, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    QCOMPARE(app.window().cards().back()->windowTitle(), QStringLiteral("учебник"));
    QVERIFY(cardText(app.window().cards().back()).contains(QStringLiteral("китоби дарсӣ")));
}

void TestFullTextWindow::storeWithoutIndex() {
    AppFixture app(
        kRu, kTj, 1,
        [](StoreFixture &fx) {
            fx.exec(QByteArray("DROP TABLE ") + store::fulltext::indexTable(store::DictTable::TajikRussian));
        },
        kLanguageFiles);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("учебник"));
    QVERIFY(settled(w));
    QCOMPARE(w->lvResults->count(), 0);
    QVERIFY2(w->lbStatus->text().contains(QStringLiteral("нет указателя статей")),
             qPrintable(w->lbStatus->text()));
    // The other direction still has its index.
    app.window().dxNaprPerev->setCurrentIndex(0);
    QVERIFY(settled(w));
    w->edWords->setText(QStringLiteral("дарси"));
    QVERIFY(settled(w));
    QCOMPARE(rows(w), QStringList{"учебник"});
}

void TestFullTextWindow::retitledByTheLanguageSwitch_data() {
    QTest::addColumn<int>("savedLanguage");
    QTest::addColumn<QStringList>("switchesBefore"); // before the window is first opened
    QTest::addColumn<QStringList>("switchesAfter");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("accessibleName");
    const QString ru = QStringLiteral("Поиск в статьях"), en = QStringLiteral("Search in articles");
    QTest::newRow("Russian") << 1 << QStringList{} << QStringList{} << ru << ru + "…"
                             << "Найдено: 2"
                             << "Слова для поиска в статьях";
    QTest::newRow("English, created after the switch")
        << 1 << QStringList{"en"} << QStringList{} << en << en + "…"
        << "Found: 2"
        << "Words to search for in the articles";
    QTest::newRow("English, switched while open") << 1 << QStringList{} << QStringList{"en"} << en << en + "…"
                                                  << "Found: 2"
                                                  << "Words to search for in the articles";
    QTest::newRow("Russian again") << 0 << QStringList{} << QStringList{"ru"} << ru << ru + "…"
                                   << "Найдено: 2"
                                   << "Слова для поиска в статьях";
}

void TestFullTextWindow::retitledByTheLanguageSwitch() {
    QFETCH(int, savedLanguage);
    QFETCH(QStringList, switchesBefore);
    QFETCH(QStringList, switchesAfter);
    QFETCH(QString, caption);
    QFETCH(QString, menuItem);
    QFETCH(QString, status);
    QFETCH(QString, accessibleName);
    AppFixture app(kRu, kTj, savedLanguage, {}, kLanguageFiles);
    QVERIFY(app.started());
    auto switchTo = [&](const QStringList &switches) {
        for (const QString &language : switches)
            (language == "en" ? app.window().dxBarButton4 : app.window().dxBarButton3)->trigger();
    };
    switchTo(switchesBefore);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("учебник"));
    QVERIFY(settled(w));
    switchTo(switchesAfter);
    QCOMPARE(w->windowTitle(), caption);
    QVERIFY(w->windowHandle());
    QCOMPARE(w->windowHandle()->title(), caption);
    QCOMPARE(app.window().N6->text(), menuItem);
    QCOMPARE(w->lbStatus->text(), status);
    QCOMPARE(w->edWords->accessibleName(), accessibleName);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
}

void TestFullTextWindow::countStopsAtItsLimit() {
    // More entries hold the word than the search counts: the status says "more than", and the list holds
    // the best of them, the shortest article first.
    Entries many;
    for (int i = 1; i <= 1200; ++i)
        many.append({"слово" + QByteArray::number(i), "вода" + QByteArray(" и").repeated(1 + i % 5)});
    many.append(qMakePair(QByteArray("короткое"), QByteArray("вода")));
    for (int i = 1; i <= 3; ++i)
        many.append(qMakePair("река" + QByteArray::number(i), QByteArray("река вода")));
    AppFixture app(many, kTj, 1, {}, kLanguageFiles);
    TfrmFullText *w = openWindow(app);
    QVERIFY(w);
    typeText(w->edWords, QStringLiteral("вода"));
    QVERIFY(settled(w));
    QCOMPARE(w->lbStatus->text(), QStringLiteral("Найдено: более 1000"));
    QCOMPARE(w->lvResults->count(), TfrmFullText::kMaxResults);
    QCOMPARE(rows(w).mid(0, 3), (QStringList{"короткое", "слово5", "слово10"}));
    app.window().dxBarButton4->trigger();
    QCOMPARE(w->lbStatus->text(), QStringLiteral("Found: more than 1000"));
    // A search that counts them all says how many, and no more than that.
    w->edWords->setText(QStringLiteral("река"));
    QVERIFY(settled(w));
    QCOMPARE(w->lbStatus->text(), QStringLiteral("Found: 3"));
    QCOMPARE(rows(w), (QStringList{"река1", "река2", "река3"}));
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
}

QTEST_MAIN(TestFullTextWindow)
#include "test_fulltext_window.moc"
