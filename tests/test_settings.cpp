// The settings file: INI reading, the defaults of every setting, and where an installation keeps its
// settings, store and key file (beside the program, or each user's own).
#include "settings/inivalues.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {
// A store file beside the program, as a portable installation has it.
bool plantStoreBeside(const QString &exeDir) {
    // Naming the file does not touch the disk, so the folder can be made afterwards, in the return
    // line, where && puts mkpath before open. The file stays empty: its presence is what makes an
    // installation portable. exeDir must end with a separator.
    QFile store(exeDir + "DBase/sorbek.ADD");
    return QDir().mkpath(exeDir + "DBase") && store.open(QIODevice::WriteOnly);
}

// Makes the missing parent folders first. A short or failed write counts as failure, and the file
// is closed on return, so the content is on disk for the load that follows.
bool writeFile(const QString &path, const QByteArray &content) {
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) &&
           f.write(content) == content.size();
}
} // namespace

// The data functions give rows to the test of the same name without "_data". Several tests change
// the working directory or the environment, which belong to the whole process, so each puts them
// back before its first comparison: a failed one returns at once.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void ini_data();
    void ini();
    void dbfPath_data();
    void dbfPath();
    void otherDefaults();
    void places_data();
    void places();
    void homeWithoutTheVariable();
};

// A key that is not found is expected as an empty text, the same as a key with an empty value.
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
    // The blanks before the CR go as well as those around the equals sign.
    QTest::newRow("blanks around key and value")
        << QByteArray("[PATHES]\n  DBF_PATH =  /d/  \r\n") << "PATHES"
        << "DBF_PATH"
        << "/d/";
    // The quotes are taken off after the trimming, so the blanks inside them survive at both ends.
    QTest::newRow("quoted value keeps inner blanks")
        << QByteArray("[PATHES]\nDBF_PATH=\" /d d/ \"\n") << "PATHES"
        << "DBF_PATH"
        << " /d d/ ";
    // Windows paths must come through whole. QSettings would treat the backslashes as escapes and
    // split the value at the comma.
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
    // A comment, a line without an equals sign and one without a name are each passed over, and
    // reading goes on to the real key.
    QTest::newRow("comment and junk lines")
        << QByteArray(";DBF_PATH=/c/\n[PATHES]\njunk\n=x\nDBF_PATH=/d/\n") << "PATHES"
        << "DBF_PATH"
        << "/d/";
    // The byte order mark must be skipped, or the first line would not begin with the bracket and
    // the section would be missed.
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF[PATHES]\nDBF_PATH=/словарь/\n") << "PATHES"
                                    << "DBF_PATH"
                                    << "/словарь/";
    // A lone CR ends a line too; otherwise the whole text would be one line and the key would not
    // be found.
    QTest::newRow("CR line ends") << QByteArray("[PATHES]\rDBF_PATH=/r/\r") << "PATHES"
                                  << "DBF_PATH"
                                  << "/r/";
}

void TestSettings::ini() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The view takes its length from the array rather than from a closing zero, and content lives
    // until the end of the function, so the view stays valid.
    const IniValues values =
        IniValues::parse(std::string_view(content.constData(), std::size_t(content.size())));
    // Unit for unit: QString::fromStdU16String would drop a leading U+FEFF the value holds.
    const std::u16string value16 = values.value(section.toStdU16String(), key.toStdU16String());
    QCOMPARE(QString(reinterpret_cast<const QChar *>(value16.data()), qsizetype(value16.size())), expected);
    // The command-line tool asks in UTF-8 and must read the same.
    QCOMPARE(QString::fromStdString(values.value(section.toStdString(), key.toStdString())), expected);
}

