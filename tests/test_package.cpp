// The Debian package as a user gets it: built by CPack from this build tree, its files and computed
// dependencies, the desktop entry and AppStream metainfo through Debian's validators, and the installed tree
// (the package's data unpacked into a temporary root) started as the current user with empty XDG folders:
// the user's store is made from the packaged samples, the packaged sorbek-tool finds a sample word in it, a
// second start reuses it, and a language switch is saved in it.
#include "app/program.h"
#include "lang/languagemanager.h"
#include "settings/settings.h"
#include "store/file/keyfile.h"
#include "store/file/sqlite.h"
#include "tests/support/fileidentity.h"
#include "tests/support/process.h"
#include "ui/common/messages.h"
#include "ui/main/frmmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileName();
    void contents_data();
    void contents();
    void nothingOfAnyUserIsPackaged();
    void dependenciesAreComputed();
    void installableHere();
    void validators_data();
    void validators();
    void manualPages();
    void changelogNamesThisVersion();
    void copyrightIsMachineReadable();
    void lintianFindsNothing();
    void installedTreeMakesEachUserTheirOwnStore();

private:
    QString tool(const char *name) const { return QStandardPaths::findExecutable(QLatin1String(name)); }
    QString installed(const QString &relative) const { return m_root.filePath(relative); }
    QProcessEnvironment userEnvironment() const;
    QString userStore() const { return m_user.filePath("data/sorbek/DBase/sorbek.ADD"); }
    QString userKey() const { return m_user.filePath("data/sorbek/sorbek.key"); }

    QTemporaryDir m_out;  // the package
    QTemporaryDir m_root; // its data, unpacked
    QTemporaryDir m_user; // the user's home and XDG folders
    QString m_deb;
    QStringList m_files; // paths in the package, "./usr/..."
    QHash<QString, QString> m_links;
};

void TestPackage::initTestCase() {
    // The set-up installs these (scripts/setup.sh); without them nothing here can be checked.
    for (const char *needed :
         {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli", "file"}) {
        if (tool(needed).isEmpty())
            QFAIL(
                qPrintable(QStringLiteral("%1 is not installed (packages dpkg-dev, file, desktop-file-utils, "
                                          "appstream; scripts/setup.sh installs them)")
                               .arg(QLatin1String(needed))));
    }
    QVERIFY(m_out.isValid() && m_root.isValid() && m_user.isValid());
    const Run cpack = run(QStringLiteral(SORBEK_CPACK), {"-G", "DEB", "-B", m_out.path(), "--config",
                                                         SORBEK_BUILD_DIR "/CPackConfig.cmake"});
    QVERIFY2(cpack.exitCode == 0, cpack.out + cpack.err);
    const QStringList debs = QDir(m_out.path()).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = m_out.filePath(debs.first());
    qInfo("%s: %lld bytes", qPrintable(debs.first()), QFileInfo(m_deb).size());

    const Run list = run(tool("dpkg-deb"), {"-c", m_deb});
    QVERIFY2(list.exitCode == 0, list.err);
    // "drwxr-xr-x root/root 0 2026-01-01 00:00 ./usr/bin/" or "... ./usr/bin/sorbek -> ../lib/sorbek/sorbek"
    for (const QString &line : QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QLatin1String(" ./"));
        QVERIFY2(at > 0, qPrintable(line));
        QString path = line.mid(at + 1);
        if (const qsizetype arrow = path.indexOf(QLatin1String(" -> ")); arrow > 0) {
            m_links.insert(path.left(arrow), path.mid(arrow + 4));
            path = path.left(arrow);
        }
        QVERIFY2(line.contains(QLatin1String(" root/root ")), qPrintable(line));
        m_files << path;
    }
    const Run extract = run(tool("dpkg-deb"), {"-x", m_deb, m_root.path()});
    QVERIFY2(extract.exitCode == 0, extract.err);
}

void TestPackage::cleanupTestCase() {
    messages::setInterceptor({});
}

void TestPackage::fileName() {
    const Run arch = run(tool("dpkg"), {"--print-architecture"});
    QCOMPARE(QFileInfo(m_deb).fileName(),
             QStringLiteral("sorbek_%1_%2.deb").arg(QStringLiteral(SORBEK_VERSION), arch.out.trimmed()));
}

