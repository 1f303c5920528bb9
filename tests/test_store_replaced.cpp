// A store replaced while the program runs: `import --replace` renames a new file over the store, and the
// program, still holding the old one, notices at the main window's activation, before a lookup and before
// saving the language; it reopens the new store keeping the direction, the search text and the list position
// that text gives, and never writes to the old file. A new store that cannot be opened is reported once and
// the old contents stay in use until it can.
#include "lang/languagemanager.h"
#include "store/core/database.h"
#include "store/datamodule/settingstable.h"
#include "store/engines/storefactory.h"
#include "store/file/keyfile.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/card/articleviewer.h"
#include "ui/card/cardform.h"
#include "ui/fulltext/fulltextworker.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordlistmodel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace {
// Tajik headwords (acr_wt_ru) and Russian ones (acr_wt_tj), before and after the replacement.
const Entries kOldRu = {{"китоб", "книга"}, {"об", "вода"}};
const Entries kOldTj = {{"вода", "об"}, {"книга", "китоб"}};
const Entries kNewRu = {
    {"алиф", "буква"}, {"китобат", "письмо"}, {"китобхона", "библиотека"}, {"об", "вода"}};
const Entries kNewTj = {
    {"библиотека", "китобхона"}, {"буква", "алиф"}, {"вода", "об"}, {"книжка", "китобча"}};

const QString kWrongLogin = QStringLiteral("Неправильный пароль или имя пользователя");
const QString kNotSaved = QStringLiteral("Не удалось сохранить выбранный язык интерфейса.\n");

std::string native(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

// Replaces both tables of the fixture's store the way an administrator does, with the real tool.
bool importReplacing(StoreFixture &fx, const Entries &ru, const Entries &tj) {
    const QString ruFile = StoreFixture::writeTsv(fx.dir() + "new-ru.tsv", ru);
    const QString tjFile = StoreFixture::writeTsv(fx.dir() + "new-tj.tsv", tj);
    QProcess p;
    p.start(QStringLiteral(SORBEK_TOOL_STORE), {"import", "--out", fx.dbfPath(), "--key-file", fx.keyFile(),
                                                "--replace", "--tj-ru", ruFile, "--ru-tj", tjFile});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("import --replace failed: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The saved language in the store file at path (a name of the old file, the new one...); -100 without one.
qint64 storedLang(const QString &path, const QByteArray &password) {
    store::SqlDatabase db = store::SqlDatabase::open(path, store::SqlDatabase::Mode::ReadOnly);
    store::unlockStore(db, password);
    store::SqlStatement q = db.prepare("SELECT Lang FROM Setups ORDER BY rowid LIMIT 1");
    return q.step() && !q.isNull(0) ? q.int64(0) : -100;
}

// Another window takes the activation, then the main window gets it back.
void activateAgain(AppFixture &app) {
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    app.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
}

QString currentHeadword(AppFixture &app) {
    return app.dm().srWd->dataset()->fieldByName(QStringLiteral("Text"))->value().toString();
}

qint64 listRows(AppFixture &app) {
    return app.window().wordListModel()->rowCount();
}

void chooseDirection(AppFixture &app, int index) {
    app.window().dxNaprPerev->setCurrentIndex(index);
    app.window().dxNaprPerevChange();
}
} // namespace

class TestStoreReplaced : public QObject {
    Q_OBJECT
private slots:
    void replacedOnDisk_data();
    void replacedOnDisk();
    void replacedStoreIsReopened_data();
    void replacedStoreIsReopened();
    void replacementThatCannotBeOpened();
    void saveNeverGoesToTheReplacedFile();
    void searchInArticlesFollowsTheReplacement();
};

void TestStoreReplaced::replacedOnDisk_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("untouched") << "none" << false;
    QTest::newRow("written in place") << "write" << false;
    QTest::newRow("another file renamed over it") << "rename" << true;
    QTest::newRow("removed") << "remove" << true;
    QTest::newRow("its symbolic link pointed elsewhere") << "relink" << true;
}

void TestStoreReplaced::replacedOnDisk() {
    QFETCH(QString, change);
    QFETCH(bool, replaced);
    StoreFixture fx(kOldRu, kOldTj, 1);
    StoreFixture other(kNewRu, kNewTj, 1);
    // Opened through a symbolic link, as an installation may name its store.
    const QString link = fx.dir() + "link.ADD";
    QVERIFY(QFile::link(fx.storePath(), link));
    store::Database db = store::Database::open(native(link), store::Database::Mode::ReadOnly);
    QVERIFY(!db.replacedOnDisk());
    if (change == "write") {
        fx.exec("UPDATE Setups SET Lang = 0");
    } else if (change == "rename") {
        QCOMPARE(::rename(QFile::encodeName(other.storePath()).constData(),
                          QFile::encodeName(fx.storePath()).constData()),
                 0);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(fx.storePath()));
    } else if (change == "relink") {
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(other.storePath(), link));
    }
    QCOMPARE(db.replacedOnDisk(), replaced);
    db.close();
    QVERIFY(!db.replacedOnDisk());
}

