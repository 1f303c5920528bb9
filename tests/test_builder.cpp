// The store builder as users run it: exit codes, messages naming file and line, atomic replacement of the
// store, the key file's permissions, and the password kept out of every output.
#include "store/file/keyfile.h"
#include "store/file/sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {
struct Run {
    // -1 also stands for a process that crashed or was killed, so it cannot be mistaken for an
    // exit code of the tool.
    int exitCode = -1;
    QString out;
    QString err;
};

// A file that cannot be read gives an empty array, which differs from the 32 bytes of a real
// digest.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The bytes are flushed when f goes out of scope, so a tool started afterwards reads the whole
// file. A failed QVERIFY leaves this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A temporary directory with two valid sources: two rows for acr_wt_ru and one for acr_wt_tj.
// Tests compare against these counts and texts, so a change here changes what they expect.
class Workspace {
public:
    Workspace() {
        // The doubled backslash puts the two characters \n into the file, which the builder has to
        // turn into a real line end.
        writeFile(path("ru.tsv"), "китоб\tкнига\nоб\tвода\\nжидкость\n");
        writeFile(path("tj.tsv"), "вода\tоб\n");
    }
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }
    QString store() const { return path("DBase/sorbek.ADD"); }
    QString key() const { return path("sorbek.key"); }

    // Over the store of an earlier build (these tests are about replacing one).
    Run build(const QStringList &extra = {}, const QString &ru = "ru.tsv") const {
        QProcess p;
        // Extra arguments go last, so a test can repeat an option that is already given.
        // usageErrors passes a second --tj-ru this way and expects the message to name that path,
        // and a bare --out at the end is left without its value.
        p.start(QStringLiteral(SORBEK_TOOL),
                QStringList{"build", "--tj-ru", path(ru), "--ru-tj", path("tj.tsv"), "--out", path("DBase"),
                            "--key-file", key(), "--overwrite"} +
                    extra);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Hidden files are listed too, so a working file that the builder leaves beside the store is
    // counted whether or not its name starts with a dot.
    QStringList leftovers() const {
        return QDir(path("DBase")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Rows of acr_wt_ru as stored bytes, by code order.
    QList<QByteArray> storedHeadwords() const {
        store::SqlDatabase db =
            store::SqlDatabase::open(store(), store::SqlDatabase::Mode::ReadWriteExisting);
        // value() throws when the key file cannot be read, so a missing key stops the test here.
        store::unlockStore(db, store::readKeyFile(key()).value());
        store::SqlStatement q = db.prepare("SELECT wrd, text FROM acr_wt_ru ORDER BY code");
        QList<QByteArray> rows;
        while (q.step())
            rows << q.bytes(0) + '|' + q.bytes(1);
        return rows;
    }

private:
    QTemporaryDir m_dir;
};
} // namespace

class TestBuilder : public QObject {
    Q_OBJECT
private slots:
    void buildsAndReports();
    void keyFileIsPrivateAndNeverPrinted();
    void badInput_data();
    void badInput();
    void acceptedOddities();
    void keepInvalidUtf8OnRequest();
    void usageErrors_data();
    void usageErrors();
    void tenMegabyteLines();
    void unwritableOrFullTarget_data();
    void unwritableOrFullTarget();
    void interruptedBuildLeavesOldStore_data();
    void interruptedBuildLeavesOldStore();
};

void TestBuilder::buildsAndReports() {
    Workspace ws;
    const Run r = ws.build({"--lang", "1"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("2 rows in acr_wt_ru") && r.out.contains("1 rows in acr_wt_tj"),
             qPrintable(r.out));
    // The second article holds a real line end, which shows that the escape in the source was
    // decoded before storing.
    QCOMPARE(ws.storedHeadwords(), (QList<QByteArray>{"китоб|книга", "об|вода\nжидкость"}));
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
}

void TestBuilder::keyFileIsPrivateAndNeverPrinted() {
    Workspace ws;
    const Run first = ws.build();
    QCOMPARE(first.exitCode, 0);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(ws.key()).constData(), &st), 0);
    // The mask drops the file type bits. 0600 leaves read and write to the owner and nothing to
    // the group or others.
    QCOMPARE(st.st_mode & 0777, 0600u);
    const QByteArray password = store::readKeyFile(ws.key()).value();
    QCOMPARE(password.size(), store::kPasswordLength);
    QVERIFY(!first.out.contains(QString::fromLatin1(password)) &&
            !first.err.contains(QString::fromLatin1(password)));
    // A rebuild reuses the key, so the store and its key stay a pair.
    QCOMPARE(ws.build().exitCode, 0);
    QCOMPARE(store::readKeyFile(ws.key()).value(), password);
    // Reading the rows opens the rebuilt store with the key file, so this also shows that the two
    // still fit.
    QCOMPARE(ws.storedHeadwords().size(), 2);
    // Nothing of the key reaches the store file in the clear.
    QFile f(ws.store());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains(password));
}

