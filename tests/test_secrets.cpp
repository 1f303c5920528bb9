// The store password stays secret: the program and the builder never print it, whatever happens, and the key
// file is the only place it is written.
#include "store/datamodule/keyfile.h"
#include "tests/support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {
const Entries kEntries = {{"китоб", "книга"}};

// A copy of the program beside its own settings file, the way an installation lays it out.
QString installProgram(const StoreFixture &fx) {
    const QString exe = fx.dir() + "sorbek";
    QFile::remove(exe);
    if (!QFile::copy(QStringLiteral(SORBEK_PROGRAM), exe))
        return {};
    QFile ini(fx.dir() + "dezodadi.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return {};
    ini.write("[PATHES]\nDBF_PATH=" + fx.dbfPath().toUtf8() + "\n");
    return exe;
}

// Runs the program for a moment (a message box may be waiting) and returns all it printed.
QByteArray runBriefly(const QString &exe) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {});
    p.waitForStarted();
    if (!p.waitForFinished(1500)) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAll();
}
} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void programNeverPrintsThePassword_data();
    void programNeverPrintsThePassword();
    void keyFileIsOwnerOnly();
    void wipedSecretIsGone();
};

void TestSecrets::programNeverPrintsThePassword_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("normal start") << "ok";
    QTest::newRow("wrong key") << "wrongkey";
    QTest::newRow("blocked user") << "blocked";
    QTest::newRow("damaged store") << "damaged";
}

void TestSecrets::programNeverPrintsThePassword() {
    QFETCH(QString, situation);
    StoreFixture fx(kEntries, kEntries);
    const QByteArray password = fx.password();
    QVERIFY(!password.isEmpty());
    if (situation == "wrongkey") {
        QFile key(fx.keyFile());
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("WrongWrongWrong1\n");
    } else if (situation == "blocked") {
        fx.exec("UPDATE Users SET blocked = 1");
    } else if (situation == "damaged") {
        QFile store(fx.storePath());
        QVERIFY(store.resize(store.size() / 2));
    }
    const QString exe = installProgram(fx);
    QVERIFY(!exe.isEmpty());
    const QByteArray output = runBriefly(exe);
    QVERIFY2(!output.contains(password), output.constData());
    QVERIFY(!output.contains("WrongWrongWrong1"));
}

void TestSecrets::keyFileIsOwnerOnly() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/k";
    QVERIFY(store::writeKeyFile(path, "0123456789abcdef"));
    QCOMPARE(QFile::permissions(path) &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());
    QCOMPARE(store::readKeyFile(path).value(), QByteArray("0123456789abcdef"));
    // Rewriting keeps it private and leaves no temporary copy behind.
    QVERIFY(store::writeKeyFile(path, "fedcba9876543210"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"k"});
}

void TestSecrets::wipedSecretIsGone() {
    QByteArray secret("0123456789abcdef");
    QByteArray keep = secret; // a shared copy must not be touched
    store::wipeSecret(secret);
    QVERIFY(secret.isEmpty());
    QCOMPARE(keep, QByteArray("0123456789abcdef"));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
