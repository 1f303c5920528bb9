// `cmake --install` of this build tree into a staging folder (DESTDIR), then what users run from there: the
// files where the layout puts them, the installed sorbek-tool running a whole-store command through the
// helper beside it and finding the installation's store, and the installed program (started through its link)
// finding its store, key and language files beside its real path.
#include "lang/translationtable.h"
#include "settings/installation.h"
#include "tests/support/process.h"
#include "tests/support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {
constexpr const char *kPrefix = "/opt/sorbek";

// Nothing from the caller's environment that would point the tool or the program elsewhere; no PATH, so
// that neither can find a helper or a library of the build tree by searching.
QProcessEnvironment bareEnvironment() {
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QDir::tempPath());
    env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void programLinkLeadsToTheProgramFolder();
    void toolRunsStoreCommandsAndFindsTheInstallation();
    void programStartsWithItsFilesBesideItsRealPath();

private:
    QTemporaryDir m_stage;
    QString m_root; // the prefix inside the staging folder
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    QString programDir() const { return path(QStringLiteral("lib/sorbek")); }
};

void TestInstall::initTestCase() {
    QVERIFY(m_stage.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_stage.path());
    const Run install =
        run(QStringLiteral(SORBEK_CMAKE), {"--install", SORBEK_BUILD_DIR, "--prefix", kPrefix}, env, 300000);
    QVERIFY2(install.exitCode == 0, install.out + install.err);
    m_root = m_stage.path() + QLatin1String(kPrefix);
}

void TestInstall::layout_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("executable");
    const QString bin = QStringLiteral(SORBEK_INSTALL_BINDIR) + QLatin1Char('/');
    const QString data = QStringLiteral(SORBEK_INSTALL_DATADIR) + QLatin1Char('/');
    QTest::newRow("the program in its own folder") << "lib/sorbek/sorbek" << true;
    QTest::newRow("English language file beside it") << "lib/sorbek/ENU.txt" << false;
    QTest::newRow("Russian language file beside it") << "lib/sorbek/RUS.txt" << false;
    QTest::newRow("the program's link") << bin + "sorbek" << true;
    QTest::newRow("the tool") << bin + "sorbek-tool" << true;
    QTest::newRow("the tool's helper beside it") << bin + "sorbek-tool-store" << true;
    QTest::newRow("manual page") << QStringLiteral(SORBEK_INSTALL_MANDIR) + "/man1/sorbek-tool.1.gz" << false;
    QTest::newRow("desktop entry") << data + "applications/sorbek.desktop" << false;
    QTest::newRow("icon") << data + "icons/hicolor/scalable/apps/sorbek.svg" << false;
    QTest::newRow("AppStream metainfo") << data + "metainfo/tj.sorbek.Sorbek.metainfo.xml" << false;
    QTest::newRow("program's manual page")
        << QStringLiteral(SORBEK_INSTALL_MANDIR) + "/man1/sorbek.1.gz" << false;
    // Where each user's first store is made from, and where the program finds them from its folder.
    // (the program's folder is lib/sorbek under the prefix)
    const QString samples = QString::fromStdString(sampleSourcesDirectory("/lib/sorbek/")).mid(1);
    QTest::newRow("Tajik–Russian sample") << samples + "tj-ru.tsv" << false;
    QTest::newRow("Russian–Tajik sample") << samples + "ru-tj.tsv" << false;
}

void TestInstall::layout() {
    QFETCH(QString, file);
    QFETCH(bool, executable);
    const QFileInfo info(path(file));
    QVERIFY2(info.exists() && info.isFile(), qPrintable(info.filePath()));
    QCOMPARE(info.isExecutable(), executable);
}

void TestInstall::programLinkLeadsToTheProgramFolder() {
    const QFileInfo link(path(QStringLiteral(SORBEK_INSTALL_BINDIR "/sorbek")));
    QVERIFY(link.isSymLink());
    // Relative, so that the staged tree works wherever it is unpacked.
    const std::filesystem::path target =
        std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString());
    QVERIFY2(target.is_relative(), target.c_str());
    QCOMPARE(link.canonicalFilePath(), QFileInfo(programDir() + "/sorbek").canonicalFilePath());
}

void TestInstall::toolRunsStoreCommandsAndFindsTheInstallation() {
    // `build` runs in sorbek-tool-store, which the installed tool must find beside itself (there is no PATH).
    QTemporaryDir sources;
    QVERIFY(sources.isValid());
    const QString tjRu =
        StoreFixture::writeTsv(sources.filePath("tj-ru.tsv"), {{"китоб", "книга"}, {"об", "вода"}});
    const QString ruTj = StoreFixture::writeTsv(sources.filePath("ru-tj.tsv"), {{"вода", "об"}});
    const QString tool = path(QStringLiteral(SORBEK_INSTALL_BINDIR "/sorbek-tool"));
    const Run build = run(tool,
                          {"build", "--tj-ru", tjRu, "--ru-tj", ruTj, "--out", programDir() + "/DBase",
                           "--key-file", programDir() + "/sorbek.key", "--lang", "0"},
                          bareEnvironment());
    QVERIFY2(build.exitCode == 0, build.err.constData());
    QVERIFY(QFile::exists(programDir() + "/DBase/sorbek.ADD"));

    // With no --store and no environment, the lookup reads the installation's store: the program's folder as
    // the install laid it out.
    const Run lookup = run(tool, {"lookup", "кит"}, bareEnvironment());
    QVERIFY2(lookup.exitCode == 0, lookup.err.constData());
    QCOMPARE(lookup.out, QByteArray("китоб\nкнига\n"));
    const Run other = run(tool, {"lookup", "--direction", "ru-tj", "вода"}, bareEnvironment());
    QCOMPARE(other.out, QByteArray("вода\nоб\n"));
}

void TestInstall::programStartsWithItsFilesBesideItsRealPath() {
    if (!QFile::exists(programDir() + "/DBase/sorbek.ADD"))
        QSKIP("needs the store the previous test built with the installed tool");
    // The language files where the program looks for them: beside its real path, not beside the link.
    const QString realDir = QFileInfo(path(QStringLiteral(SORBEK_INSTALL_BINDIR "/sorbek"))).canonicalPath();
    QCOMPARE(realDir, QFileInfo(programDir()).canonicalFilePath());
    for (const auto &[file, id] : {std::pair{"ENU", "1033"}, std::pair{"RUS", "1049"}}) {
        TranslationTable table;
        QVERIFY2(table.readFile(TranslationTable::languageFilePath(realDir + QLatin1Char('/'), file)), file);
        QCOMPARE(table.lookup(QStringLiteral("!LanguageID")), std::optional<QString>(id));
    }
    // Started through its link, it finds the settings, key and store beside its real path and paints its
    // window; the start-up probe then reports and ends the run. A store or key it cannot find would stop it
    // with a message instead.
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("SORBEK_BENCH_STARTUP"), QStringLiteral("1"));
    const Run started = run(path(QStringLiteral(SORBEK_INSTALL_BINDIR "/sorbek")), {}, env, 60000);
    QVERIFY2(started.exitCode == 0, started.err.constData());
    QVERIFY2(started.err.contains("startup-ms"), started.err.constData());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