void TestBuilder::badInput_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("message"); // after "<file>:"
    QTest::newRow("missing TAB") << QByteArray("а\tб\nслово без табуляции\n") << "2: no TAB";
    QTest::newRow("empty headword") << QByteArray("\tстатья\n") << "1: empty headword";
    QTest::newRow("blank headword") << QByteArray("ок\tх\n   \tстатья\n") << "2: empty headword";
    // The letter takes two bytes, so 76 of them make 152. The limit of 150 is in bytes: counted in
    // characters this headword would pass.
    QTest::newRow("headword over 150 bytes")
        << (QByteArray("\xD0\xB0").repeated(76) + "\tx\n") << "1: headword longer than 150";
    QTest::newRow("invalid UTF-8 headword")
        << QByteArray("\xEA\xED\xE8\xE3\xE0\tкнига\n") << "1: headword is not valid UTF-8";
    // The article stops after two bytes of a three-byte sequence, so the line end falls where the
    // third should be.
    QTest::newRow("invalid UTF-8 article")
        << QByteArray("а\tб\nв\t\xE2\x80\n") << "2: article is not valid UTF-8";
    // Four bytes that are valid by the UTF-8 standard, but the builder turns down characters above
    // U+FFFF with the same message.
    QTest::newRow("beyond the BMP") << QByteArray("смайл\t\xF0\x9F\x98\x80\n")
                                    << "1: article is not valid UTF-8";
    // The length is given because a C string would end at the zero byte. The eight bytes are 2 + 1
    // + 2 + 1 + 2, up to the last letter and without the line end.
    QTest::newRow("zero byte") << QByteArray("а\tб\0в\n", 8) << "1: zero byte";
    QTest::newRow("duplicate headword")
        << QByteArray("об\tвода\nкитоб\tкнига\nоб\tещё\n") << "3: duplicate headword (first on line 1)";
}

void TestBuilder::badInput() {
    QFETCH(QByteArray, source);
    QFETCH(QString, message);
    Workspace ws;
    // A good build comes first, so the failing one has an existing store that it must leave byte
    // for byte as it was.
    QCOMPARE(ws.build().exitCode, 0);
    const QByteArray before = fileHash(ws.store());
    writeFile(ws.path("bad.tsv"), source);
    const Run r = ws.build({}, "bad.tsv");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(ws.path("bad.tsv") + ":" + message), qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
}

void TestBuilder::acceptedOddities() {
    Workspace ws;
    // A byte-order mark, CR LF line ends, blank lines, a TAB inside the article and every escape.
    writeFile(ws.path("odd.tsv"), "\xEF\xBB\xBFкитоб\tкнига\r\n\r\nоб\tа\tб\\\\n\\t\\n\r\n");
    QCOMPARE(ws.build({}, "odd.tsv").exitCode, 0);
    QCOMPARE(ws.storedHeadwords(), (QList<QByteArray>{"китоб|книга", "об|а\tб\\n\t\n"}));
}

void TestBuilder::keepInvalidUtf8OnRequest() {
    Workspace ws;
    writeFile(ws.path("cp.tsv"), "\xEA\xED\xE8\xE3\xE0\t\xEA\xED\n");
    // The same source is refused first, so the option alone makes the difference. The bytes must
    // then come back unchanged.
    QCOMPARE(ws.build({}, "cp.tsv").exitCode, 1);
    QCOMPARE(ws.build({"--keep-invalid-utf8"}, "cp.tsv").exitCode, 0);
    QCOMPARE(ws.storedHeadwords(), QList<QByteArray>{"\xEA\xED\xE8\xE3\xE0|\xEA\xED"});
}

void TestBuilder::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    // 1 means that the build was tried and failed, 2 that the command line itself was wrong.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("source does not exist")
        << QStringList{"--tj-ru", "<dir>/nope.tsv"} << 1 << "nope.tsv: cannot read";
    QTest::newRow("missing --out") << QStringList{"--out"} << 2 << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "frobnicate";
    QTest::newRow("--lang not a number") << QStringList{"--lang", "ru"} << 2 << "--lang";
}

void TestBuilder::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    Workspace ws;
    // The data rows are made before a workspace exists, so <dir> stands in for its path until now.
    for (QString &a : args)
        a.replace("<dir>", ws.path(""));
    const Run r = ws.build(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // This workspace has had no earlier build, so a store here could come just from the failed
    // run.
    QVERIFY(!QFile::exists(ws.store()));
}