void TestSettings::dbfPath_data() {
    QTest::addColumn<QByteArray>("file");  // "<none>": no settings file
    QTest::addColumn<QString>("expected"); // relative to the executable's directory when it starts with "~"
    // (A program directory with neither a settings file nor a store is a per-user installation: see places.)
    QTest::newRow("no settings file, a store beside the program") << QByteArray("<none>") << "~DBase/";
    // No store is planted for the rows with a file: the settings file alone makes the directory a
    // portable installation.
    QTest::newRow("no section") << QByteArray("[X]\nA=1\n") << "~DBase/";
    // An empty value counts as not given, so the default applies, not an empty path.
    QTest::newRow("empty value") << QByteArray("[PATHES]\nDBF_PATH=\n") << "~DBase/";
    QTest::newRow("given, used verbatim") << QByteArray("[PATHES]\nDBF_PATH=/srv/dict/\n") << "/srv/dict/";
    // Nothing is added to the path, so code that appends a file name must not count on a separator
    // at its end.
    QTest::newRow("no trailing separator kept")
        << QByteArray("[PATHES]\nDBF_PATH=/srv/dict\n") << "/srv/dict";
    // Relative paths mean the settings file's directory, whatever the working directory is.
    QTest::newRow("relative, from the settings file's directory")
        << QByteArray("[PATHES]\nDBF_PATH=data/DBase/\n") << "~data/DBase/";
    // The two parts are simply joined: the expected path still holds the "..", so a reader that
    // tidied it up would fail here.
    QTest::newRow("relative with ..") << QByteArray("[PATHES]\nDBF_PATH=../shared/\n") << "~../shared/";
    QTest::newRow("relative, no trailing separator") << QByteArray("[PATHES]\nDBF_PATH=dict\n") << "~dict";
}

void TestSettings::dbfPath() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QDir::separator();
    // Each row gets either a settings file or a store, never both, and either one is enough for a
    // portable installation. The file is closed at the end of its block, which puts its content on
    // disk before the load.
    if (file != "<none>") {
        QFile f(exeDir + "dezodadi.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    } else {
        QVERIFY(plantStoreBeside(exeDir));
    }
    // For example, "~data/DBase/" becomes the executable's directory followed by data/DBase/,
    // while "/srv/dict/" stays as it is.
    if (expected.startsWith('~'))
        expected = exeDir + expected.mid(1);
    // Started elsewhere, the program reads the same path.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    const QString fromElsewhere = AppSettings::load(exeDir).dbfPath();
    // Goes back before the comparison, so a failing row does not leave later tests in the
    // temporary folder.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(fromElsewhere, expected);
}

// Loads three times from one directory: without a settings file, with all the values given, and
// with a relative key path. Each load reads the disk anew, so the file is closed before each one.
void TestSettings::otherDefaults() {
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QDir::separator();
    // Without a store here the directory would count as a per-user installation, and the key file
    // would be expected in the user's data folder.
    QVERIFY(plantStoreBeside(exeDir));
    const AppSettings defaults = AppSettings::load(exeDir);
    QCOMPARE(defaults.keyFilePath(), exeDir + "sorbek.key");
    // Only asks that some default exists, so the built-in values can change without touching this
    // test.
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
    // Replaces the earlier content, so the absolute KEY_FILE is gone and only the relative one is
    // read.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[STORE]\nKEY_FILE=keys/sorbek.key\n");
    f.close();
    QCOMPARE(AppSettings::load(exeDir).keyFilePath(), exeDir + "keys/sorbek.key");
}

