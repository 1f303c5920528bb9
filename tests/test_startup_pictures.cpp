// What start-up leaves for later: the program's window icon comes once the main window has been drawn, and
// the About window's banner when that window is first shown (both must still arrive); the PostgreSQL client
// library only when a server store is used.
#include "tests/support/appfixture.h"
#include "ui/about/fabout.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace {
const Entries kRu = {{"китоб", "книга"}};
const Entries kTj = {{"вода", "об"}};
} // namespace

class TestStartupPictures : public QObject {
    Q_OBJECT
private slots:
    // First: the application's icon is process-wide, and no earlier case may have set it.
    void windowIconAfterFirstPaint();
    void aboutBannerOnFirstShow();
    void noServerClientLibraryForTheFileStore();
};

void TestStartupPictures::windowIconAfterFirstPaint() {
    QVERIFY(QApplication::windowIcon().isNull());
    AppFixture app(kRu, kTj);
    QVERIFY(app.started());
    QVERIFY2(QApplication::windowIcon().isNull(), "the icon was drawn before the first window");
    app.showAndActivate();
    QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    // The main window itself carries it, in the sizes the desktop asks for.
    QVERIFY(!app.window().windowIcon().isNull());
    QVERIFY(app.window().windowIcon().availableSizes().contains(QSize(256, 256)));
    QVERIFY(!app.window().windowIcon().pixmap(QSize(32, 32)).isNull());
}

void TestStartupPictures::aboutBannerOnFirstShow() {
    AppFixture app(kRu, kTj);
    QVERIFY(app.started());
    TfrmAbout *about = app.about();
    QVERIFY(about);
    QVERIFY(about->Image1->pixmap().isNull());
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    const QPixmap banner = about->Image1->pixmap();
    QCOMPARE(banner.size(), QSize(410, 65));
    // The band's dark blue at its left edge, not an empty picture.
    const QColor left = banner.toImage().pixelColor(2, 2);
    QVERIFY2(left.blue() > left.red() + 0x20, qPrintable(left.name()));
    about->hide();
    // Drawn once: a second showing keeps the same picture.
    const qint64 key = banner.cacheKey();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->Image1->pixmap().cacheKey(), key);
    about->hide();
}

void TestStartupPictures::noServerClientLibraryForTheFileStore() {
    AppFixture app(kRu, kTj);
    QVERIFY(app.started());
    app.showAndActivate();
    QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt6Widgets")); // the check reads what the process has mapped
    QVERIFY2(!mapped.contains("libpq.so"), "a start on the file store loaded libpq");
}

QTEST_MAIN(TestStartupPictures)
#include "test_startup_pictures.moc"