void TestPackage::contents_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "usr/lib/sorbek/sorbek" << true;
    QTest::newRow("English language file") << "usr/lib/sorbek/ENU.txt" << false;
    QTest::newRow("Russian language file") << "usr/lib/sorbek/RUS.txt" << false;
    QTest::newRow("tool") << "usr/bin/sorbek-tool" << true;
    QTest::newRow("tool's helper") << "usr/bin/sorbek-tool-store" << true;
    QTest::newRow("Tajik–Russian sample") << "usr/share/sorbek/data/tj-ru.tsv" << false;
    QTest::newRow("Russian–Tajik sample") << "usr/share/sorbek/data/ru-tj.tsv" << false;
    QTest::newRow("desktop entry") << "usr/share/applications/sorbek.desktop" << false;
    QTest::newRow("icon") << "usr/share/icons/hicolor/scalable/apps/sorbek.svg" << false;
    QTest::newRow("AppStream metainfo") << "usr/share/metainfo/tj.sorbek.Sorbek.metainfo.xml" << false;
    QTest::newRow("manual page of the program") << "usr/share/man/man1/sorbek.1.gz" << false;
    QTest::newRow("manual page of the tool") << "usr/share/man/man1/sorbek-tool.1.gz" << false;
    QTest::newRow("manual page of the tool's helper") << "usr/share/man/man1/sorbek-tool-store.1.gz" << false;
    QTest::newRow("copyright") << "usr/share/doc/sorbek/copyright" << false;
    QTest::newRow("changelog") << "usr/share/doc/sorbek/changelog.gz" << false;
}

void TestPackage::contents() {
    QFETCH(QString, path);
    QFETCH(bool, executable);
    QVERIFY2(m_files.contains("./" + path), qPrintable(m_files.join('\n')));
    const QFileInfo file(installed(path));
    QVERIFY(file.isFile() && !file.isSymLink());
    QCOMPARE(modeOf(file.filePath()), executable ? mode_t(0755) : mode_t(0644));
    if (executable) // stripped: no build paths or debug sections shipped
        QVERIFY2(run(tool("file"), {file.filePath()}).out.contains("stripped") &&
                     !run(tool("file"), {file.filePath()}).out.contains("not stripped"),
                 qPrintable(path));
}

void TestPackage::nothingOfAnyUserIsPackaged() {
    // The menu's command is a relative link to the program.
    QCOMPARE(m_links.value("./usr/bin/sorbek"), QStringLiteral("../lib/sorbek/sorbek"));
    // No store, key or settings file: with one beside the program every user would share it (read-only).
    for (const QString &path : m_files) {
        QVERIFY2(!path.contains("DBase") && !path.endsWith(".key") && !path.endsWith("dezodadi.ini") &&
                     !path.endsWith(".ADD"),
                 qPrintable(path));
        QVERIFY2(path.startsWith("./usr/"), qPrintable(path));
    }
}