// Each row sets up a program directory and a user's folders, then names the expected layout, paths
// and makesUserStore. Something beside the program decides for portable; otherwise the user's
// settings file is read, and what it leaves out falls back to the data folder.
void TestSettings::places_data() {
    // Paths name <prog> (the program's directory), <home>, <cfg> and <data> (what XDG_CONFIG_HOME and
    // XDG_DATA_HOME are set to; "" leaves a variable unset).
    QTest::addColumn<QString>("beside");    // "ini", "store", "empty DBase", "ini+store" or ""
    QTest::addColumn<QString>("xdgConfig"); // the variables' values
    QTest::addColumn<QString>("xdgData");
    QTest::addColumn<QByteArray>("userIni"); // <cfg>/sorbek/dezodadi.ini when not empty
    QTest::addColumn<bool>("perUser");
    QTest::addColumn<QString>("dbfPath");
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<bool>("makesUserStore");
    // Empty content means that the test writes no settings file for the user.
    const QByteArray none;
    QTest::newRow("portable: a settings file beside the program")
        << "ini"
        << "<cfg>"
        << "<data>" << none << false << "<prog>DBase/"
        << "<prog>sorbek.key" << false;
    QTest::newRow("portable: a store beside the program") << "store"
                                                          << "<cfg>"
                                                          << "<data>" << none << false << "<prog>DBase/"
                                                          << "<prog>sorbek.key" << false;
    // Portable wins outright: the user's /elsewhere/ must not leak into an installation that keeps
    // its data beside the program.
    QTest::newRow("portable: the user's settings file is not read")
        << "ini"
        << "<cfg>"
        << "<data>" << QByteArray("[PATHES]\nDBF_PATH=/elsewhere/\n") << false << "<prog>DBase/"
        << "<prog>sorbek.key" << false;
    // The folder alone does not make the installation portable; compare the row above, where it
    // holds a store file.
    QTest::newRow("an empty DBase folder is no store: per user")
        << "empty DBase"
        << "<cfg>"
        << "<data>" << none << true << "<data>/sorbek/DBase/"
        << "<data>/sorbek/sorbek.key" << true;
    QTest::newRow("neither: the user's XDG folders") << ""
                                                     << "<cfg>"
                                                     << "<data>" << none << true << "<data>/sorbek/DBase/"
                                                     << "<data>/sorbek/sorbek.key" << true;
    QTest::newRow("XDG variables unset: the home folder's defaults")
        << ""
        << ""
        << "" << none << true << "<home>/.local/share/sorbek/DBase/"
        << "<home>/.local/share/sorbek/sorbek.key" << true;
    // The XDG base directory rules call for absolute paths and have relative ones ignored, so the
    // result is the same as with the variables unset.
    QTest::newRow("relative XDG variables are ignored")
        << ""
        << "cfg"
        << "data" << QByteArray() << true << "<home>/.local/share/sorbek/DBase/"
        << "<home>/.local/share/sorbek/sorbek.key" << true;
    // Naming the store turns makesUserStore off: a place the user chose is not filled for them.
    // The key file was not named and keeps its default in the data folder.
    QTest::newRow("the user's settings file names the store: theirs to fill")
        << ""
        << "<cfg>"
        << "<data>" << QByteArray("[PATHES]\nDBF_PATH=/srv/dict/\n") << true << "/srv/dict/"
        << "<data>/sorbek/sorbek.key" << false;
    // Both paths start from <cfg>/sorbek, where the settings file lies, and not from the data
    // folder or the program's directory.
    QTest::newRow("relative paths in the user's settings file start beside it")
        << ""
        << "<cfg>"
        << "<data>" << QByteArray("[PATHES]\nDBF_PATH=mine/\n[STORE]\nKEY_FILE=k/my.key\n") << true
        << "<cfg>/sorbek/mine/"
        << "<cfg>/sorbek/k/my.key" << false;
    // Only DBF_PATH decides makesUserStore, so a key file of the user's own leaves it on.
    QTest::newRow("a key file alone in the user's settings: the store is still made")
        << ""
        << "<cfg>"
        << "<data>" << QByteArray("[STORE]\nKEY_FILE=/etc/sorbek.key\n") << true << "<data>/sorbek/DBase/"
        << "/etc/sorbek.key" << true;
    // With the variables unset the settings file lies under <home>/.config. Its empty DBF_PATH
    // counts as absent, so the store is still to be made in the default place.
    QTest::newRow("an empty DBF_PATH in the user's file: the default place")
        << ""
        << ""
        << "" << QByteArray("[PATHES]\nDBF_PATH=\n") << true << "<home>/.local/share/sorbek/DBase/"
        << "<home>/.local/share/sorbek/sorbek.key" << true;
}

