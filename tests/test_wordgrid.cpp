// The word list as the user moves through it with keys, the mouse and a screen reader, on a store of 300
// headwords made by our builder: the list places rows by computing them, so each of these checks that the
// computed place agrees with what is drawn, clicked and announced.
#include "tests/support/appfixture.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordgrid.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

namespace {
constexpr int kRows = 300;

Entries manyWords() {
    Entries words;
    for (int i = 0; i < kRows; ++i)
        words.append({"w" + QByteArray::number(1000 + i), "a"});
    return words;
}
const Entries kTj = {{"вода", "об"}};

// The style may shade a fill by a step or two: colours this close are the same colour to the eye.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

int currentRow(WordGrid *grid) {
    return grid->currentIndex().row();
}
} // namespace

class TestWordGrid : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void clickPicksTheRowUnderThePointer_data();
    void clickPicksTheRowUnderThePointer();
    void currentRowStaysInView();
    void currentRowIsDrawnWhereItIs();
    void biggerFontFewerRows();
    void screenReaderSeesRows();
};

void TestWordGrid::keys_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The expected row as a function of the rows shown: row = base + pages * visible rows.
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("pages");
    QTest::newRow("down") << 10 << int(Qt::Key_Down) << 0 << 11 << 0;
    QTest::newRow("up") << 10 << int(Qt::Key_Up) << 0 << 9 << 0;
    QTest::newRow("up at the first row stays") << 0 << int(Qt::Key_Up) << 0 << 0 << 0;
    QTest::newRow("down at the last row stays") << kRows - 1 << int(Qt::Key_Down) << 0 << kRows - 1 << 0;
    QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << 0 << 10 << 1;
    QTest::newRow("page up") << 150 << int(Qt::Key_PageUp) << 0 << 150 << -1;
    QTest::newRow("page up near the top stops at the first row") << 2 << int(Qt::Key_PageUp) << 0 << 0 << 0;
    QTest::newRow("page down near the end stops at the last row")
        << kRows - 2 << int(Qt::Key_PageDown) << 0 << kRows - 1 << 0;
    QTest::newRow("Home keeps the row, as in a grid") << 40 << int(Qt::Key_Home) << 0 << 40 << 0;
    QTest::newRow("Ctrl+Home") << 40 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("Ctrl+End") << 40 << int(Qt::Key_End) << int(Qt::ControlModifier) << kRows - 1 << 0;
}

void TestWordGrid::keys() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, base);
    QFETCH(int, pages);
    AppFixture app(manyWords(), kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    const int visible = grid->visibleRowCount();
    QVERIFY(visible > 3 && visible < kRows / 4);
    grid->setCurrentIndex(grid->model()->index(start, 0));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const int expected = base + pages * visible;
    QCOMPARE(currentRow(grid), expected);
    // The data set follows the list, and the row is on screen.
    QCOMPARE(app.dm().srWd->dataset()->fieldByName("text")->asText().value_or(QString()),
             QStringLiteral("w%1").arg(1000 + expected));
    QVERIFY(grid->topRow() <= expected && expected < grid->topRow() + visible);
}

void TestWordGrid::clickPicksTheRowUnderThePointer_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("shownRow"); // counted from the top of the viewport
    QTest::newRow("first shown row, list at its top") << 0 << 0;
    QTest::newRow("a row further down") << 0 << 3;
    QTest::newRow("list scrolled") << 120 << 2;
    QTest::newRow("list at its end") << kRows << 1;
}

void TestWordGrid::clickPicksTheRowUnderThePointer() {
    QFETCH(int, top);
    QFETCH(int, shownRow);
    AppFixture app(manyWords(), kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    grid->verticalScrollBar()->setValue(top); // clamped to the list's end
    const int first = grid->topRow();
    QVERIFY(first <= top);
    const QPoint at(10, shownRow * grid->rowHeightPx() + grid->rowHeightPx() / 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(currentRow(grid), first + shownRow);
    QCOMPARE(grid->model()->data(grid->currentIndex()).toString(),
             QStringLiteral("w%1").arg(1000 + first + shownRow));
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("w%1").arg(1000 + first + shownRow));
    // What is drawn there is that row.
    QCOMPARE(grid->indexAt(at), grid->currentIndex());
    QVERIFY(grid->visualRect(grid->currentIndex()).contains(at));
}

void TestWordGrid::currentRowStaysInView() {
    AppFixture app(manyWords(), kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    const int visible = grid->visibleRowCount();
    // The scroll bar runs over exactly the rows that do not fit.
    QCOMPARE(grid->verticalScrollBar()->maximum(), kRows - visible);
    grid->setFocus();
    for (int i = 0; i < visible + 5; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(currentRow(grid), visible + 5);
    // Moving past the last shown row scrolls just enough: the current row is the last one shown.
    QCOMPARE(grid->topRow(), 6);
    const QRect shown = grid->visualRect(grid->currentIndex());
    QVERIFY(shown.top() >= 0 && shown.bottom() < grid->viewport()->height());
    QCOMPARE(shown.top(), (visible - 1) * grid->rowHeightPx());
}

void TestWordGrid::currentRowIsDrawnWhereItIs() {
    AppFixture app(manyWords(), kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    grid->verticalScrollBar()->setValue(100);
    const int row = grid->topRow() + 3;
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QCOMPARE(grid->topRow(), 100); // already shown: no scrolling
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect current = grid->visualRect(grid->currentIndex());
    // Right of the text, inside the column: the highlight on the current row, the base colour on the next.
    const QPoint inCurrent(qMin(current.right(), grid->viewport()->width() - 1) - 4, current.center().y());
    const QPoint inNext = inCurrent + QPoint(0, grid->rowHeightPx());
    const QPalette palette = grid->palette();
    const QColor highlight =
        palette.color(grid->isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    QVERIFY2(near(shot.pixel(inCurrent), highlight), qPrintable(QColor(shot.pixel(inCurrent)).name()));
    QVERIFY2(near(shot.pixel(inNext), palette.color(QPalette::Base)),
             qPrintable(QColor(shot.pixel(inNext)).name()));
    QVERIFY(!near(highlight, palette.color(QPalette::Base))); // the two can be told apart at all
}

void TestWordGrid::biggerFontFewerRows() {
    AppFixture app(manyWords(), kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    const int height = grid->rowHeightPx();
    const int visible = grid->visibleRowCount();
    QFont font = grid->font();
    font.setPointSize(font.pointSize() * 2);
    grid->setFont(font);
    QVERIFY2(grid->rowHeightPx() > height, qPrintable(QString::number(grid->rowHeightPx())));
    QCOMPARE(grid->rowHeightPx(), QFontMetrics(font).height() + 3);
    QVERIFY(grid->visibleRowCount() < visible);
    QCOMPARE(grid->verticalScrollBar()->maximum(), kRows - grid->visibleRowCount());
}

void TestWordGrid::screenReaderSeesRows() {
    AppFixture app(manyWords(), kTj);
    app.showAndActivate();
    WordGrid *grid = app.window().TntDBGrid1;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), kRows);
    for (int row : {0, 1, 150, kRows - 1}) {
        QAccessibleInterface *item = list->child(row);
        QVERIFY2(item, qPrintable(QString::number(row)));
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("w%1").arg(1000 + row));
    }
}

QTEST_MAIN(TestWordGrid)
#include "test_wordgrid.moc"
