// The interface language in the running program: restoring the saved choice at start-up (the About window's
// refresh included), the two menu items with their save to Setups.Lang, and saves the store refuses.
#include "lang/languagemanager.h"
#include "lang/translationapplier.h"
#include "store/datamodule/dmain.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/about/fabout.h"
#include "ui/card/cardform.h"
#include "ui/main/searchedit.h"
#include "ui/main/tajikkeyboard.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {
// "об" is a headword here, which the card test looks up; "zz" is in neither list, which gives the
// missing-translation message.
const Entries kRu = {{"китоб", "книга"}, {"об", "вода"}};
const Entries kTj = {{"вода", "об"}};
// The files shipped with the program rather than fixtures, so the captions expected below change
// whenever the shipped texts do.
const QStringList kLanguageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};

// Reads through a connection of its own, so it sees what was really stored and not what the
// program holds in memory. Exactly one row gives its value; any other number gives a list. An
// empty table yields an empty list, and a row appended by mistake yields something like [0, 1],
// which equals no single number.
QVariant storedLang(StoreFixture &fx) {
    store::SqlDatabase db = fx.openRaw();
    store::SqlStatement q = db.prepare("SELECT Lang FROM Setups ORDER BY rowid");
    QVariantList values;
    // A NULL becomes an invalid QVariant, so it stays distinct from a stored 0.
    while (q.step())
        values << (q.isNull(0) ? QVariant() : QVariant(q.int64(0)));
    return values.size() == 1 ? values.first() : QVariant(values);
}

void plantLang(StoreFixture &fx, const QByteArray &valueSql) {
    // Deletes first, so that exactly one row remains. The value is pasted in as SQL: NULL and ''
    // have to arrive spelled that way.
    fx.exec("DELETE FROM Setups; INSERT INTO Setups (Lang) VALUES (" + valueSql + ")");
}
} // namespace

class TestLanguageApp : public QObject {
    Q_OBJECT
private slots:
    void restoreAtStartUp_data();
    void restoreAtStartUp();
    void menuSwitchesAndSaves();
    void sameLanguageWritesAgain();
    void emptyTableGetsItsFirstRow();
    void refusedSaveLocked();
    void refusedSaveReadOnlyFile();
    void cardCreatedAfterSwitchKeepsDesign();
    void aboutWindowShowsCurrentLanguage();
    void windowsDeclareTheKeysOfTheFiles();
};

// Creating the About window refreshes the language, so the final index can differ from the saved
// one: 2 goes to 1 and then 0, 3 goes to 2 and then 1, and -5 goes to 6 and then 5.
void TestLanguageApp::restoreAtStartUp_data() {
    QTest::addColumn<QByteArray>("saved"); // SQL value, or "<none>" for an empty table
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("saved 1: Russian") << QByteArray("1") << 1 << "Словарь";
    QTest::newRow("saved 0: English") << QByteArray("0") << 0 << "Dictionary";
    QTest::newRow("saved 2: ends English") << QByteArray("2") << 0 << "Dictionary";
    QTest::newRow("saved 3: ends Russian") << QByteArray("3") << 1 << "Словарь";
    QTest::newRow("saved -5: no file, design texts") << QByteArray("-5") << 5 << "Словарь";
    QTest::newRow("empty table: Russian, no error") << QByteArray("<none>") << 1 << "Словарь";
    QTest::newRow("null Lang: Russian, no error") << QByteArray("NULL") << 1 << "Словарь";
    QTest::newRow("empty text Lang: Russian, no error") << QByteArray("''") << 1 << "Словарь";
}

void TestLanguageApp::restoreAtStartUp() {
    QFETCH(QByteArray, saved);
    QFETCH(int, index);
    QFETCH(QString, caption);
    AppFixture app(
        kRu, kTj, std::nullopt,
        [&](StoreFixture &fx) {
            if (saved != "<none>")
                plantLang(fx, saved);
        },
        kLanguageFiles);
    QVERIFY(app.started());
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
    // The index has to be checked too: "Словарь" is the caption both for Russian and for the
    // design texts of index 5.
    QCOMPARE(app.window().CnLangManager1->CurrentLanguageIndex(), index);
    QCOMPARE(app.window().windowTitle(), caption);
    QCOMPARE(app.about()->windowTitle(),
             index == 0 ? QStringLiteral("About") : QStringLiteral("О программе..."));
}

