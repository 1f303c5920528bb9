// The store password stays secret: the program and the builder never print it, whatever happens, and the key
// file is the only place it is written.
#include "store/core/secretfile.h"
#include "store/file/keyfile.h"
#include "tests/support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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
    void unsafeKeyFileIsRefused_data();
    void unsafeKeyFileIsRefused();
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

void TestSecrets::unsafeKeyFileIsRefused_data() {
    QTest::addColumn<QString>("kind"); // file (with mode and owner), fifo, directory, device
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<QString>("message"); // empty: the key is read
    const QString open = "is accessible to others (mode %1); run: chmod 600 <path>";
    QTest::newRow("0600") << "file" << 0600 << false << "";
    QTest::newRow("0400") << "file" << 0400 << false << "";
    QTest::newRow("0644 world-readable") << "file" << 0644 << false << open.arg("0644");
    QTest::newRow("0640 group-readable") << "file" << 0640 << false << open.arg("0640");
    QTest::newRow("0604 others read") << "file" << 0604 << false << open.arg("0604");
    QTest::newRow("0620 group writes") << "file" << 0620 << false << open.arg("0620");
    QTest::newRow("0602 others write") << "file" << 0602 << false << open.arg("0602");
    QTest::newRow("0666") << "file" << 0666 << false << open.arg("0666");
    QTest::newRow("another owner") << "file" << 0600 << true << "is owned by another user";
    QTest::newRow("fifo") << "fifo" << 0600 << false << "is not a regular file";
    QTest::newRow("directory") << "directory" << 0700 << false << "is not a regular file";
    QTest::newRow("/dev/zero") << "device" << 0 << false << "is not a regular file";
}

void TestSecrets::unsafeKeyFileIsRefused() {
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.path() + "/k";
    const QByteArray native = QFile::encodeName(path);
    if (kind == "file") {
        QVERIFY(store::writeKeyFile(path, "0123456789abcdef"));
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        if (otherOwner) {
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        }
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), mode_t(mode)), 0); // opening it must not wait for a writer
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else {
        path = "/dev/zero";
    }
    std::string error;
    const std::optional<std::string> line =
        store::readSecretLine(QFile::encodeName(path).toStdString(), &error);
    if (message.isEmpty()) {
        QVERIFY2(line.has_value(), error.c_str());
        QCOMPARE(*line, std::string("0123456789abcdef"));
        return;
    }
    QVERIFY(!line);
    const QString why = QString::fromStdString(error);
    QVERIFY2(why.startsWith("the key file " + path + " ") &&
                 why.contains(QString(message).replace("<path>", path)),
             qPrintable(why));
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
