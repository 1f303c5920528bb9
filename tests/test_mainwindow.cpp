// The main window's make-up in the running program: names the language files rely on, the layout handlers,
// the keyboard window's start state and placement, tab order and the web-search button.
#include "lang/languagemanager.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/common/urlopener.h"
#include "ui/main/navpanelbutton.h"
#include "ui/main/searchedit.h"
#include "ui/main/tajikkeyboard.h"
#include "ui/main/wordgrid.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>

namespace {
// Drives the real main window through its widgets and compares what they then show, where they
// stand and which URL they open. Every test builds its own AppFixture from the two small word
// lists, so no window state passes from one test to the next. Tests that depend on geometry,
// activation or focus call showAndActivate() first, and wait with the QTRY macros where the
// windowing system may deliver a change late. The web-search test catches the URL through an
// interceptor, so no browser is opened.
const Entries kRu = {{"китоб", "книга"}, {"об", "вода"}};
const QStringList kLanguageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};

// The texts the language files set on the main window and its keyboard, read off the widgets.
QStringList windowTexts(Tfrmmain &w) {
    // The lists are compared whole, by position, so a text that moves from one widget to another
    // counts as a difference too.
    QStringList texts = {w.windowTitle(),        w.N2->title(),
                         w.N4->text(),           w.dxBarSubItem1->title(),
                         w.N3->title(),          w.N5->text(),
                         w.dxBTJKb->toolTip(),   w.dxBarLargeButton1->toolTip(),
                         w.dxFDP->windowTitle(), w.dxNaprPerev->currentText(),
                         w.tntspr->text()};
    // The current text covers only the selected direction; going through the items also catches a
    // translation missing from the others.
    for (int i = 0; i < w.dxNaprPerev->count(); ++i)
        texts << w.dxNaprPerev->itemText(i);
    return texts;
}
const Entries kTj = {{"вода", "об"}};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void componentNames();
    void designTexts();
    void panelResizeWidths_data();
    void panelResizeWidths();
    void keyboardStartsShownAndFollowsToggle();
    void keyboardPlacement();
    void keyboardLetterReachesSearch();
    void webSearchButton_data();
    void webSearchButton();
};

void TestMainWindow::componentNames() {
    AppFixture app(kRu, kTj);
    const QStringList names = {"N2",
                               "N4",
                               "dxBarSubItem1",
                               "dxBarButton3",
                               "dxBarButton4",
                               "N3",
                               "N5",
                               "dxBarLargeButton1",
                               "dxBarLargeButton2",
                               "dxBTJKb",
                               "dxNaprPerev",
                               "dxbrManager1Bar",
                               "dxBarManager1Bar1",
                               "dxBarManager1Bar2",
                               "Panel2",
                               "TEdit",
                               "tntspr",
                               "TntDBGrid1",
                               "dxFDP",
                               "dxDP",
                               "acTrans",
                               "dxBarManager1",
                               "CnLangManager1",
                               "JvNavPanelButton1",
                               "JvNavPanelButton21"};
    // findChild searches the whole object tree by objectName and accepts any QObject, so actions
    // and managers are found as well as widgets, and renaming an object fails here with its name.
    for (const QString &name : names)
        QVERIFY2(app.window().findChild<QObject *>(name), qPrintable(name));
    // The class name comes from the meta-object, so it would change with the C++ class or with a
    // namespace put around it.
    QCOMPARE(QString::fromLatin1(app.window().metaObject()->className()), QStringLiteral("Tfrmmain"));
    QCOMPARE(app.window().findChildren<NavPanelButton *>().size(), 11);
}

