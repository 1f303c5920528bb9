// The connect procedure against real store files: each outcome shows exactly one message and leaves the
// connection closed.
#include "store/datamodule/connectstore.h"
#include "store/datamodule/storeconnection.h"
#include "tests/support/storefixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {
// Used for both arguments of the fixture wherever the contents do not matter to the test.
const Entries kEntries = {{"китоб", "книга"}, {"об", "вода"}};

struct Outcome {
    bool connected = false;
    QStringList messages;
};

// The connection lives for this one call, so each attempt starts from a new one and nothing stays
// open afterwards to disturb the next.
Outcome connectWith(const QString &dbfPath, const QByteArray &password,
                    const QString &user = QStringLiteral("adsSys")) {
    store::StoreConnection connection;
    Outcome outcome;
    outcome.connected = connectStoreFile(
        connection, dbfPath, password, [&](const QString &text) { outcome.messages << text; }, user);
    // A mismatch is reported as an extra message, so the tests that compare the message list fail
    // on it without a check of their own.
    if (outcome.connected != connection.isConnected())
        outcome.messages << QStringLiteral("<connection state disagrees with the result>");
    return outcome;
}

const QString kWrongLogin = QStringLiteral("Неправильный пароль или имя пользователя");
const QString kBusy = QStringLiteral("Сервер БД недоступен. Повторите попытку через некоторое время");
const QString kBlocked = QStringLiteral("Доступ к БД заблокировано для данного пользователя");
} // namespace

class TestConnect : public QObject {
    Q_OBJECT
private slots:
    void succeeds();
    void missingDirectoryNamesTheJoinedPath();
    void pathWithoutTrailingSeparator();
    void wrongPasswordOrUser_data();
    void wrongPasswordOrUser();
    void blockedUser();
    void lockedByAnotherConnection();
    void damagedFile_data();
    void damagedFile();
    void neverCreatesAStore();
};

void TestConnect::succeeds() {
    StoreFixture fx(kEntries, kEntries);
    const Outcome o = connectWith(fx.dbfPath(), fx.password());
    QVERIFY(o.connected);
    QVERIFY(o.messages.isEmpty());
}

void TestConnect::missingDirectoryNamesTheJoinedPath() {
    StoreFixture fx(kEntries, kEntries);
    // The added directory ends in a slash, so the message must show the path up to that slash
    // followed directly by the file name.
    const QString missing = fx.dir() + QStringLiteral("нет/");
    const Outcome o = connectWith(missing, fx.password());
    QVERIFY(!o.connected);
    QCOMPARE(o.messages, QStringList{QStringLiteral("БД не найдена в сервере: ") + missing + "sorbek.ADD"});
}

void TestConnect::pathWithoutTrailingSeparator() {
    StoreFixture fx(kEntries, kEntries);
    // The file name is appended to the path as given, with no separator put in: "DBase" and
    // "sorbek.ADD" become "DBasesorbek.ADD".
    const QString noSeparator = fx.dir() + QStringLiteral("DBase");
    const Outcome o = connectWith(noSeparator, fx.password());
    QVERIFY(!o.connected);
    QCOMPARE(o.messages,
             QStringList{QStringLiteral("БД не найдена в сервере: ") + fx.dir() + "DBasesorbek.ADD"});
}

// All three rows expect the same message, so the user is not told whether the name or the password
// was wrong.
void TestConnect::wrongPasswordOrUser_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("user");
    QTest::newRow("wrong password") << QByteArray("0123456789abcdef") << QStringLiteral("adsSys");
    QTest::newRow("empty password (no key file)") << QByteArray() << QStringLiteral("adsSys");
    QTest::newRow("unknown user") << QByteArray("<the store's own>") << QStringLiteral("guest");
}

