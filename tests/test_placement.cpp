// Where the keyboard window goes after the main window moves or is resized.
#include "ui/main/placement.h"

#include <QTest>

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void keyboardHangsUnderTheMainWindow_data();
    void keyboardHangsUnderTheMainWindow();
    void moveThenResize();
    void offScreenIsNotCorrected();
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

QTEST_APPLESS_MAIN(TestPlacement)
#include "test_placement.moc"