void TestMainWindow::designTexts() {
    // The window is created with the texts of the Russian language file: loading that file changes none of
    // them, while loading the English one changes them (so the texts compared are ones the files set).
    AppFixture app(kRu, kTj, 9, {}, kLanguageFiles); // a saved language outside 0 and 1: nothing loaded
    Tfrmmain &w = app.window();
    // This must be taken before any language is set, since it stands for the texts the window was
    // created with.
    const QStringList created = windowTexts(w);
    w.CnLangManager1->setCurrentLanguageIndex(LanguageManager::kEnglish);
    const QStringList english = windowTexts(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Dictionary"));
    w.CnLangManager1->setCurrentLanguageIndex(LanguageManager::kRussian);
    QCOMPARE(windowTexts(w), created);
    // Without this the test would also pass if setting a language changed nothing at all.
    QVERIFY(english != created);
    // What no language file touches.
    QCOMPARE(w.dxNaprPerev->currentIndex(), 1);
    QVERIFY(!w.tntspr->isVisible());
    QVERIFY(w.dxBTJKb->isCheckable());
    QCOMPARE(w.acTrans->text(), QString()); // the action has no caption of its own
}

void TestMainWindow::panelResizeWidths_data() {
    QTest::addColumn<int>("extra");
    QTest::newRow("as created") << 0;
    QTest::newRow("widened by 100") << 100;
    QTest::newRow("narrowed by 40") << -40;
}

void TestMainWindow::panelResizeWidths() {
    QFETCH(int, extra);
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    Tfrmmain &w = app.window();
    // Both widths are read before the resize, so the differences below measure the effect of this
    // resize alone.
    const int editBefore = w.TEdit->width();
    const int columnBefore = w.TntDBGrid1->columnWidth(0);
    w.resize(w.width() + extra, w.height());
    // The layout follows the resize through events, so the widths below are compared only once the
    // panel fills the central widget again.
    QTRY_COMPARE(w.Panel2->width(), w.centralWidget()->width());
    QCOMPARE(w.TEdit->width(), w.Panel2->width() - 1);
    // The column follows the panel, not the grid: for a panel 400 wide the edit is 399 and the
    // column 385; widened by 100, they become 499 and 485.
    QCOMPARE(w.TntDBGrid1->columnWidth(0), w.Panel2->width() - 15);
    QCOMPARE(w.TEdit->width() - editBefore, extra);
    QCOMPARE(w.TntDBGrid1->columnWidth(0) - columnBefore, extra);
    QCOMPARE(w.TEdit->x(), -1);
}

void TestMainWindow::keyboardStartsShownAndFollowsToggle() {
    AppFixture app(kRu, kTj);
    Tfrmmain &w = app.window();
    // The toggle is already pressed before the main window is shown; the keyboard window itself
    // appears only with it.
    QVERIFY(w.dxBTJKb->isChecked());
    app.showAndActivate();
    QTRY_VERIFY(w.dxFDP->isVisible());
    QVERIFY(QApplication::activeWindow() == &w); // showing the keyboard does not steal activation
    w.dxBTJKb->click();
    QVERIFY(!w.dxBTJKb->isChecked());
    QVERIFY(!w.dxFDP->isVisible());
    w.dxBTJKb->click();
    QVERIFY(w.dxFDP->isVisible());
    // Closing the keyboard window itself releases the toggle, so the two never disagree.
    w.dxFDP->close();
    QVERIFY(!w.dxFDP->isVisible());
    QVERIFY(!w.dxBTJKb->isChecked());
    // After the window was closed directly, one click must show it again; a toggle left pressed
    // would need two.
    w.dxBTJKb->click();
    QVERIFY(w.dxFDP->isVisible() && w.dxBTJKb->isChecked());
}

void TestMainWindow::keyboardPlacement() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    Tfrmmain &w = app.window();
    QTRY_VERIFY(w.dxFDP->isVisible());
    // Frame geometry includes the title bar and borders, and the expected keyboard positions are
    // reckoned from that outer edge.
    const QRect before = w.frameGeometry();
    w.move(before.topLeft() + QPoint(50, 20));
    // Waits for the move to arrive, since the keyboard is placed in response to it. With a frame
    // 400 high at (100, 100), the window goes to (150, 120) but the keyboard to (70, 501),
    // reckoned from the old place.
    QTRY_COMPARE(w.frameGeometry().topLeft(), before.topLeft() + QPoint(50, 20));
    // A move places the keyboard from where the window was before it: 30 px left, 1 px below.
    QCOMPARE(w.dxFDP->frameGeometry().topLeft(),
             QPoint(before.left() - 30, before.top() + before.height() + 1));
    w.resize(w.width() + 10, w.height() + 10);
    QTRY_COMPARE(w.frameGeometry().height(), before.height() + 10);
    const QRect after = w.frameGeometry();
    // A resize, unlike a move, places the keyboard from the window's new geometry, and 40 px to
    // the left instead of 30. Carrying on the example, a frame at (150, 120), now 410 high, puts
    // it at (110, 531).
    QCOMPARE(w.dxFDP->frameGeometry().topLeft(), QPoint(after.left() - 40, after.top() + after.height() + 1));
}

void TestMainWindow::keyboardLetterReachesSearch() {
    AppFixture app(kRu, kTj);
    app.showAndActivate();
    Tfrmmain &w = app.window();
    typeText(w.TEdit, QStringLiteral("об"));
    auto *che = w.findChild<NavPanelButton *>("JvNavPanelButton27"); // Tag 2: ҷ
    QVERIFY(che);
    QTest::mouseClick(che, Qt::LeftButton);
    QCOMPARE(w.TEdit->text(), QStringLiteral("обҷ"));
    // The click must leave the focus in the search field, so that typing can go on after the
    // inserted letter.
    QVERIFY(w.TEdit->hasFocus());
}

void TestMainWindow::webSearchButton_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("tajik with blank") << "ҷавоб хуб";
    // Unescaped, the "&" would start a second cx parameter and the "#" would cut the query short
    // and replace the fragment; the checks on q, cx and the fragment each catch a part of that.
    QTest::newRow("query metacharacters") << "a&cx=evil#frag";
}

void TestMainWindow::webSearchButton() {
    QFETCH(QString, text);
    AppFixture app(kRu, kTj);
    QList<QUrl> opened;
    // The lambda holds a reference to the local list, so it must not stay installed after this
    // function returns.
    const auto previous = urlopener::setInterceptor([&](const QUrl &u) { opened << u; });
    app.window().TEdit->setText(text);
    app.window().dxBarLargeButton1->click();
    // The earlier interceptor is put back before the first check, because a failing QCOMPARE
    // returns at once and would skip anything after it.
    urlopener::setInterceptor(previous);
    // Even an empty search text opens exactly one page; this check also guards the first() calls
    // below against an empty list.
    QCOMPARE(opened.size(), 1);
    const QUrlQuery query(opened.first());
    QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded), text);
    QCOMPARE(query.allQueryItemValues("cx").size(), 1);
    QCOMPARE(query.queryItemValue("ie"), QStringLiteral("utf-8"));
    QCOMPARE(opened.first().fragment(), QStringLiteral("897"));
    QVERIFY(opened.first().path().endsWith(QStringLiteral("/index/googlesearch/0-9")));
}

// The tests use widgets, so this main creates a QApplication, which needs a platform plugin to
// run.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
