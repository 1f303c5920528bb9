// What the title bars and the taskbar show for each kind of window (main window, keyboard window, card, About
// window and message boxes), in both interface languages: exactly the window's own caption, with nothing that
// the platform adds; and the application's name on the accessibility bus, which stays what it was.
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/about/fabout.h"
#include "ui/card/cardform.h"
#include "ui/main/searchedit.h"
#include "ui/main/tajikkeyboard.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {
const Entries kRu = {{"китоб", "книга"}, {"об", "вода"}};
const Entries kTj = {{"вода", "об"}};
const QStringList kLanguageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};

// Whether the application display name has been set: one that is not set follows the application name.
bool displayNameIsSet() {
    const QString name = QCoreApplication::applicationName();
    const QString probe = name + QStringLiteral(" (probe)");
    QCoreApplication::setApplicationName(probe);
    const bool follows = QGuiApplication::applicationDisplayName() == probe;
    QCoreApplication::setApplicationName(name);
    return !follows;
}

// What a desktop platform plugin (xcb, Wayland) writes into the title bar and the taskbar: the title the
// window's platform window is given, run through QPlatformWindow::formatWindowTitle, which appends the
// display name, when one is set, to a title that does not already end with it, and falls back to the
// application name for an empty title. The offscreen plugin draws no title bar, so its rule is applied here.
QString titleBarText(const QWidget *widget) {
    const QWindow *handle = widget->isWindow() ? widget->windowHandle() : nullptr;
    if (!handle)
        return QStringLiteral("<no platform window>");
    const QString title = handle->title();
    if (displayNameIsSet()) {
        const QString displayName = QGuiApplication::applicationDisplayName();
        if (!title.endsWith(displayName))
            return title.isEmpty() ? displayName : title + QStringLiteral(" \u2014 ") + displayName;
    }
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// Runs `open`, which shows a modal window and waits for it, and reads that window's title bar from inside its
// event loop before closing it.
template <class Open> QString titleBarOfModal(Open open) {
    QString seen = QStringLiteral("<no modal window>");
    int tries = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            seen = titleBarText(modal);
        if ((modal && modal->isVisible()) || ++tries > 300) {
            poll.stop();
            if (modal)
                modal->close();
        }
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

void switchLanguages(AppFixture &app, const QStringList &switches) {
    for (const QString &language : switches)
        (language == "en" ? app.window().dxBarButton4 : app.window().dxBarButton3)->trigger();
}

// Types the word into the search box and presses Enter, as a user translates; returns the card last created.
TCardFrm *translate(AppFixture &app, const QString &word) {
    app.window().focusSearchBox();
    if (!QTest::qWaitFor([&] { return app.window().TEdit->hasFocus(); }))
        return nullptr;
    app.window().TEdit->clear();
    typeText(app.window().TEdit, word);
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    const std::vector<TCardFrm *> cards = app.window().cards();
    return cards.empty() ? nullptr : cards.back();
}
} // namespace

class TestWindowTitles : public QObject {
    Q_OBJECT
private slots:
    void everyWindowShowsItsCaption_data();
    void everyWindowShowsItsCaption();
    void messageBoxesKeepTheProgramTitle_data();
    void messageBoxesKeepTheProgramTitle();
    void accessibilityBusKeepsTheApplicationName();
};

void TestWindowTitles::everyWindowShowsItsCaption_data() {
    QTest::addColumn<int>("savedLanguage");
    QTest::addColumn<QStringList>("switches"); // menu items clicked after start-up: "en", "ru"
    QTest::addColumn<QString>("mainCaption");
    QTest::addColumn<QString>("keyboardCaption");
    QTest::addColumn<QString>("aboutCaption");
    const QString ruMain = QStringLiteral("Словарь"), ruKeyboard = QStringLiteral("Таджикская клавиатура"),
                  ruAbout = QStringLiteral("О программе...");
    const QString enMain = QStringLiteral("Dictionary"), enKeyboard = QStringLiteral("Tajik keyboard"),
                  enAbout = QStringLiteral("About");
    QTest::newRow("Russian as started") << 1 << QStringList{} << ruMain << ruKeyboard << ruAbout;
    QTest::newRow("English after the menu switch")
        << 1 << QStringList{"en"} << enMain << enKeyboard << enAbout;
    QTest::newRow("Russian again after English")
        << 1 << QStringList{"en", "ru"} << ruMain << ruKeyboard << ruAbout;
    QTest::newRow("English restored at start-up") << 0 << QStringList{} << enMain << enKeyboard << enAbout;
}

void TestWindowTitles::everyWindowShowsItsCaption() {
    QFETCH(int, savedLanguage);
    QFETCH(QStringList, switches);
    QFETCH(QString, mainCaption);
    QFETCH(QString, keyboardCaption);
    QFETCH(QString, aboutCaption);
    AppFixture app(kRu, kTj, savedLanguage, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    switchLanguages(app, switches);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));

    QCOMPARE(app.window().windowTitle(), mainCaption);
    QCOMPARE(titleBarText(&app.window()), mainCaption);

    QTRY_VERIFY(app.window().dxFDP->isVisible());
    QCOMPARE(app.window().dxFDP->windowTitle(), keyboardCaption);
    QCOMPARE(titleBarText(app.window().dxFDP), keyboardCaption);

    // The card is shown under the headword whatever the language; after another word, under that word.
    for (const QString &word : {QStringLiteral("китоб"), QStringLiteral("об")}) {
        TCardFrm *card = translate(app, word);
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->windowTitle(), word);
        QCOMPARE(titleBarText(card), word);
    }

    // The About window as the menu item opens it: modal.
    QCOMPARE(titleBarOfModal([&] { app.window().N5->trigger(); }), aboutCaption);
    QCOMPARE(app.about()->windowTitle(), aboutCaption);
    QVERIFY(app.messages.isEmpty());
}

void TestWindowTitles::messageBoxesKeepTheProgramTitle_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("Russian") << QStringList{};
    QTest::newRow("English") << QStringList{"en"};
}

void TestWindowTitles::messageBoxesKeepTheProgramTitle() {
    QFETCH(QStringList, switches);
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    switchLanguages(app, switches);
    TCardFrm *card = translate(app, QStringLiteral("китоб"));
    QVERIFY(card);
    // Real boxes from here on, not the fixture's captured texts.
    messages::setInterceptor({});
    messages::setDetailedInterceptor({});
    TCardFrm::setMessageBoxHook({});
    const QString title = QStringLiteral("Словарь");
    QCOMPARE(titleBarOfModal([&] { translate(app, QStringLiteral("zz")); }), title);     // no translation
    QCOMPARE(titleBarOfModal([&] { card->FillinRv(QStringLiteral("999999")); }), title); // no article row
    QCOMPARE(titleBarOfModal([] { messages::showError(QStringLiteral("failure")); }), title);
}

void TestWindowTitles::accessibilityBusKeepsTheApplicationName() {
    AppFixture app(kRu, kTj, 0, {}, kLanguageFiles);
    QVERIFY(app.started());
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    QCOMPARE(application->role(), QAccessible::Application);
    QCOMPARE(application->text(QAccessible::Name), QStringLiteral("sorbek"));
}

QTEST_MAIN(TestWindowTitles)
#include "test_window_titles.moc"
