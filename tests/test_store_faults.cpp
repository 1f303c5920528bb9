// Faults of the store file as a user meets them: what the program shows (one clear message each time), that
// it neither crashes nor hangs, and what is on disk afterwards.
#include "lang/languagemanager.h"
#include "store/datamodule/dmain.h"
#include "store/file/sqlite.h"
#include "tests/support/appfixture.h"
#include "ui/main/searchedit.h"

#include <QAction>
#include <QDir>

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// 3000 headwords, калима0 to калима2999, each with its phrase repeated ten times, make a file big
// enough that a third of it still holds the first pages.
const Entries kRu = [] {
    Entries e;
    for (int i = 0; i < 3000; ++i)
        e.append({"калима" + QByteArray::number(i), QByteArray("маънои калима ").repeated(10)});
    return e;
}();
const Entries kTj = {{"вода", "об"}};

const QString kWrongLogin = QStringLiteral("Неправильный пароль или имя пользователя");
const QString kBusy = QStringLiteral("Сервер БД недоступен. Повторите попытку через некоторое время");

// A second process holding the store locked until it is killed.
class LockingProcess {
public:
    // Returns only once the child holds the lock or has died. The child sends one byte after its
    // UPDATE; if it fails first, its exit closes the last write end of the pipe, read() gives 0
    // and ready() stays false.
    explicit LockingProcess(StoreFixture &fx) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            try {
                // Opened after the fork, because an SQLite connection and its file locks must not
                // be carried from one process into another.
                store::SqlDatabase db = fx.openRaw();
                db.exec("BEGIN EXCLUSIVE");
                // Assigns the value to itself in a transaction that is never committed, so killing
                // the holder leaves Lang as it was.
                db.exec("UPDATE Setups SET Lang = Lang");
                const char ok = 1;
                (void)!::write(ready[1], &ok, 1);
                for (;;)
                    ::pause(); // holding the lock until killed
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(ready[1]);
        char ok = 0;
        m_ready = ::read(ready[0], &ok, 1) == 1;
        ::close(ready[0]);
    }
    ~LockingProcess() { release(); }
    bool ready() const { return m_ready; }
    // Waiting for the killed child means its locks are gone on return. Setting m_pid to -1 makes a
    // second call, such as the destructor's, do nothing.
    void release() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Reads through a fresh connection, so the answer comes from the file and not from the program's
// own state. Without a row it gives -100, which no test accepts as a language.
qint64 storedLang(StoreFixture &fx) {
    store::SqlDatabase db = fx.openRaw();
    store::SqlStatement q = db.prepare("SELECT Lang FROM Setups ORDER BY rowid LIMIT 1");
    return q.step() ? q.int64(0) : -100;
}

// SQLite answers a sound file with the single row "ok" and a damaged one with rows describing the
// problems, so the first row decides.
bool integrityOk(StoreFixture &fx) {
    store::SqlDatabase db = fx.openRaw();
    store::SqlStatement q = db.prepare("PRAGMA integrity_check");
    return q.step() && q.bytes(0) == "ok";
}
} // namespace

class TestStoreFaults : public QObject {
    Q_OBJECT
private slots:
    void startUpFailures_data();
    void startUpFailures();
    void truncatedStoreStartsWithOneMessage();
    void lockedByAnotherProcessAtStartUp();
    void lockedByAnotherProcessDuringSave();
    void killedDuringTheLanguageSave();
};

// Each fault word selects a branch in startUpFailures(). The message is compared as a prefix, so
// whatever follows the colon is not checked.
void TestStoreFaults::startUpFailures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // "<own>": the store's own text, none of the fixed ones
    QTest::newRow("directory missing") << "nodir"
                                       << "БД не найдена в сервере: ";
    QTest::newRow("zero-length file") << "empty"
                                      << "<own>";
    QTest::newRow("random bytes") << "random" << kWrongLogin;
    QTest::newRow("wrong key file") << "wrongkey" << kWrongLogin;
    QTest::newRow("key file missing") << "nokey"
                                      << "Файл ключа не найден: ";
    QTest::newRow("store is a directory") << "isdir"
                                          << "БД не найдена в сервере: ";
}