void TestBuilder::tenMegabyteLines() {
    Workspace ws;
    // The word is five two-byte letters and a space, 11 bytes, so 953250 repeats give 10485750
    // bytes, just under 10 MiB.
    const QByteArray article = QByteArray("маъно ").repeated(10 * 1024 * 1024 / 11);
    writeFile(ws.path("long.tsv"), "калон\t" + article + "\n");
    QCOMPARE(ws.build({}, "long.tsv").exitCode, 0);
    // The size covers headword, separator and article, so a line cut at some buffer's end would
    // show.
    QCOMPARE(ws.storedHeadwords().first().size(), qsizetype(QByteArray("калон|").size() + article.size()));
    writeFile(ws.path("longword.tsv"), QByteArray(10 * 1024 * 1024, 'a') + "\tx\n");
    const Run r = ws.build({}, "longword.tsv");
    QCOMPARE(r.exitCode, 1);
    // The failure text is cut to 300 characters in case the tool repeats the ten-megabyte
    // headword.
    QVERIFY2(r.err.contains("longword.tsv:1: headword longer than 150"), qPrintable(r.err.left(300)));
}

void TestBuilder::unwritableOrFullTarget_data() {
    QTest::addColumn<QString>("mountOptions");
    QTest::newRow("read-only directory") << "ro";
    QTest::newRow("disk full") << "size=512k";
}

void TestBuilder::unwritableOrFullTarget() {
    QFETCH(QString, mountOptions);
    Workspace ws;
    QCOMPARE(ws.build().exitCode, 0);
    const QByteArray before = fileHash(ws.store());
    const QString dir = ws.path("DBase");
    auto sh = [](const QString &cmd) { return QProcess::execute("sh", {"-c", cmd}); };
    // Root ignores file modes, so a small or read-only file system stands in for an unwritable or full disk.
    const QString saved = ws.path("saved.ADD");
    if (sh("cp '" + ws.store() + "' '" + saved + "' && mount -t tmpfs -o size=512k none '" + dir + "'") != 0)
        QSKIP("cannot mount a file system here");
    // Declared after ws, so it runs first at the end: the file system is unmounted before the
    // temporary directory is removed.
    const auto unmount = qScopeGuard([&] { sh("umount '" + dir + "'"); });
    // The mount hides the directory's old content, so the store is copied back into it. This has
    // to come before the remount, after which nothing can be written there.
    QCOMPARE(sh("cp '" + saved + "' '" + ws.store() + "'"), 0);
    if (mountOptions == "ro")
        QCOMPARE(sh("mount -o remount,ro '" + dir + "'"), 0);
    {
        // The block closes the file before the tool reads it. The 20000 rows come to nearly 900 kB
        // of source, more than the 512k the file system holds.
        QFile big(ws.path("big.tsv"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20000; ++i)
            big.write("слово" + QByteArray::number(i) + "\tстатья номер " + QByteArray::number(i) + "\n");
    }
    const Run r = ws.build({}, "big.tsv");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(dir), qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
}

void TestBuilder::interruptedBuildLeavesOldStore_data() {
    QTest::addColumn<int>("signalNumber");
    // SIGKILL cannot be caught, so the tool has no chance to clean up and the old store has to
    // survive by the way it is replaced. SIGTERM can be handled.
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("terminated") << int(SIGTERM);
}

void TestBuilder::interruptedBuildLeavesOldStore() {
    QFETCH(int, signalNumber);
    Workspace ws;
    QCOMPARE(ws.build().exitCode, 0);
    const QByteArray before = fileHash(ws.store());
    {
        QFile big(ws.path("big.tsv"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The source is large so that the build lasts long enough to be caught while it writes.
        for (int i = 0; i < 600000; ++i)
            big.write("слово" + QByteArray::number(i) + "\tстатья номер " + QByteArray::number(i) + "\n");
    }
    QProcess p;
    // Started directly, because Workspace::build waits for the end and the signal has to arrive
    // during the run.
    p.start(QStringLiteral(SORBEK_TOOL),
            {"build", "--tj-ru", ws.path("big.tsv"), "--ru-tj", ws.path("tj.tsv"), "--out", ws.path("DBase"),
             "--key-file", ws.key(), "--overwrite"});
    QVERIFY(p.waitForStarted());
    // Wait until the new store is being written, then interrupt the build.
    QTRY_VERIFY_WITH_TIMEOUT(ws.leftovers().size() > 1, 20000);
    ::kill(pid_t(p.processId()), signalNumber);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(fileHash(ws.store()), before);
    // The old store must also still open with the key file, not just keep its bytes.
    QCOMPARE(ws.storedHeadwords().size(), 2);
    // A working file may stay behind after SIGKILL, so the directory is checked for SIGTERM alone.
    if (signalNumber == SIGTERM)
        QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"}); // it cleaned up after itself
}

QTEST_GUILESS_MAIN(TestBuilder)
#include "test_builder.moc"
