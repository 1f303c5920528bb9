// Hiding to the notification area and coming back, through the same entry points the tray icon's clicks use.
#include "ui/main/traycontroller.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace {
// A main window and a keyboard window it owns, both shown.
struct Windows {
    // The keyboard's initialiser calls main.get(), and members are initialised in declaration
    // order, so main has to stay declared first. The keyboard is a raw pointer because its parent
    // deletes it when main is destroyed.
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    QWidget *keyboard = new QWidget(main.get(), Qt::Tool);

    Windows() {
        main->resize(284, 618);
        main->show();
        keyboard->resize(305, 34);
        keyboard->show();
    }
};

using Steps = QStringList;

// Replays the named steps in order on one controller. An unknown name hits QFAIL, which records
// the failure and returns from this function only, so the remaining steps are skipped but the
// calling test carries on to its comparisons.
void run(TrayController &tray, const Steps &steps) {
    for (const QString &step : steps) {
        if (step == QLatin1String("minimise"))
            tray.minimiseToTray();
        else if (step == QLatin1String("Trigger"))
            tray.handleActivation(QSystemTrayIcon::Trigger);
        else if (step == QLatin1String("Context"))
            tray.handleActivation(QSystemTrayIcon::Context);
        else if (step == QLatin1String("DoubleClick"))
            tray.handleActivation(QSystemTrayIcon::DoubleClick);
        else if (step == QLatin1String("MiddleClick"))
            tray.handleActivation(QSystemTrayIcon::MiddleClick);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}
} // namespace

// Qt Test calls each private slot as a test, except that states_data() supplies the rows for
// states(). Every test builds its own Windows and controller, so no window state carries over.
class TestTray : public QObject {
    Q_OBJECT
private slots:
    void states_data();
    void states();
    void minimisedWindowComesBackOnClick();
    void noTrayLeavesMinimiseOrdinary();
    void iconIsTheEmblemWithoutTipOrMenu();
};

// Values are streamed in the order the columns are added, and states() fetches them by these
// names, so a change to a column has to be made in every row and in the matching QFETCH.
void TestTray::states_data() {
    QTest::addColumn<bool>("keyboardShown");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("mainVisible");
    QTest::addColumn<bool>("keyboardVisible");
    QTest::addColumn<bool>("inTray");

    QTest::newRow("minimise hides both") << true << Steps{"minimise"} << false << false << true;
    QTest::newRow("left click restores both")
        << true << Steps{"minimise", "Trigger"} << true << true << false;
    QTest::newRow("right click opens nothing")
        << true << Steps{"minimise", "Context"} << false << false << true;
    QTest::newRow("middle click does nothing")
        << true << Steps{"minimise", "MiddleClick"} << false << false << true;
    QTest::newRow("closed keyboard stays closed")
        << false << Steps{"minimise", "Trigger"} << true << false << false;
    QTest::newRow("click while shown does nothing") << false << Steps{"Trigger"} << true << false << false;
    // The first Trigger already restores both windows, so the DoubleClick and Trigger that follow
    // must find them shown and change nothing.
    QTest::newRow("double click after its first click")
        << true << Steps{"minimise", "Trigger", "DoubleClick", "Trigger"} << true << true << false;
    QTest::newRow("double click alone restores")
        << true << Steps{"minimise", "DoubleClick"} << true << true << false;
    // Guards what is remembered about the keyboard: if the second minimise recorded it afresh, it
    // would be noted as hidden and the Trigger would bring back main alone.
    QTest::newRow("second minimise while hidden is ignored")
        << true << Steps{"minimise", "minimise", "Trigger"} << true << true << false;
    QTest::newRow("round trip twice")
        << true << Steps{"minimise", "Trigger", "minimise", "Trigger"} << true << true << false;
}

void TestTray::states() {
    QFETCH(bool, keyboardShown);
    QFETCH(Steps, steps);
    QFETCH(bool, mainVisible);
    QFETCH(bool, keyboardVisible);
    QFETCH(bool, inTray);
    // Declared before the controller so that the controller, which is handed raw pointers to these
    // widgets, is destroyed first.
    Windows w;
    if (!keyboardShown)
        w.keyboard->hide();
    TrayController tray(w.main.get(), w.keyboard, nullptr, true);
    run(tray, steps);
    QCOMPARE(w.main->isVisible(), mainVisible);
    QCOMPARE(w.keyboard->isVisible(), keyboardVisible);
    QCOMPARE(tray.isInTray(), inTray);
    // A minimised window still counts as visible in Qt, so the isVisible() comparison alone would
    // accept one that came back minimised.
    if (mainVisible)
        QVERIFY(!w.main->isMinimized());
}

void TestTray::minimisedWindowComesBackOnClick() {
    Windows w;
    TrayController tray(w.main.get(), w.keyboard, nullptr, true);
    // Starts from a minimised window, so the click has to clear that state as well as show the
    // window again.
    w.main->showMinimized();
    QVERIFY(w.main->isMinimized());
    QVERIFY(tray.minimiseToTray());
    QVERIFY(!w.main->isVisible());
    tray.handleActivation(QSystemTrayIcon::Trigger);
    QVERIFY(w.main->isVisible());
    QVERIFY(!w.main->isMinimized());
}

void TestTray::noTrayLeavesMinimiseOrdinary() {
    Windows w;
    // With false as the last argument the controller reports no tray and has no icon, so
    // minimiseToTray() must refuse and leave both windows as they are.
    TrayController tray(w.main.get(), w.keyboard, nullptr, false);
    QVERIFY(!tray.trayAvailable());
    QVERIFY(!tray.trayIcon());
    w.main->showMinimized();
    QVERIFY(!tray.minimiseToTray());
    // Still a minimised window, not a hidden one: the taskbar brings it back.
    QVERIFY(w.main->isVisible());
    QVERIFY(w.main->isMinimized());
    QVERIFY(w.keyboard->isVisible());
    // Nothing was hidden to the tray, so an activation must not restore the minimised window.
    tray.handleActivation(QSystemTrayIcon::Trigger);
    QVERIFY(w.main->isMinimized());
}

void TestTray::iconIsTheEmblemWithoutTipOrMenu() {
    Windows w;
    TrayController tray(w.main.get(), w.keyboard, nullptr, true);
    QSystemTrayIcon *icon = tray.trayIcon();
    QVERIFY(icon);
    QCOMPARE(icon->objectName(), QStringLiteral("JvTrayIcon1"));
    QVERIFY(icon->toolTip().isEmpty());
    QVERIFY(!icon->contextMenu());
    QVERIFY(!icon->icon().isNull());
    QVERIFY(icon->isVisible());
    // The emblem: mostly dark blue.
    const QImage image =
        icon->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // Samples one pixel near the lower left corner, counting from 0. value() is the largest of the
    // three components, so the limit also caps blue: (0, 0, 128) passes, while (0, 0, 255) is too
    // bright and white fails because its blue does not exceed its red.
    const QColor middle(image.pixel(1, 14));
    QVERIFY2(middle.blue() > middle.red() && middle.blue() > middle.green() && middle.value() < 160,
             qPrintable(middle.name()));
    // Activation from the icon itself reaches the controller.
    QVERIFY(tray.minimiseToTray());
    // The other tests call handleActivation() directly; emitting the signal also covers the
    // connection. The check follows at once, so the handler has to run before emit returns.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.main->isVisible());
}

// Supplies main() with the QApplication that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTray)
#include "test_tray.moc"