void TestLanguageApp::menuSwitchesAndSaves() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    app.window().dxBarButton4->trigger(); // English
    QCOMPARE(app.window().windowTitle(), QStringLiteral("Dictionary"));
    QCOMPARE(app.window().N2->title(), QStringLiteral("Tools"));
    // Translating the entries of the list must not move its selection.
    QCOMPARE(app.window().dxNaprPerev->currentIndex(), 1); // the list still has that position
    QCOMPARE(app.window().dxNaprPerev->currentText(), QStringLiteral("Tajik-Russian"));
    QCOMPARE(storedLang(app.store()), QVariant(qint64(0)));
    // The missing-translation message names the direction in the current language.
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("zz"));
    app.window().acTransExecute();
    // The sentence itself stays Russian; just the name of the direction follows the language.
    // Taking the messages also empties the list, so the last check of this test covers what came
    // afterwards.
    QCOMPARE(app.takeMessages(), QStringList{"Нет перевода для 'zz' c Tajik-Russian"});
    app.window().dxBarButton3->trigger(); // Russian
    QCOMPARE(app.window().windowTitle(), QStringLiteral("Словарь"));
    QCOMPARE(app.window().N2->title(), QStringLiteral("Сервис"));
    QCOMPARE(storedLang(app.store()), QVariant(qint64(1)));
    QVERIFY(app.messages.isEmpty());
}

void TestLanguageApp::sameLanguageWritesAgain() {
    AppFixture app(kRu, kTj, 0, {}, kLanguageFiles);
    QCOMPARE(app.window().CnLangManager1->CurrentLanguageIndex(), 0);
    // Changes the stored value behind the program's back, so a new save shows up as 7 turning into
    // 0.
    app.store().exec("UPDATE Setups SET Lang = 7");
    app.window().setWindowTitle(QStringLiteral("marker"));
    app.window().dxBarButton4->trigger();
    QCOMPARE(app.window().windowTitle(), QStringLiteral("marker")); // no switch ran
    QCOMPARE(storedLang(app.store()), QVariant(qint64(0)));         // but the choice was saved
}

void TestLanguageApp::emptyTableGetsItsFirstRow() {
    AppFixture app(kRu, kTj, std::nullopt, {}, kLanguageFiles);
    // Start-up alone must not create a row.
    QCOMPARE(storedLang(app.store()), QVariant(QVariantList{}));
    app.window().dxBarButton4->trigger();
    QCOMPARE(storedLang(app.store()), QVariant(qint64(0)));
    app.window().dxBarButton3->trigger();
    QCOMPARE(storedLang(app.store()), QVariant(qint64(1))); // edited, not appended again
}

void TestLanguageApp::refusedSaveLocked() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    store::SqlDatabase other = app.store().openRaw();
    // The exclusive transaction of a second connection holds the lock the program needs for
    // writing, so its save is refused.
    other.exec("BEGIN EXCLUSIVE");
    app.window().dxBarButton4->trigger();
    QCOMPARE(app.messages.size(), 1);
    QVERIFY(app.messages.first().contains(QStringLiteral("язык")));
    QCOMPARE(app.window().windowTitle(), QStringLiteral("Dictionary")); // switched all the same
    // Releases the lock before the store is read again and before the next save is tried.
    other.exec("ROLLBACK");
    QCOMPARE(storedLang(app.store()), QVariant(qint64(1)));
    // Nothing else was lost: the word list still works and the next save goes through.
    QVERIFY(app.dm().Tbtxt->isOpen());
    app.takeMessages();
    app.window().dxBarButton3->trigger();
    QVERIFY(app.messages.isEmpty());
    QCOMPARE(storedLang(app.store()), QVariant(qint64(1)));
}