// Checks each row twice: through InstallationSettings with the folders handed in, then through
// AppSettings, which finds them in the environment. Both must give the same paths.
void TestSettings::places() {
    QFETCH(QString, beside);
    QFETCH(QString, xdgConfig);
    QFETCH(QString, xdgData);
    QFETCH(QByteArray, userIni);
    QFETCH(bool, perUser);
    QFETCH(QString, dbfPath);
    QFETCH(QString, keyFile);
    QFETCH(bool, makesUserStore);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Ends with a slash because the file names are appended directly; that is why the rows write
    // "<prog>DBase/" but "<data>/sorbek/DBase/".
    const QString prog = root.filePath("lib/sorbek") + '/';
    const QString home = root.filePath("home");
    const QString cfg = root.filePath("config");
    const QString data = root.filePath("data");
    // The config and data folders are not made here, so most rows also show that loading works
    // while they do not exist.
    QVERIFY(QDir().mkpath(prog) && QDir().mkpath(home));
    // Takes its text by value, since replace() changes the string in place and the row's own text
    // is used again below.
    auto expand = [&](QString text) {
        return text.replace("<prog>", prog)
            .replace("<home>", home)
            .replace("<cfg>", cfg)
            .replace("<data>", data);
    };
    // The section holds nothing of use: it is the file's presence that counts. contains() lets one
    // value, such as "ini+store", ask for both things.
    if (beside.contains("ini"))
        QVERIFY(writeFile(prog + "dezodadi.ini", "[X]\n"));
    if (beside.contains("store"))
        QVERIFY(plantStoreBeside(prog));
    if (beside == "empty DBase")
        QVERIFY(QDir().mkpath(prog + "DBase"));
    // Only a value that begins with a placeholder becomes an absolute path. For "" and the
    // relative "cfg" the file goes to <home>/.config, where the program is expected to look
    // instead.
    const QString homeIniDir = xdgConfig.startsWith('<') ? expand(xdgConfig) : home + "/.config";
    if (!userIni.isEmpty())
        QVERIFY(writeFile(homeIniDir + "/sorbek/dezodadi.ini", userIni));

    UserFolders user;
    // These settings hold paths as bytes in the file system's encoding, so names are encoded on
    // the way in and decoded again for the comparisons.
    user.home = QFile::encodeName(home).toStdString();
    user.xdgConfigHome = QFile::encodeName(expand(xdgConfig)).toStdString();
    user.xdgDataHome = QFile::encodeName(expand(xdgData)).toStdString();
    const InstallationSettings settings =
        InstallationSettings::load(QFile::encodeName(prog).toStdString(), user);
    QCOMPARE(settings.places().layout == DataPlaces::Layout::PerUser, perUser);
    QCOMPARE(QFile::decodeName(settings.bytes(InstallationSettings::Setting::DbfPath).c_str()),
             expand(dbfPath));
    QCOMPARE(QFile::decodeName(settings.bytes(InstallationSettings::Setting::KeyFile).c_str()),
             expand(keyFile));
    QCOMPARE(settings.makesUserStore(), makesUserStore);
    // The program's face reads the same, through the environment.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_HOME"),
                     oldHome = qgetenv("HOME");
    // An empty text leaves the variable set but empty, which has to count the same as not set.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(expand(xdgConfig)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(expand(xdgData)));
    qputenv("HOME", QFile::encodeName(home));
    const AppSettings app = AppSettings::load(prog);
    // Put back before the comparisons, so that a failing row does not pass its folders on to the
    // rows and tests after it.
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("HOME", oldHome);
    QCOMPARE(app.dbfPath(), expand(dbfPath));
    QCOMPARE(app.keyFilePath(), expand(keyFile));
    QCOMPARE(app.makesUserStore(), makesUserStore);
}

// Without HOME the home folder must come from the user's entry in the password database, which the
// test looks up for itself to compare.
void TestSettings::homeWithoutTheVariable() {
    const QByteArray oldHome = qgetenv("HOME");
    qunsetenv("HOME");
    const UserFolders user = UserFolders::fromEnvironment();
    qputenv("HOME", oldHome);
    // The entry lies in storage owned by the C library: it must not be freed, and a later call may
    // overwrite it.
    const passwd *entry = ::getpwuid(::getuid());
    QVERIFY(entry && entry->pw_dir);
    QCOMPARE(QString::fromStdString(user.home), QString::fromLocal8Bit(entry->pw_dir));
    // Holds whether the data folder comes from XDG_DATA_HOME or from the home folder. The test for
    // empty comes first because the next part reads the first character.
    QVERIFY(!user.dataHome().empty() && user.dataHome()[0] == '/');
}

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
