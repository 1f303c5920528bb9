// What the program says at start-up about a key file that gives no password: exactly one message box of its
// own, with the program's title, naming the file and what is wrong with it (and the fix for one others may
// read), never the wrong-password text; start-up then fails, so the program ends with a non-zero status.
#include "app/program.h"
#include "settings/settings.h"
#include "store/file/keyfile.h"
#include "tests/support/storefixture.h"
#include "ui/common/apptitle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const Entries kRu = {{"китоб", "книга"}, {"об", "вода"}};
const Entries kTj = {{"вода", "об"}};

struct Box {
    QString title;
    QString text;
};

// Starts the program on the fixture's store and key file with real message boxes, reading and closing each
// box from inside its own event loop.
bool startWithRealBoxes(const StoreFixture &fx, QList<Box> &boxes) {
    QFile ini(fx.dir() + "dezodadi.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[PATHES]\nDBF_PATH=" + fx.dbfPath().toUtf8() + "\n[STORE]\nKEY_FILE=" + fx.keyFile().toUtf8() +
              "\n");
    ini.close();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            boxes.append({box->windowTitle(), box->text()});
            box->close();
        }
    });
    poll.start();
    Program program(AppSettings::load(fx.dir()));
    return program.start();
}
} // namespace

class TestKeyFileStartup : public QObject {
    Q_OBJECT
private slots:
    void keyFileProblemsAtStartUp_data();
    void keyFileProblemsAtStartUp();
};

void TestKeyFileStartup::keyFileProblemsAtStartUp_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // <key> and <store> stand for the paths; empty: start-up succeeds
    QTest::newRow("correct key opens") << "none"
                                       << "";
    QTest::newRow("missing") << "missing"
                             << "Файл ключа не найден: <key>";
    QTest::newRow("empty") << "empty"
                           << "Файл ключа пуст: <key>";
    QTest::newRow("only a line end") << "newline"
                                     << "Файл ключа пуст: <key>";
    QTest::newRow("unreadable (chmod 000)") << "unreadable"
                                            << "Нет прав на чтение файла ключа: <key>";
    QTest::newRow("directory") << "directory"
                               << "Файл ключа <key> не является обычным файлом";
    QTest::newRow("mode 0644") << "0644"
                               << "Файл ключа <key> доступен другим пользователям (права 0644). "
                                  "Выполните: chmod 600 <key>";
    QTest::newRow("mode 0620") << "0620"
                               << "Файл ключа <key> доступен другим пользователям (права 0620). "
                                  "Выполните: chmod 600 <key>";
    QTest::newRow("another owner") << "owner"
                                   << "Файл ключа <key> принадлежит другому пользователю (uid 65534). "
                                      "Используйте собственный файл ключа";
    // No key could open a store that is not there: that is the more useful thing to hear, as the tools say.
    QTest::newRow("key and store missing") << "both"
                                           << "БД не найдена в сервере: <store>";
}

void TestKeyFileStartup::keyFileProblemsAtStartUp() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    StoreFixture fx(kRu, kTj, 1);
    const QByteArray key = QFile::encodeName(fx.keyFile());
    if (fault == "missing") {
        QVERIFY(QFile::remove(fx.keyFile()));
    } else if (fault == "empty" || fault == "newline") {
        QVERIFY(QFile::resize(fx.keyFile(), 0));
        if (fault == "newline") {
            QFile f(fx.keyFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\n");
        }
    } else if (fault == "unreadable") {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its mode, so mode 000 hides nothing from it");
        QCOMPARE(::chmod(key.constData(), 0), 0);
    } else if (fault == "directory") {
        QVERIFY(QFile::remove(fx.keyFile()));
        QVERIFY(QDir().mkdir(fx.keyFile()));
    } else if (fault == "0644" || fault == "0620") {
        QCOMPARE(::chmod(key.constData(), mode_t(fault.toInt(nullptr, 8))), 0);
    } else if (fault == "owner") {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QCOMPARE(::chown(key.constData(), 65534, 65534), 0);
    } else if (fault == "both") {
        QVERIFY(QFile::remove(fx.keyFile()));
        QVERIFY(QFile::remove(fx.storePath()));
    }
    QList<Box> boxes;
    const bool started = startWithRealBoxes(fx, boxes);
    if (message.isEmpty()) {
        QVERIFY(started);
        QCOMPARE(boxes.size(), 0);
        return;
    }
    QVERIFY(!started); // the entry point then returns 1
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, apptitle::title());
    QCOMPARE(boxes.first().text,
             QString(message).replace("<key>", fx.keyFile()).replace("<store>", fx.storePath()));
}

QTEST_MAIN(TestKeyFileStartup)
#include "test_keyfile_startup.moc"