void TestConnect::wrongPasswordOrUser() {
    QFETCH(QByteArray, password);
    QFETCH(QString, user);
    StoreFixture fx(kEntries, kEntries);
    // The password is known once the fixture exists, which is after the table was filled, so the
    // row carries a marker that is replaced here.
    if (password == "<the store's own>")
        password = fx.password();
    const Outcome o = connectWith(fx.dbfPath(), password, user);
    QVERIFY(!o.connected);
    QCOMPARE(o.messages, QStringList{kWrongLogin});
}

void TestConnect::blockedUser() {
    StoreFixture fx(kEntries, kEntries);
    // The password used below is the right one, leaving the blocked flag as the sole reason for
    // refusal.
    fx.exec("UPDATE Users SET blocked = 1 WHERE name = 'adsSys'");
    const Outcome o = connectWith(fx.dbfPath(), fx.password());
    QVERIFY(!o.connected);
    QCOMPARE(o.messages, QStringList{kBlocked});
}

void TestConnect::lockedByAnotherConnection() {
    StoreFixture fx(kEntries, kEntries);
    store::SqlDatabase other = fx.openRaw();
    // The exclusive transaction keeps other connections out until the rollback. Connecting
    // afterwards with the same arguments shows that the lock alone caused the refusal.
    other.exec("BEGIN EXCLUSIVE");
    const Outcome o = connectWith(fx.dbfPath(), fx.password());
    QVERIFY(!o.connected);
    QCOMPARE(o.messages, QStringList{kBusy});
    other.exec("ROLLBACK");
    QVERIFY(connectWith(fx.dbfPath(), fx.password()).connected);
}

void TestConnect::damagedFile_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected"); // empty: the store's own text, none of the fixed messages
    QTest::newRow("zero length") << "empty" << QString();
    QTest::newRow("truncated after the first page") << "truncate" << QString();
    // An encrypted file read with a key it was not made with is noise either way.
    QTest::newRow("random bytes") << "random" << kWrongLogin;
}

void TestConnect::damagedFile() {
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    Entries many;
    for (int i = 0; i < 2000; ++i)
        many.append({"слово" + QByteArray::number(i), QByteArray("статья ").repeated(20)});
    StoreFixture fx(many, kEntries);
    QFile file(fx.storePath());
    // Read before the damage, so that the noise replaces the file at its full former length.
    const qint64 size = file.size();
    if (damage == "empty") {
        QVERIFY(file.resize(0));
    } else if (damage == "truncate") {
        QVERIFY(file.resize(4096));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray noise(size, 0);
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator gen(42);
        for (auto &c : noise)
            c = char(gen.bounded(256));
        file.write(noise);
        file.close();
    }
    const Outcome o = connectWith(fx.dbfPath(), fx.password());
    if (o.connected) {
        // A truncated store may connect; its first read then fails with the store's own text (checked where
        // the datasets open).
        QCOMPARE(damage, QStringLiteral("truncate"));
        return;
    }
    QCOMPARE(o.messages.size(), 1);
    if (expected.isEmpty()) {
        QVERIFY(!o.messages.first().isEmpty());
        for (const QString &fixed : {kWrongLogin, kBusy, kBlocked})
            QVERIFY2(o.messages.first() != fixed, qPrintable(o.messages.first()));
        // Compared by its beginning, since that message goes on with the path.
        QVERIFY(!o.messages.first().startsWith(QStringLiteral("БД не найдена")));
    } else {
        QCOMPARE(o.messages.first(), expected);
    }
}

// The directory exists but is empty. A failed attempt must not leave a new file behind, which a
// database library may create on opening.
void TestConnect::neverCreatesAStore() {
    QTemporaryDir dir;
    const QString dbf = dir.path() + QLatin1Char('/');
    QVERIFY(!connectWith(dbf, "whatever").connected);
    QVERIFY(!QFile::exists(dbf + "sorbek.ADD"));
}

// No widgets are used here, so the test runs with a core application and needs no display.
QTEST_GUILESS_MAIN(TestConnect)
#include "test_connect.moc"