void TestLanguageApp::refusedSaveReadOnlyFile() {
    // A read-only file system (root ignores file modes): a tmpfs mounted over the store's directory.
    std::unique_ptr<AppFixture> app;
    // Doubles as a success flag: the callback clears it when a shell command fails, and the test
    // is then skipped.
    QString mountPoint;
    auto sh = [](const QString &cmd) { return QProcess::execute("sh", {"-c", cmd}); };
    app = std::make_unique<AppFixture>(
        kRu, kTj, 1,
        [&](StoreFixture &fx) {
            mountPoint = fx.dbfPath();
            // The copy is kept outside the directory that gets covered, because a mount hides
            // whatever lies beneath it.
            const QString saved = fx.dir() + "saved.ADD";
            // The order matters: the store must be copied in while the tmpfs is still writable,
            // and the remount to read-only comes last. The && chain stops at the first failure and
            // returns a non-zero code.
            if (sh("mv '" + fx.storePath() + "' '" + saved + "' && mount -t tmpfs -o size=8m none '" +
                   mountPoint + "' && cp '" + saved + "' '" + fx.storePath() + "' && mount -o remount,ro '" +
                   mountPoint + "'") != 0)
                mountPoint.clear();
        },
        kLanguageFiles);
    if (mountPoint.isEmpty())
        QSKIP("cannot mount a read-only file system here");
    // Runs on every way out from here on, failed checks included. The program is stopped first,
    // since open files would keep the mount busy, and the fixture is destroyed after the unmount,
    // when its directory is uncovered again.
    const auto unmount = qScopeGuard([&] {
        app->stop();
        sh("umount '" + mountPoint + "'");
        app.reset();
    });
    QVERIFY2(app->started(), qPrintable(app->messages.join('|')));
    app->window().dxBarButton4->trigger();
    QCOMPARE(app->messages.size(), 1);
    QCOMPARE(app->window().windowTitle(), QStringLiteral("Dictionary"));
    QVERIFY(app->dm().Tbtxt->isOpen());
    // The interface did switch, but the stored choice is still the one the test began with.
    QCOMPARE(storedLang(app->store()), QVariant(qint64(1)));
}

void TestLanguageApp::cardCreatedAfterSwitchKeepsDesign() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    app.showAndActivate();
    // Taken while Russian is loaded and compared again after the switch to English, so the test
    // relies on both shipped files naming the same face.
    const QString languageFace = app.window().CnLangManager1->defaultFont().face;
    app.window().dxBarButton4->trigger();
    QCOMPARE(app.window().font().family(), languageFace);
    app.window().TEdit->setFocus();
    typeText(app.window().TEdit, QStringLiteral("об"));
    app.window().acTransExecute();
    TCardFrm *card = app.window().cards().front();
    // The second half covers systems whose application font already has the language's face; there
    // the two cannot be told apart.
    QVERIFY(card->font().family() != languageFace || QApplication::font().family() == languageFace);
    QCOMPARE(card->windowTitle(), QStringLiteral("об"));
    app.window().dxBarButton3->trigger();
    // The card was open for this pass, so now it receives the language's font.
    QCOMPARE(card->font().family(), languageFace);
}

void TestLanguageApp::aboutWindowShowsCurrentLanguage() {
    AppFixture app(kRu, kTj, 0, {}, kLanguageFiles);
    QCOMPARE(app.about()->Label6->text(), QStringLiteral("Version:"));
    // The version label must keep its value through the switch, while the caption beside it is
    // translated.
    QCOMPARE(app.about()->Label7->text(), QStringLiteral(SORBEK_VERSION));
    app.window().dxBarButton3->trigger();
    QCOMPARE(app.about()->Label6->text(), QStringLiteral("Версия:"));
    QCOMPARE(app.about()->Label7->text(), QStringLiteral(SORBEK_VERSION));
    QCOMPARE(app.about()->Button2->text(), QStringLiteral("Ок"));
}

// Entries in the language files start with these keys, so a window declaring a different one would
// keep its design texts.
void TestLanguageApp::windowsDeclareTheKeysOfTheFiles() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    TCardFrm card;
    // Holds plain pointers, so the card and the fixture have to outlive the loop; both are locals
    // declared before the list.
    const QList<std::pair<const QObject *, QString>> declared = {
        {&app.window(), QStringLiteral("Tfrmmain")},
        {app.about(), QStringLiteral("TfrmAbout")},
        {&card, QStringLiteral("TCardFrm")},
        {&app.dm(), QStringLiteral("TDMain")},
        {app.window().dxFDP, QStringLiteral("TajikKeyboard")},
    };
    for (const auto &[object, key] : declared)
        QCOMPARE(declaredLanguageKey(object), key);
}

QTEST_MAIN(TestLanguageApp)
#include "test_language_app.moc"