void TestStoreReplaced::replacedStoreIsReopened_data() {
    QTest::addColumn<int>("direction");      // index of the direction combo
    QTest::addColumn<QString>("typed");      // in the search box before the replacement
    QTest::addColumn<QString>("trigger");    // what the user does after it
    QTest::addColumn<QString>("typedAfter"); // letters typed after it ("typing" only)
    QTest::addColumn<QString>("headword");   // where the list stands in the new store
    QTest::addColumn<QString>("article");    // the article the translate command shows ("enter" only)
    const QString tajikRussian = "кито", russianTajik = "кни";
    for (const QString trigger : {"activation", "typing", "enter", "language"}) {
        const bool typing = trigger == u"typing";
        QTest::addRow("Tajik-Russian, %s", qPrintable(trigger))
            << 1 << tajikRussian << trigger << (typing ? "бх" : "") << (typing ? "китобхона" : "китобат")
            << (typing ? "библиотека" : "письмо");
        QTest::addRow("Russian-Tajik, %s", qPrintable(trigger))
            << 0 << russianTajik << trigger << (typing ? "ж" : "") << "книжка"
            << "китобча";
        QTest::addRow("Russian-to-Tajik, %s", qPrintable(trigger))
            << 2 << russianTajik << trigger << (typing ? "ж" : "") << "книжка"
            << "китобча";
    }
    QTest::newRow("empty box, activation") << 1 << ""
                                           << "activation"
                                           << ""
                                           << "алиф"
                                           << "";
}

void TestStoreReplaced::replacedStoreIsReopened() {
    QFETCH(int, direction);
    QFETCH(QString, typed);
    QFETCH(QString, trigger);
    QFETCH(QString, typedAfter);
    QFETCH(QString, headword);
    QFETCH(QString, article);
    const QStringList languageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};
    AppFixture app(kOldRu, kOldTj, LanguageManager::kRussian, {}, languageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    chooseDirection(app, direction);
    store::Dataset *list = app.dm().srWd->dataset();
    app.window().focusSearchBox();
    typeText(app.window().TEdit, typed);
    QCOMPARE(listRows(app), 2);
    const QString oldStore = app.store().dir() + "old.ADD"; // the replaced file stays reachable here
    QCOMPARE(::link(QFile::encodeName(app.store().storePath()).constData(),
                    QFile::encodeName(oldStore).constData()),
             0);

    QVERIFY(importReplacing(app.store(), kNewRu, kNewTj));
    // Nothing reads the store before the user does something: the old list is still shown.
    QCOMPARE(listRows(app), 2);

    if (trigger == "activation") {
        activateAgain(app);
        QTRY_COMPARE(listRows(app), 4);
    } else if (trigger == "typing") {
        typeText(app.window().TEdit, typedAfter);
        QCOMPARE(listRows(app), 4);
    } else if (trigger == "enter") {
        QTest::keyClick(app.window().TEdit, Qt::Key_Return);
        QCOMPARE(listRows(app), 4);
        const std::vector<TCardFrm *> cards = app.window().cards();
        QCOMPARE(cards.size(), size_t(1));
        QCOMPARE(cards.back()->windowTitle(), headword);
        QVERIFY2(cards.back()->viewer()->toPlainText().contains(article),
                 qPrintable(cards.back()->viewer()->toPlainText()));
    } else if (trigger == "language") {
        app.window().dxBarButton4->trigger();
        QCOMPARE(listRows(app), 4);
        QCOMPARE(app.window().CnLangManager1->CurrentLanguageIndex(), LanguageManager::kEnglish);
        // Saved into the new store; the old file, which nobody will open again, was not written.
        QCOMPARE(storedLang(app.store().storePath(), app.store().password()),
                 qint64(LanguageManager::kEnglish));
        QCOMPARE(storedLang(oldStore, app.store().password()), qint64(LanguageManager::kRussian));
    }
    QCOMPARE(app.messages, QStringList());
    QCOMPARE(app.window().dxNaprPerev->currentIndex(), direction);
    QCOMPARE(app.dm().srWd->dataset(), list);
    QCOMPARE(app.window().TEdit->text(), typed + typedAfter);
    QCOMPARE(currentHeadword(app), headword);
    QVERIFY(!app.dm().AdsCn->storeReplaced());
    // The reopened store is the one in use from now on: the next lookup finds what only it holds.
    app.window().TEdit->clear();
    typeText(app.window().TEdit, direction == 1 ? "али" : "биб");
    QCOMPARE(currentHeadword(app), QString(direction == 1 ? "алиф" : "библиотека"));
    QCOMPARE(app.messages, QStringList());
}