void TestPackage::dependenciesAreComputed() {
    const Run fields =
        run(tool("dpkg-deb"), {"-f", m_deb, "Package", "Version", "Architecture", "Depends", "Recommends"});
    QVERIFY2(fields.exitCode == 0, fields.err);
    const QString text = QString::fromUtf8(fields.out);
    qInfo("%s", qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Package: sorbek\n")));
    QVERIFY(text.contains(QStringLiteral("Version: %1\n").arg(QStringLiteral(SORBEK_VERSION))));
    const QRegularExpression depends(QStringLiteral("^Depends: (.*)$"), QRegularExpression::MultilineOption);
    const QString list = depends.match(text).captured(1);
    // What the executables link, with the versions dpkg-shlibdeps derives from the symbols they use.
    for (const char *library : {"libc6 (>=", "libstdc++6 (>=", "libqt6core6 (>=", "libqt6gui6 (>=",
                                "libqt6widgets6 (>=", "libqt6svg6 (>=", "libsqlcipher0 (>="}) {
        QVERIFY2(list.contains(QLatin1String(library)), qPrintable(list));
    }
    // Loaded only for a store on a server, so no executable names it and it is recommended instead.
    QVERIFY2(!list.contains(QLatin1String("libpq5")), qPrintable(list));
    const QRegularExpression recommends(QStringLiteral("^Recommends: (.*)$"),
                                        QRegularExpression::MultilineOption);
    QVERIFY2(recommends.match(text).captured(1).contains(QLatin1String("libpq5")), qPrintable(text));
}

void TestPackage::installableHere() {
    // What `apt-get install ./sorbek_*.deb` would do, without doing it: every dependency can be had.
    const QString apt = tool("apt-get");
    if (apt.isEmpty())
        QSKIP("apt-get is not here (not a Debian system)");
    const Run simulate = run(apt, {"install", "--simulate", "--no-install-recommends", m_deb});
    QVERIFY2(simulate.exitCode == 0, simulate.out + simulate.err);
    QVERIFY2(simulate.out.contains("Inst sorbek "), simulate.out);
}

void TestPackage::validators_data() {
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList()
                                   << "usr/share/applications/sorbek.desktop";
    QTest::newRow("AppStream metainfo")
        << "appstreamcli" << QStringList({"validate", "--no-net", "--explain"})
        << "usr/share/metainfo/tj.sorbek.Sorbek.metainfo.xml";
}

void TestPackage::validators() {
    QFETCH(QString, validator);
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    const Run checked = run(tool(qPrintable(validator)), args << installed(file));
    QVERIFY2(checked.exitCode == 0, checked.out + checked.err);
    // Hints and notes are advice; a warning or an error is a fault.
    const QByteArray said = checked.out + checked.err;
    QVERIFY2(!said.contains("error") && !said.contains("warning") && !said.contains("\nW: ") &&
                 !said.contains("\nE: ") && !said.startsWith("W: ") && !said.startsWith("E: "),
             said);
}

void TestPackage::manualPages() {
    for (const char *page : {"sorbek.1.gz", "sorbek-tool.1.gz"}) {
        const Run unpacked =
            run(tool("gzip"), {"-dc", installed(QStringLiteral("usr/share/man/man1/") + page)});
        QVERIFY2(unpacked.exitCode == 0, unpacked.err);
        const QByteArray &text = unpacked.out;
        QVERIFY2(text.startsWith(".TH SORBEK"), page);
        QVERIFY2(text.contains("\"sorbek " SORBEK_VERSION "\""), page); // the version filled in
        QVERIFY2(!text.contains("@PROJECT_VERSION@"), page);
    }
}

void TestPackage::changelogNamesThisVersion() {
    const Run unpacked = run(tool("gzip"), {"-dc", installed("usr/share/doc/sorbek/changelog.gz")});
    QVERIFY2(unpacked.exitCode == 0, unpacked.err);
    // The top entry is the version being packaged: "sorbek (1.0.0.2) stable; urgency=medium".
    const QByteArray top = unpacked.out.left(unpacked.out.indexOf('\n'));
    QVERIFY2(top.startsWith("sorbek (" SORBEK_VERSION ") "), top);
}

void TestPackage::copyrightIsMachineReadable() {
    QFile file(installed("usr/share/doc/sorbek/copyright"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    QVERIFY(text.contains("\nFiles: *\n"));
    // The program's licence stays what the metainfo file says it is.
    QVERIFY(text.contains("\nLicense: LicenseRef-proprietary\n"));
}

void TestPackage::lintianFindsNothing() {
    const QString lintian = tool("lintian");
    if (lintian.isEmpty())
        QFAIL("lintian is not installed (scripts/setup.sh installs it)");
    // Tags this package carries on purpose, each for its reason:
    const QStringList tolerated = {
        // sorbek-tool is linked statically on purpose: a lookup that maps no libraries and applies no
        // relocations starts several times sooner, and scripts call it in loops (tools/CMakeLists.txt).
        QStringLiteral("statically-linked-binary [usr/bin/sorbek-tool]"),
    };
    // It reports what it finds (judged below); its exit status then says only whether it ran at all.
    const Run checked = run(lintian, {"--tag-display-limit", "0", "--fail-on", "none", m_deb});
    QVERIFY2(checked.exitCode == 0, checked.out + checked.err);
    QStringList faults;
    // "E: sorbek: tag-name [extra]" and "W: ..."; anything else (notes, overrides) is not a finding.
    for (const QString &line : QString::fromUtf8(checked.out + checked.err).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpression finding(QStringLiteral("^([EW]): sorbek[^:]*: (\\S+)(.*)$"));
        const QRegularExpressionMatch match = finding.match(line);
        if (match.hasMatch() &&
            !tolerated.contains(match.captured(2) + match.captured(3).trimmed().prepend(' ')))
            faults << line;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QProcessEnvironment TestPackage::userEnvironment() const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), m_user.filePath("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_user.filePath("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_user.filePath("data"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent")); // nothing of the build tree found
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void TestPackage::installedTreeMakesEachUserTheirOwnStore() {
    for (const char *dir : {"home", "config", "data"})
        QVERIFY(QDir().mkpath(m_user.filePath(dir)));
    QProcessEnvironment env = userEnvironment();
    env.insert(QStringLiteral("SORBEK_BENCH_STARTUP"), QStringLiteral("1")); // paint, report, quit

    // First start: the user's store made from the packaged samples, then the window as usual.
    const Run first = run(installed("usr/bin/sorbek"), {}, env, 120000);
    QVERIFY2(first.exitCode == 0, first.err);
    QVERIFY2(first.err.contains("startup-ms"), first.err);
    QVERIFY(QFile::exists(userStore()));
    QCOMPARE(modeOf(m_user.filePath("data/sorbek")), mode_t(0700));
    QCOMPARE(modeOf(userKey()), mode_t(0600));
    QCOMPARE(
        QDir(installed("usr/lib/sorbek")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"ENU.txt", "RUS.txt", "sorbek"}));

    // The packaged tool finds the same store by the same rule.
    const Run lookup =
        run(installed("usr/bin/sorbek-tool"), {"lookup", "--exact", "китоб"}, userEnvironment());
    QVERIFY2(lookup.exitCode == 0, lookup.err);
    QVERIFY2(lookup.out.startsWith("китоб\nсущ.\n1. книга\n"), lookup.out);
    const Run other = run(installed("usr/bin/sorbek-tool"),
                          {"lookup", "--direction", "ru-tj", "--exact", "книга"}, userEnvironment());
    QVERIFY2(other.out.startsWith("книга\n"), other.out + other.err);

    // A second start reuses the store.
    const Identity made = identityOf(userStore());
    const Run second = run(installed("usr/bin/sorbek"), {}, env, 120000);
    QVERIFY2(second.exitCode == 0, second.err);
    QCOMPARE(identityOf(userStore()), made);

    // A language switch is saved in the user's store: the program from the installed folder (its language
    // files), in this process so that the menu can be driven.
    QStringList shown;
    messages::setInterceptor([&shown](messages::Kind, const QString &text) { shown << text; });
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_user.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_user.filePath("data")));
    auto program = std::make_unique<Program>(AppSettings::load(installed("usr/lib/sorbek/")));
    QVERIFY2(program->start(), qPrintable(shown.join('\n')));
    program->mainWindow().dxBarButton4->trigger(); // English
    program.reset();
    program = std::make_unique<Program>(AppSettings::load(installed("usr/lib/sorbek/")));
    QVERIFY2(program->start(), qPrintable(shown.join('\n')));
    QCOMPARE(program->mainWindow().CnLangManager1->CurrentLanguageIndex(), 0);
    program.reset();
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    QCOMPARE(shown, QStringList());
    store::SqlDatabase db = store::SqlDatabase::open(userStore(), store::SqlDatabase::Mode::ReadOnly);
    store::unlockStore(db, store::readKeyFile(userKey()).value_or(QByteArray()));
    store::SqlStatement lang = db.prepare("SELECT Lang FROM Setups ORDER BY rowid");
    QVERIFY(lang.step());
    QCOMPARE(lang.int64(0), qint64(0));
}

QTEST_MAIN(TestPackage)
#include "test_package.moc"
