// Where the keyboard window goes after the main window moves or is resized, and the snap to the work area.
#include "ui/main/placement.h"

#include <QTest>

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void keyboardHangsUnderTheMainWindow_data();
    void keyboardHangsUnderTheMainWindow();
    void moveThenResize();
    void offScreenIsNotCorrected();
    void snap_data();
    void snap();
};

void TestPlacement::keyboardHangsUnderTheMainWindow_data() {
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QPoint>("afterResize");
    QTest::addColumn<QPoint>("beforeChange");
    QTest::newRow("created size at 500,100")
        << QRect(500, 100, 284, 618) << QPoint(460, 719) << QPoint(470, 719);
    QTest::newRow("at the origin") << QRect(0, 0, 284, 618) << QPoint(-40, 619) << QPoint(-30, 619);
    QTest::newRow("left of the screen")
        << QRect(-200, 50, 300, 400) << QPoint(-240, 451) << QPoint(-230, 451);
    QTest::newRow("one pixel high") << QRect(10, 10, 5, 1) << QPoint(-30, 12) << QPoint(-20, 12);
}

void TestPlacement::keyboardHangsUnderTheMainWindow() {
    QFETCH(QRect, mainFrame);
    QFETCH(QPoint, afterResize);
    QFETCH(QPoint, beforeChange);
    QCOMPARE(placement::keyboardPositionAfterResize(mainFrame), afterResize);
    QCOMPARE(placement::keyboardPositionBeforePlacementChange(mainFrame), beforeChange);
}

void TestPlacement::moveThenResize() {
    // A move places the keyboard by where the window was before it; the following resize by where it is now.
    const QRect before(300, 200, 284, 618);
    const QRect moved = before.translated(100, 50);
    QCOMPARE(placement::keyboardPositionBeforePlacementChange(before), QPoint(270, 819));
    const QRect resized(moved.topLeft(), QSize(384, 700));
    QCOMPARE(placement::keyboardPositionAfterResize(resized), QPoint(360, 951));
}

void TestPlacement::offScreenIsNotCorrected() {
    // The keyboard's position is never clamped: under a window at the screen's bottom it lies off the screen.
    const QRect screen(0, 0, 1920, 1080);
    const QPoint below = placement::keyboardPositionAfterResize(QRect(10, 700, 284, 380));
    QVERIFY(!screen.contains(below));
    QCOMPARE(below, QPoint(-30, 1081));
}

void TestPlacement::snap_data() {
    QTest::addColumn<QRect>("proposed");
    QTest::addColumn<QPoint>("expected");
    const QSize size(200, 300);
    // Work area 0,0 1000 x 700 (right edge 1000, bottom edge 700), as used by snap() below.
    QTest::newRow("far from every edge") << QRect(QPoint(400, 200), size) << QPoint(400, 200);
    QTest::newRow("left 9 inside snaps") << QRect(QPoint(9, 200), size) << QPoint(0, 200);
    QTest::newRow("left 10 inside stays") << QRect(QPoint(10, 200), size) << QPoint(10, 200);
    QTest::newRow("left 9 outside snaps") << QRect(QPoint(-9, 200), size) << QPoint(0, 200);
    QTest::newRow("left 10 outside stays") << QRect(QPoint(-10, 200), size) << QPoint(-10, 200);
    QTest::newRow("top 9 snaps") << QRect(QPoint(400, 9), size) << QPoint(400, 0);
    QTest::newRow("top 10 stays") << QRect(QPoint(400, 10), size) << QPoint(400, 10);
    QTest::newRow("top 9 outside snaps") << QRect(QPoint(400, -9), size) << QPoint(400, 0);
    QTest::newRow("right 9 inside snaps") << QRect(QPoint(791, 200), size) << QPoint(800, 200);
    QTest::newRow("right 10 inside stays") << QRect(QPoint(790, 200), size) << QPoint(790, 200);
    QTest::newRow("right 9 outside snaps") << QRect(QPoint(809, 200), size) << QPoint(800, 200);
    QTest::newRow("right 10 outside stays") << QRect(QPoint(810, 200), size) << QPoint(810, 200);
    QTest::newRow("bottom 9 inside snaps") << QRect(QPoint(400, 391), size) << QPoint(400, 400);
    QTest::newRow("bottom 10 inside stays") << QRect(QPoint(400, 390), size) << QPoint(400, 390);
    QTest::newRow("bottom 9 outside snaps") << QRect(QPoint(400, 409), size) << QPoint(400, 400);
    QTest::newRow("corner snaps both ways") << QRect(QPoint(795, 5), size) << QPoint(800, 0);
    // Right is looked at after left: a window nearly as wide as the area ends flush right.
    QTest::newRow("right wins over left") << QRect(3, 200, 995, 300) << QPoint(5, 200);
    QTest::newRow("bottom wins over top") << QRect(400, 4, 200, 695) << QPoint(400, 5);
}

void TestPlacement::snap() {
    QFETCH(QRect, proposed);
    QFETCH(QPoint, expected);
    QCOMPARE(placement::snapToWorkArea(proposed, QRect(0, 0, 1000, 700)), expected);
}

QTEST_APPLESS_MAIN(TestPlacement)
#include "test_placement.moc"