void TestStoreReplaced::replacementThatCannotBeOpened() {
    const QStringList languageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};
    AppFixture app(kOldRu, kOldTj, LanguageManager::kRussian, {}, languageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    app.window().focusSearchBox();
    typeText(app.window().TEdit, "кито");
    const QString oldStore = app.store().dir() + "old.ADD";
    QCOMPARE(::link(QFile::encodeName(app.store().storePath()).constData(),
                    QFile::encodeName(oldStore).constData()),
             0);
    // A store made with another key is renamed over the store; the key file still holds the old key.
    StoreFixture rebuilt(kNewRu, kNewTj, LanguageManager::kRussian);
    QCOMPARE(::rename(QFile::encodeName(rebuilt.storePath()).constData(),
                      QFile::encodeName(app.store().storePath()).constData()),
             0);

    // Told once; the old contents stay in use, and activating again or looking up says nothing more.
    activateAgain(app);
    QTRY_COMPARE(app.messages, QStringList{kWrongLogin});
    activateAgain(app);
    QTest::qWait(50);
    QCOMPARE(listRows(app), 2);
    QCOMPARE(currentHeadword(app), QStringLiteral("китоб"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    QCOMPARE(app.window().cards().back()->windowTitle(), QStringLiteral("китоб"));
    QCOMPARE(app.takeMessages(), QStringList{kWrongLogin});

    // A language save cannot go anywhere: the interface switches, the box says why nothing was saved, and
    // neither file is written.
    app.window().dxBarButton4->trigger();
    QCOMPARE(app.takeMessages(), QStringList{kNotSaved + kWrongLogin});
    QCOMPARE(app.window().CnLangManager1->CurrentLanguageIndex(), LanguageManager::kEnglish);
    QCOMPARE(storedLang(app.store().storePath(), rebuilt.password()), qint64(LanguageManager::kRussian));
    QCOMPARE(storedLang(oldStore, app.store().password()), qint64(LanguageManager::kRussian));
    activateAgain(app);
    QTest::qWait(50);
    QCOMPARE(app.messages, QStringList()); // the save's box has told it already

    // With the new store's key in place the next activation opens it, silently.
    QVERIFY(store::writeKeyFile(app.store().keyFile(), rebuilt.password()));
    activateAgain(app);
    QTRY_COMPARE(listRows(app), 4);
    QCOMPARE(currentHeadword(app), QStringLiteral("китобат"));
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("кито"));
    app.window().dxBarButton4->trigger();
    QCOMPARE(storedLang(app.store().storePath(), rebuilt.password()), qint64(LanguageManager::kEnglish));
    QCOMPARE(app.messages, QStringList());
}

void TestStoreReplaced::saveNeverGoesToTheReplacedFile() {
    // Below the program's own check: the settings table refuses to write once the file under the store's
    // name is another, so a replacement between that check and the save loses nothing unseen.
    AppFixture app(kOldRu, kOldTj, LanguageManager::kRussian);
    QVERIFY(app.started());
    const QString oldStore = app.store().dir() + "old.ADD";
    QCOMPARE(::link(QFile::encodeName(app.store().storePath()).constData(),
                    QFile::encodeName(oldStore).constData()),
             0);
    QVERIFY(importReplacing(app.store(), kNewRu, kNewTj));
    const qint64 newLang = storedLang(app.store().storePath(), app.store().password());
    store::SettingsTable &setups = *app.dm().tbSetups;
    setups.edit();
    setups.setLang(LanguageManager::kEnglish);
    QString refusal;
    try {
        setups.post();
    } catch (const store::StoreError &e) {
        refusal = e.text();
    }
    // Said as what it is, not as the engine's "attempt to write a readonly database".
    QVERIFY2(refusal.contains(app.store().storePath() + " was replaced by another program"),
             qPrintable(refusal));
    QCOMPARE(storedLang(oldStore, app.store().password()), qint64(LanguageManager::kRussian));
    QCOMPARE(storedLang(app.store().storePath(), app.store().password()), newLang);
}

void TestStoreReplaced::searchInArticlesFollowsTheReplacement() {
    // The search-in-articles window reads through a connection of its own, kept from one search to the next.
    StoreFixture fx(kOldRu, kOldTj, 1);
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<FullTextWorker::Outcome> outcome;
    FullTextWorker worker([&fx] { return store::openDictionaryStore(fx.address(), store::OpenRequest()); },
                          [&](FullTextWorker::Outcome done) {
                              const std::lock_guard lock(mutex);
                              outcome = std::move(done);
                              arrived.notify_all();
                          });
    std::uint64_t generation = 0;
    auto headwordsFound = [&](const std::u16string &query) {
        std::unique_lock lock(mutex);
        outcome.reset();
        worker.request(++generation, query, store::DictTable::TajikRussian, 10);
        arrived.wait_for(lock, std::chrono::seconds(30), [&] { return outcome.has_value(); });
        QStringList found;
        if (!outcome)
            found << "<no answer>";
        else if (!outcome->error.empty())
            found << QString::fromStdString(outcome->error);
        else
            for (const store::fulltext::Hit &hit : outcome->result.hits)
                found << QString::fromStdU16String(hit.headword);
        return found;
    };
    QCOMPARE(headwordsFound(u"книга"), QStringList{"китоб"});
    QVERIFY(importReplacing(fx, kNewRu, kNewTj));
    QCOMPARE(headwordsFound(u"библиотека"), QStringList{"китобхона"});
    QCOMPARE(headwordsFound(u"книга"), QStringList());
}

QTEST_MAIN(TestStoreReplaced)
#include "test_store_replaced.moc"