// The lambda damages the finished store before the program starts on it; its QFile objects are
// closed on leaving their scope, so the writes are on disk by then.
void TestStoreFaults::startUpFailures() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    AppFixture app(kRu, kTj, 1, [&](StoreFixture &fx) {
        QFile store(fx.storePath());
        if (fault == "nodir") {
            QDir(fx.dbfPath()).removeRecursively();
        } else if (fault == "empty") {
            store.resize(0);
        } else if (fault == "random") {
            // Taken before open(), since WriteOnly truncates the file: asked afterwards, the size
            // would be 0 and no noise would be written.
            const qint64 size = store.size();
            store.open(QIODevice::WriteOnly);
            QByteArray noise(size, 0);
            for (auto &c : noise)
                c = char(QRandomGenerator::global()->bounded(256));
            store.write(noise);
        } else if (fault == "wrongkey") {
            QFile key(fx.keyFile());
            key.open(QIODevice::WriteOnly | QIODevice::Truncate);
            key.write("AAAAAAAAAAAAAAAA\n");
        } else if (fault == "nokey") {
            QFile::remove(fx.keyFile());
        } else if (fault == "isdir") {
            // The file has to go first, as mkpath() cannot create a directory under a name a file
            // holds.
            QFile::remove(fx.storePath());
            QDir().mkpath(fx.storePath());
        }
    });
    QVERIFY(!app.started());
    QCOMPARE(app.messages.size(), 1);
    // The store password never reaches a message.
    const QByteArray password = app.store().password();
    // Every string contains the empty one, so without this guard an empty password would fail the
    // check.
    if (!password.isEmpty())
        QVERIFY(!app.messages.first().contains(QString::fromLatin1(password)));
    if (message == "<own>") {
        QVERIFY(!app.messages.first().isEmpty());
        QVERIFY(app.messages.first() != kWrongLogin && app.messages.first() != kBusy);
        QVERIFY(!app.messages.first().startsWith(QStringLiteral("БД не найдена")));
    } else {
        QVERIFY2(app.messages.first().startsWith(message), qPrintable(app.messages.first()));
    }
}

void TestStoreFaults::truncatedStoreStartsWithOneMessage() {
    // The first pages survive, so the connection opens; the damage shows when the lists are read.
    AppFixture app(kRu, kTj, 1, [](StoreFixture &fx) {
        QFile store(fx.storePath());
        // A store of 900 KiB, for example, keeps its first 300 KiB.
        store.resize(store.size() / 3);
    });
    QVERIFY(app.messages.size() <= 1);
    if (!app.started())
        return; // refused at the connection: one message, checked above
    QCOMPARE(app.messages.size(), 1);
    app.showAndActivate();
    // The window still answers.
    app.window().TEdit->setText(QStringLiteral("калима1"));
    QVERIFY(app.window().isVisible());
}

void TestStoreFaults::lockedByAnotherProcessAtStartUp() {
    // Declared before app, so it is destroyed after it: the lock is held through the whole
    // start-up and the checks.
    std::unique_ptr<LockingProcess> lock;
    AppFixture app(kRu, kTj, 1, [&](StoreFixture &fx) { lock = std::make_unique<LockingProcess>(fx); });
    QVERIFY(lock->ready());
    QVERIFY(!app.started());
    QCOMPARE(app.messages, QStringList{kBusy});
}

void TestStoreFaults::lockedByAnotherProcessDuringSave() {
    QStringList languageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};
    AppFixture app(kRu, kTj, 1, {}, languageFiles);
    QVERIFY(app.started());
    {
        // The inner scope ends the lock before storedLang() below, which could not read the store
        // while another process holds it exclusively.
        LockingProcess lock(app.store());
        QVERIFY(lock.ready());
        app.window().dxBarButton4->trigger();
        QCOMPARE(app.messages.size(), 1);
        // The interface has switched to language 0 although the save failed; the file keeps the 1
        // it was created with.
        QCOMPARE(app.window().CnLangManager1->CurrentLanguageIndex(), 0);
    }
    QCOMPARE(storedLang(app.store()), 1);
    QVERIFY(integrityOk(app.store()));
}

void TestStoreFaults::killedDuringTheLanguageSave() {
    // All twelve rounds use this one store, so each child opens what the previous kill left
    // behind. No connection is open here when the process forks.
    StoreFixture fx(kRu, kTj, 1);
    // A child saves the language over and over; it is killed at an arbitrary moment of a write. Afterwards
    // the store opens, passes its integrity check, and holds either value, never a broken file.
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                TDMain dm;
                // Messages are swallowed. A failed connection exits with 3, which the WIFSIGNALED
                // check below reports instead of passing a round in which nothing was saved.
                if (!connectStoreFile(*dm.AdsCn, fx.dbfPath(), fx.password(), [](const QString &) {}))
                    ::_exit(3);
                dm.tbSetups->open();
                for (qint64 i = 0;; ++i) {
                    dm.tbSetups->close();
                    dm.tbSetups->open();
                    dm.tbSetups->edit();
                    // Alternates 0, 1, 0, 1, so successive posts store different values.
                    dm.tbSetups->setFieldValue("Lang", i % 2);
                    dm.tbSetups->post();
                }
            } catch (...) {
                ::_exit(3);
            }
        }
        // Waits 30 to 149 ms, so the kill lands at a different point each round, possibly before
        // the first save; the earlier value then stands, which the check allows.
        QTest::qSleep(30 + QRandomGenerator::global()->bounded(120));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY2(WIFSIGNALED(status), "the saving child stopped by itself");
        const qint64 lang = storedLang(fx);
        QVERIFY2(lang == 0 || lang == 1, qPrintable(QString::number(lang)));
        QVERIFY(integrityOk(fx));
    }
}

QTEST_MAIN(TestStoreFaults)
#include "test_store_faults.moc"
