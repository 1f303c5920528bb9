// The settings file: INI reading and the defaults of every setting.
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void ini_data();
    void ini();
    void dbfPath_data();
    void dbfPath();
    void otherDefaults();
};

void TestSettings::ini_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("[PATHES]\nDBF_PATH=/data/\n") << "PATHES"
                           << "DBF_PATH"
                           << "/data/";
    QTest::newRow("names ignore case") << QByteArray("[pathes]\ndbf_path=/d/\n") << "PATHES"
                                       << "DBF_PATH"
                                       << "/d/";
    QTest::newRow("blanks around key and value")
        << QByteArray("[PATHES]\n  DBF_PATH =  /d/  \r\n") << "PATHES"
        << "DBF_PATH"
        << "/d/";
    QTest::newRow("quoted value keeps inner blanks")
        << QByteArray("[PATHES]\nDBF_PATH=\" /d d/ \"\n") << "PATHES"
        << "DBF_PATH"
        << " /d d/ ";
    QTest::newRow("backslashes and commas verbatim")
        << QByteArray("[PATHES]\nDBF_PATH=C:\\a,b\\\n") << "PATHES"
        << "DBF_PATH"
        << "C:\\a,b\\";
    QTest::newRow("key in another section") << QByteArray("[OTHER]\nDBF_PATH=/x/\n") << "PATHES"
                                            << "DBF_PATH"
                                            << "";
    QTest::newRow("first of repeated keys")
        << QByteArray("[PATHES]\nDBF_PATH=/a/\nDBF_PATH=/b/\n") << "PATHES"
        << "DBF_PATH"
        << "/a/";
    QTest::newRow("comment and junk lines")
        << QByteArray(";DBF_PATH=/c/\n[PATHES]\njunk\n=x\nDBF_PATH=/d/\n") << "PATHES"
        << "DBF_PATH"
        << "/d/";
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF[PATHES]\nDBF_PATH=/словарь/\n") << "PATHES"
                                    << "DBF_PATH"
                                    << "/словарь/";
    QTest::newRow("CR line ends") << QByteArray("[PATHES]\rDBF_PATH=/r/\r") << "PATHES"
                                  << "DBF_PATH"
                                  << "/r/";
}

void TestSettings::ini() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(IniFile::parse(content).value(section, key), expected);
}

void TestSettings::dbfPath_data() {
    QTest::addColumn<QByteArray>("file");  // "<none>": no settings file
    QTest::addColumn<QString>("expected"); // relative to the executable's directory when it starts with "~"
    QTest::newRow("no settings file") << QByteArray("<none>") << "~DBase/";
    QTest::newRow("no section") << QByteArray("[X]\nA=1\n") << "~DBase/";
    QTest::newRow("empty value") << QByteArray("[PATHES]\nDBF_PATH=\n") << "~DBase/";
    QTest::newRow("given, used verbatim") << QByteArray("[PATHES]\nDBF_PATH=/srv/dict/\n") << "/srv/dict/";
    QTest::newRow("no trailing separator kept")
        << QByteArray("[PATHES]\nDBF_PATH=/srv/dict\n") << "/srv/dict";
    // Relative paths mean the settings file's directory, whatever the working directory is.
    QTest::newRow("relative, from the settings file's directory")
        << QByteArray("[PATHES]\nDBF_PATH=data/DBase/\n") << "~data/DBase/";
    QTest::newRow("relative with ..") << QByteArray("[PATHES]\nDBF_PATH=../shared/\n") << "~../shared/";
    QTest::newRow("relative, no trailing separator") << QByteArray("[PATHES]\nDBF_PATH=dict\n") << "~dict";
}

void TestSettings::dbfPath() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QDir::separator();
    if (file != "<none>") {
        QFile f(exeDir + "dezodadi.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    if (expected.startsWith('~'))
        expected = exeDir + expected.mid(1);
    // Started elsewhere, the program reads the same path.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    const QString fromElsewhere = AppSettings::load(exeDir).dbfPath();
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(fromElsewhere, expected);
}

void TestSettings::otherDefaults() {
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QDir::separator();
    const AppSettings defaults = AppSettings::load(exeDir);
    QCOMPARE(defaults.keyFilePath(), exeDir + "sorbek.key");
    QVERIFY(!defaults.webSearchHost().isEmpty());
    QVERIFY(!defaults.webSearchCx().isEmpty());
    QFile f(exeDir + "dezodadi.ini");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[STORE]\nKEY_FILE=/etc/sorbek/key\n[WEBSEARCH]\nHOST=example.org\nCX=abc\n");
    f.close();
    const AppSettings given = AppSettings::load(exeDir);
    QCOMPARE(given.keyFilePath(), QStringLiteral("/etc/sorbek/key"));
    QCOMPARE(given.webSearchHost(), QStringLiteral("example.org"));
    QCOMPARE(given.webSearchCx(), QStringLiteral("abc"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[STORE]\nKEY_FILE=keys/sorbek.key\n");
    f.close();
    QCOMPARE(AppSettings::load(exeDir).keyFilePath(), exeDir + "keys/sorbek.key");
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
