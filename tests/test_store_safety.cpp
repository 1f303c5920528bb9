// What keeps a dictionary from being lost, damaged or left behind, tried the way a careful administrator
// would: sources that are pipes, FIFOs or standard input; imports that find nothing; export onto things that
// are not regular files and onto a full disk; two writers at once (the tools and the program's settings
// save); build over an existing store; interrupted and killed imports; endless lines and zero bytes; the
// modes of what the tools create; and the messages for UTF-16 text, unreadable and damaged stores, a wrong
// key, --limit, empty articles and repeated headwords.
#include "store/datamodule/settingstable.h"
#include "store/datamodule/storeconnection.h"
#include "store/file/keyfile.h"
#include "store/file/sqlite.h"
#include "store/file/writerlock.h"
#include "tests/support/storefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The outcome of one finished command. A process that crashed or was killed by a signal leaves
// exitCode at -1, and shell() uses -2 for a command it had to stop, so a check for one of the
// tool's own codes cannot be met by a crash or a hang.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// SORBEK_TOOL comes from the build and must expand to a string literal, as QStringLiteral takes
// nothing else.
QString tool() {
    return QStringLiteral(SORBEK_TOOL);
}

// Wraps text in single quotes for bash. Nothing can be escaped inside single quotes, so each quote
// in the text closes the string, adds an escaped quote and opens the string again: it's becomes
// 'it'\''s'.
QString quoted(const QString &text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// A shell command line, for the pipes, FIFOs, redirections and umasks the tests need. TOOL stands for the
// tool.
Run shell(QString command, int timeoutMs = 120000) {
    // The replacement covers the whole command, arguments included, so the word TOOL in capitals
    // must not turn up in a command for another purpose.
    command.replace(QStringLiteral("TOOL"), quoted(tool()));
    QProcess p;
    // It has to be bash rather than sh, because several data rows use process substitution,
    // <(...), which plain POSIX shells lack.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    // A command that hangs is killed and waited for again, so that the process has ended before p
    // is destroyed. The caller then sees -2 and the command itself in err, which the failure
    // messages print.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-2, QString(), QStringLiteral("timed out: ") + command};
    }
    // exitCode() means something after a normal exit alone, hence the check of exitStatus() before
    // it is used.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Tests take this hash of the store before and after a command to show that not one byte changed.
// A file that cannot be opened gives an empty array, which differs from any 32-byte SHA-256 value,
// so a store that has vanished does not pass for an unchanged one.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Creates the file or replaces all it held. The QVERIFY and QCOMPARE here return from this
// function alone: a failure marks the running test as failed, but the caller carries on with its
// next line.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives the file type bits and the permission bits together; callers mask with S_IFMT or 07777. It
// uses lstat, so a symbolic link is reported as a link and not as the file it leads to. A path
// that cannot be examined gives 0, which has no file type.
mode_t modeOf(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

const QByteArray kDslHeader = "#NAME \"Test\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n";

// Three entries in each format.
QByteArray threeEntries(const QString &format) {
    // A DSL card is a headword line followed by indented lines. The headwords and their order are
    // the same as in the tab-separated text below, which serves both "tsv" and "tabfile", so one
    // expected list fits all three formats.
    if (format == u"dsl")
        return kDslHeader + "китоб\n\tкнига\n\nоб\n\tвода\n\nхона\n\tдом\n";
    return "китоб\tкнига\nоб\tвода\nхона\tдом\n";
}

// A store in DBase/ with two rows in each table, its key beside it.
class Workspace {
public:
    // The store is made by the tool itself, and the key file, which does not exist yet, is made by
    // the same import. A constructor cannot return a failure and every later check would be
    // meaningless without a store, so qFatal ends the whole program here.
    Workspace() {
        writeFile(path("ru.tsv"), "ширин\tсладкий\nталх\tгорький\n");
        writeFile(path("tj.tsv"), "сладкий\tширин\nгорький\tталх\n");
        const Run r = run({"import", "--out", path("DBase"), "--key-file", key(), "--tj-ru", path("ru.tsv"),
                           "--ru-tj", path("tj.tsv")});
        if (r.exitCode != 0)
            qFatal("cannot make the workspace's store: %s", qPrintable(r.err));
    }
    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The key lies beside DBase and not inside it, so leftovers() can expect the store file to be
    // alone in its directory.
    QString key() const { return path(QStringLiteral("sorbek.key")); }
    QString storeDir() const { return path(QStringLiteral("DBase")); }
    QString store() const { return path(QStringLiteral("DBase/sorbek.ADD")); }
    // The import options every import here starts with, quoted for a shell.
    QString importLine() const {
        // The line ends in a space so that callers can append their options directly. Both paths
        // go in through one arg() call, so a "%2" that happened to be part of the first path would
        // not be taken for a placeholder.
        return QStringLiteral("TOOL import --out %1 --key-file %2 ").arg(quoted(storeDir()), quoted(key()));
    }

    // Starts the tool without a shell, so arguments reach it exactly as given and need no quoting;
    // an empty string stays an argument of its own. Tests that need pipes, redirections or a umask
    // go through shell() instead.
    static Run run(const QStringList &args) {
        QProcess p;
        p.start(tool(), args);
        p.waitForFinished(300000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Puts the store directory and the key first, then the caller's options, so a test names just
    // what it is about.
    Run import(const QStringList &args) const {
        return run(QStringList{"import", "--out", storeDir(), "--key-file", key()} + args);
    }
    Run verify() const { return run({"verify", "--store", storeDir(), "--key-file", key()}); }

    // Counts the rows by reading the store directly, independently of the tool's own report. The
    // connection is read-only and is unlocked with the key before the statement is prepared. The
    // table name is joined into the text because SQL cannot bind an identifier, so pass literals
    // here. A query that yields no row gives -1, which no count can equal.
    qint64 rows(const char *table) const {
        store::SqlDatabase db = store::SqlDatabase::open(store(), store::SqlDatabase::Mode::ReadOnly);
        store::unlockStore(db, store::readKeyFile(key()).value());
        store::SqlStatement q = db.prepare(QByteArray("SELECT count(*) FROM ") + table);
        return q.step() ? q.int64(0) : -1;
    }
    // Reads the headwords in the order of code, so that the list can be compared with an expected
    // one without sorting, unless the order of the imports themselves is open.
    QStringList headwords(const char *table) const {
        store::SqlDatabase db = store::SqlDatabase::open(store(), store::SqlDatabase::Mode::ReadOnly);
        store::unlockStore(db, store::readKeyFile(key()).value());
        store::SqlStatement q = db.prepare(QByteArray("SELECT wrd FROM ") + table + " ORDER BY code");
        QStringList out;
        while (q.step())
            out << QString::fromUtf8(q.bytes(0));
        return out;
    }
    QStringList leftovers() const {
        // Hidden is needed because the store under construction has a name that starts with a dot,
        // and System because Qt leaves out FIFOs, sockets and the like without it. Directories are
        // not listed.
        return QDir(storeDir()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the test it is named after. The tests share no state: each makes its own store in a
// temporary directory, mostly through Workspace, so they can be run singly or in any order.
class TestStoreSafety : public QObject {
    Q_OBJECT
private slots:
    void sourcesThatAreNotRegularFiles_data();
    void sourcesThatAreNotRegularFiles();
    void aSourceThatCannotBeReadFailsTheImport();
    void importsThatFindNothing_data();
    void importsThatFindNothing();
    void loneCarriageReturns_data();
    void loneCarriageReturns();
    void exportOntoWhatIsNotARegularFile_data();
    void exportOntoWhatIsNotARegularFile();
    void exportWritesRegularFilesAndStandardOutput();
    void exportOntoAFullDisk();
    void twoWritersAtOnce();
    void aWriterThatWaitsTooLongFails();
    void theProgramsSaveTakesTheWritersLock();
    void buildOverAnExistingStore();
    void endlessLinesAndZeroBytes_data();
    void endlessLinesAndZeroBytes();
    void killedImportLeavesNothingForLong();
    void interruptedImportSaysSo_data();
    void interruptedImportSaysSo();
    void failedImportLeavesNoDirectories();
    void createdDirectoriesAndStoreAreOwnerOnly();
    void clearMessages_data();
    void clearMessages();
    void unreadableStoreDirectory();
    void limitAcceptsEveryDocumentedValue_data();
    void limitAcceptsEveryDocumentedValue();
    void importAndVerifyAgreeOnEmptyArticles();
    void exportNotesRepeatedHeadwords();
    void unsafeKeyFileIsRefusedByEveryCommand_data();
    void unsafeKeyFileIsRefusedByEveryCommand();
    void deepStorePaths_data();
    void deepStorePaths();
};

// Each format is read through each kind of source. The texts in "how" are pieces of a bash command
// line, put after the options of the import.
void TestStoreSafety::sourcesThatAreNotRegularFiles_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("how"); // SOURCE is the path of a regular file holding three entries
    for (const char *format : {"tsv", "tabfile", "dsl"}) {
        // Bash replaces <(...) with a path such as /dev/fd/63 that leads to a pipe: it can be
        // opened by name, but it has no size and cannot be rewound.
        QTest::addRow("%s from a pipe", format) << format << "<(cat SOURCE)";
        QTest::addRow("%s from a FIFO", format) << format << "FIFO";
        // The "-" is the tool's argument; "< SOURCE" is a redirection that bash carries out and
        // the tool does not see.
        QTest::addRow("%s from standard input", format) << format << "- < SOURCE";
        // The first read ends after 7 bytes and the rest comes 0.3 s later. In the tab-separated
        // text the letters take two bytes each, so the cut falls inside the fourth letter of
        // "китоб" (bytes 7 and 8); in DSL it falls just after the opening quote of the name. A
        // reader that took a short read for the end of the file, or decoded each piece alone,
        // would fail here. "tail -c +8" starts at byte 8, so nothing is lost.
        QTest::addRow("%s from a pipe, slowly", format)
            << format << "<(head -c 7 SOURCE; sleep 0.3; tail -c +8 SOURCE)";
    }
}

void TestStoreSafety::sourcesThatAreNotRegularFiles() {
    QFETCH(QString, format);
    QFETCH(QString, how);
    Workspace ws;
    const QString source = ws.path("source");
    writeFile(source, threeEntries(format));
    QString setup;
    QString argument = how;
    // Opening a FIFO blocks until its other end is opened too, so cat has to run in the
    // background; in the foreground it would wait for a reader that is not started until cat is
    // done.
    if (how == u"FIFO") {
        const QString fifo = ws.path("fifo");
        setup = QStringLiteral("mkfifo %1 && (cat %2 > %1 &) && ").arg(quoted(fifo), quoted(source));
        argument = quoted(fifo);
    }
    // Done after the FIFO case, whose argument is already a finished path; the other rows still
    // hold the word SOURCE.
    argument.replace(QStringLiteral("SOURCE"), quoted(source));
    const Run r = shell(setup + ws.importLine() +
                        QStringLiteral("--replace --format %1 --table ru %2").arg(format, argument));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The two rows the workspace began with are gone from the table that was replaced, and the
    // check after this one shows that the other table kept its own.
    QCOMPARE(ws.headwords("acr_wt_ru"), (QStringList{"китоб", "об", "хона"}));
    QCOMPARE(ws.rows("acr_wt_tj"), 2);
}

void TestStoreSafety::aSourceThatCannotBeReadFailsTheImport() {
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    // A directory can be opened for reading on Linux, but reading from it fails with EISDIR. That
    // gives a real read error after a successful open, even when the tests run as root, whom file
    // modes would not stop.
    QDir(ws.dir()).mkdir("folder.tsv");
    const Run r = ws.import({"--replace", "--tj-ru", ws.path("folder.tsv")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(ws.path("folder.tsv") + ": cannot read: Is a directory"), qPrintable(r.err));
    // The error comes while the import is under way, yet the old store must still be in place byte
    // for byte.
    QCOMPARE(fileHash(ws.store()), before);
}

// All rows hold input that is well formed but has no entry in it. With --replace such a source
// would wipe a table, so it must be told apart from a source that does hold entries.
void TestStoreSafety::importsThatFindNothing_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes"); // "/dev/null" for the device itself
    QTest::newRow("empty TSV") << "tsv" << QByteArray();
    QTest::newRow("TSV holding only a byte-order mark") << "tsv" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("TSV of blank lines") << "tsv" << QByteArray("\n\r\n\n");
    QTest::newRow("empty tabfile") << "tabfile" << QByteArray();
    QTest::newRow("tabfile holding only a byte-order mark") << "tabfile" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("DSL header without cards") << "dsl" << kDslHeader;
    QTest::newRow("/dev/null as TSV") << "tsv" << QByteArray("/dev/null");
    QTest::newRow("/dev/null as tabfile") << "tabfile" << QByteArray("/dev/null");
}

void TestStoreSafety::importsThatFindNothing() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    QString source = QStringLiteral("/dev/null");
    // The device is passed by its own name and is not written to; the other rows become an
    // ordinary file in the workspace.
    if (bytes != "/dev/null") {
        source = ws.path("empty");
        writeFile(source, bytes);
    }
    // The first run leaves out --allow-empty and must be refused, with a message that names the
    // source, the table at stake and the option that permits it.
    const Run refused = ws.import({"--replace", "--format", format, "--tj-ru", source});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(source + ": no entries read; acr_wt_ru would be left empty") &&
                 refused.err.contains("--allow-empty"),
             qPrintable(refused.err));
    QCOMPARE(fileHash(ws.store()), before);
    // The hash has already shown the file to be unchanged; this shows that it still opens with its
    // key and holds the two original rows, the number the second run must bring down to 0.
    QCOMPARE(ws.rows("acr_wt_ru"), 2);
    // Said on purpose, the table is emptied; the other one is kept.
    const Run meant = ws.import({"--replace", "--allow-empty", "--format", format, "--tj-ru", source});
    QVERIFY2(meant.exitCode == 0, qPrintable(meant.err));
    QCOMPARE(ws.rows("acr_wt_ru"), 0);
    QCOMPARE(ws.rows("acr_wt_tj"), 2);
}

// Lines are counted by LF, and a CR is accepted just before an LF. The "line" column is where the
// first CR that stands elsewhere must be reported.
void TestStoreSafety::loneCarriageReturns_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::newRow("TSV with old Mac line ends") << "tsv" << QByteArray("китоб\tкнига\rоб\tвода\r") << 1;
    // The CRLF that ends the first line is fine; the fault is the CR within "вода" on the second.
    QTest::newRow("TSV with a CR inside a later line")
        << "tsv" << QByteArray("китоб\tкнига\r\nоб\tво\rда\r\n") << 2;
    QTest::newRow("tabfile with old Mac line ends")
        << "tabfile" << QByteArray("китоб\tкнига\rоб\tвода\r") << 1;
    QTest::newRow("UTF-8 DSL with old Mac line ends")
        << "dsl" << QByteArray(kDslHeader).replace('\n', '\r') + "китоб\r\tкнига\r" << 1;
    QByteArray utf16;
    for (const QChar c : QString::fromUtf8(kDslHeader + "китоб\n\tкни\rга\n")) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    QTest::newRow("UTF-16 DSL with a CR inside a line") << "dsl" << QByteArray("\xFF\xFE") + utf16 << 6;
}

void TestStoreSafety::loneCarriageReturns() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    Workspace ws;
    // Taken after the workspace is complete and before the import, so that any difference is the
    // import's doing.
    const QByteArray before = fileHash(ws.store());
    writeFile(ws.path("mac"), bytes);
    const Run r = ws.import({"--replace", "--format", format, "--tj-ru", ws.path("mac")});
    QCOMPARE(r.exitCode, 1);
    // The message has the form path:line: text. Path and number are checked together, as a right
    // text with a wrong line would send the user to the wrong place.
    QVERIFY2(r.err.contains(ws.path("mac") + ":" + QString::number(line) +
                            ": a carriage return (CR) that does not end a line"),
             qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
}

// Kinds of target that an export must not replace with a regular file. The symbolic link is there
// because the link has to be followed to find out what it leads to.
void TestStoreSafety::exportOntoWhatIsNotARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("character device") << "device";
    QTest::newRow("directory") << "directory";
    QTest::newRow("symbolic link to a FIFO") << "link";
}

void TestStoreSafety::exportOntoWhatIsNotARegularFile() {
    QFETCH(QString, kind);
    Workspace ws;
    QString out = ws.path("out");
    // The link row needs the FIFO as well, as the thing it points to. No one reads from that FIFO,
    // so an export that opened it for writing would block instead of exiting with a message.
    if (kind == u"fifo" || kind == u"link")
        QCOMPARE(::mkfifo(QFile::encodeName(ws.path("fifo")).constData(), 0600), 0);
    if (kind == u"fifo")
        out = ws.path("fifo");
    else if (kind == u"link")
        QVERIFY(QFile::link(ws.path("fifo"), out));
    else if (kind == u"device")
        out = QStringLiteral("/dev/null"); // only ever refused here
    else
        QVERIFY(QDir(ws.dir()).mkdir("out"));
    // The type comes from lstat, so in the link row it is the link itself that must survive, and
    // in the others the FIFO, the device or the directory.
    const mode_t typeBefore = modeOf(out) & S_IFMT;
    const Run r = Workspace::run(
        {"export", "--table", "ru", "--out", out, "--store", ws.storeDir(), "--key-file", ws.key()});
    QCOMPARE(r.exitCode, 1);
    // The beginning " is a" is common to the four kinds; the message must also point to "--out -",
    // the way to write into such a target on purpose.
    QVERIFY2(r.err.contains(out + " is a") && r.err.contains("--out -"), qPrintable(r.err));
    QCOMPARE(modeOf(out) & S_IFMT, typeBefore);
    // A temporary file would be made next to the target. For the device that would be /dev, which
    // is not the test's to examine, so that row is left out.
    if (kind != u"device")
        QCOMPARE(QDir(ws.dir()).entryList({".*export*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestStoreSafety::exportWritesRegularFilesAndStandardOutput() {
    Workspace ws;
    const QString exportLine = QStringLiteral("TOOL export --table ru --store %1 --key-file %2 --out ")
                                   .arg(quoted(ws.storeDir()), quoted(ws.key()));
    // The rows in the order in which the workspace imported them; an export has to give back the
    // same bytes.
    const QByteArray expected = "ширин\tсладкий\nталх\tгорький\n";
    // A new file follows the umask, as any program's new file does.
    Run r = shell("umask 027 && " + exportLine + quoted(ws.path("new.tsv")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // A new file asks for 0666, and the umask 027 takes away write for the group and everything
    // for others: 0666 & ~027 = 0640.
    QCOMPARE(modeOf(ws.path("new.tsv")) & 07777, mode_t(0640));
    QFile created(ws.path("new.tsv"));
    QVERIFY(created.open(QIODevice::ReadOnly));
    QCOMPARE(created.readAll(), expected);
    // An existing file keeps its mode; through a link the file it leads to is replaced, the link stays.
    writeFile(ws.path("old.tsv"), "old\n");
    // The mode 0604 is chosen to be unlike anything a new file would get: under the umask 077 used
    // next, that would be 0600. Finding 0604 afterwards therefore shows that the mode was carried
    // over.
    QVERIFY(::chmod(QFile::encodeName(ws.path("old.tsv")).constData(), 0604) == 0);
    QVERIFY(QFile::link(ws.path("old.tsv"), ws.path("link.tsv")));
    r = shell("umask 077 && " + exportLine + quoted(ws.path("link.tsv")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(modeOf(ws.path("old.tsv")) & 07777, mode_t(0604));
    // Had the export renamed its result onto the link's own path, a regular file would stand here
    // and old.tsv would still hold "old".
    QVERIFY(S_ISLNK(modeOf(ws.path("link.tsv"))));
    QFile replaced(ws.path("old.tsv"));
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), expected);
    // "--out -" with a redirection writes into a FIFO as it is.
    const QString fifo = ws.path("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader goes to the background first, because bash, on opening the FIFO for "> fifo",
    // waits until there is one. The tool itself just writes to its standard output.
    r = shell(QStringLiteral("(cat %1 > %2 &) ; ").arg(quoted(fifo), quoted(ws.path("through.tsv"))) +
              exportLine + "- > " + quoted(fifo) + " && wait && sleep 0.2");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(S_ISFIFO(modeOf(fifo)));
    // The background cat may still be writing when the shell returns, so the comparison is
    // repeated until it holds or its time is up.
    QTRY_COMPARE(fileHash(ws.path("through.tsv")),
                 QCryptographicHash::hash(expected, QCryptographicHash::Sha256));
}

void TestStoreSafety::exportOntoAFullDisk() {
    Workspace ws;
    {
        // The block closes the file, which writes out Qt's buffer, before the import reads it.
        QFile big(ws.path("big.tsv"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // A row takes 36 bytes plus the number twice, so 46 bytes for a five-digit one. All 20000
        // come to about 898 kB, more than 13 times what the 64 KiB file system below can hold, so
        // the export must run out of space part of the way through.
        for (int i = 0; i < 20000; ++i)
            big.write("слово" + QByteArray::number(i) + "\tстатья номер " + QByteArray::number(i) + "\n");
    }
    QCOMPARE(ws.import({"--replace", "--tj-ru", ws.path("big.tsv")}).exitCode, 0);
    const QString small = ws.path("small");
    // An empty directory to mount on; everything else, the store and the key included, stays
    // outside it, so that the export's output alone meets the full disk.
    QVERIFY(QDir(ws.dir()).mkdir("small"));
    // Root ignores file modes, so a small file system stands in for a full disk.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "none", small}) != 0)
        QSKIP("cannot mount a file system here");
    // Declared after the mount succeeded, so it does not run when the test is skipped. Guards run
    // in reverse order of declaration, so the unmount comes before the workspace is removed; a
    // mounted directory could not be deleted.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {small}); });
    const Run r = Workspace::run({"export", "--table", "ru", "--out", small + "/out.tsv", "--store",
                                  ws.storeDir(), "--key-file", ws.key()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(small + "/out.tsv: cannot write: No space left on device"), qPrintable(r.err));
    // The partial file must be gone too, under its final name or a hidden temporary one. This has
    // to be looked at while the file system is still mounted.
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestStoreSafety::twoWritersAtOnce() {
    Workspace ws;
    writeFile(ws.path("a.tsv"), "алиф\tа\nбе\tб\n");
    writeFile(ws.path("b.tsv"), "пе\tп\nте\tт\n");
    // Both imports are started while the lock is held, so both must wait and neither may read the old store
    // before the other has put its own in place.
    store::WriterLock::Failure failure;
    // The test process itself holds the lock. Without it, one import might finish before the other
    // had started, and the test would pass without the two ever meeting.
    store::WriterLock held = store::WriterLock::take(ws.store(), 0, {}, &failure);
    QVERIFY(held.held());
    QProcess first, second;
    // The two sources have no headword in common with each other or with the store, so neither
    // import can be refused for a duplicate.
    for (auto [p, file] : {std::pair{&first, "a.tsv"}, std::pair{&second, "b.tsv"}})
        p->start(tool(), {"import", "--out", ws.storeDir(), "--key-file", ws.key(), "--append", "--tj-ru",
                          ws.path(file)});
    QVERIFY(first.waitForStarted() && second.waitForStarted());
    QByteArray firstErr, secondErr;
    // Reading takes the text out of the process, and it may arrive in pieces, so it is gathered in
    // firstErr and secondErr over the repeated tries. The second process is asked once the first
    // has said that it is waiting.
    QTRY_VERIFY_WITH_TIMEOUT((firstErr += first.readAllStandardError()).contains("waiting") &&
                                 (secondErr += second.readAllStandardError()).contains("waiting"),
                             20000);
    // Released only now that both have reported waiting; whichever gets the lock first must finish
    // before the other reads the store.
    held.release();
    QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    // Which import goes first is left open, so the lists are sorted before they are compared. Six
    // words are expected, two from each import and the two original ones; had one import
    // overwritten the other's result, there would be four.
    QStringList words = ws.headwords("acr_wt_ru");
    words.sort();
    QStringList expected{"ширин", "талх", "алиф", "бе", "пе", "те"};
    expected.sort();
    QCOMPARE(words, expected);
    // The lock file and both temporary stores must be gone as well.
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
}

void TestStoreSafety::aWriterThatWaitsTooLongFails() {
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    writeFile(ws.path("a.tsv"), "алиф\tа\n");
    store::WriterLock::Failure failure;
    // Stays held until the end of the test, so both commands below have to run out of their
    // waiting time.
    const store::WriterLock held = store::WriterLock::take(ws.store(), 0, {}, &failure);
    QVERIFY(held.held());
    // The lock is held by this test, so its process number is the one the messages must give.
    const QString pid = QString::number(::getpid());
    const Run imported = ws.import({"--append", "--lock-wait", "1", "--tj-ru", ws.path("a.tsv")});
    QCOMPARE(imported.exitCode, 1);
    QVERIFY2(imported.err.contains("another writer (process " + pid + ") is changing") &&
                 imported.err.contains("nothing was changed"),
             qPrintable(imported.err));
    // --overwrite is needed to get as far as the lock: without it a build over an existing store
    // is refused beforehand with code 2, as buildOverAnExistingStore() shows.
    const Run built =
        Workspace::run({"build", "--overwrite", "--lock-wait", "1", "--tj-ru", ws.path("a.tsv"), "--ru-tj",
                        ws.path("a.tsv"), "--out", ws.storeDir(), "--key-file", ws.key()});
    QCOMPARE(built.exitCode, 1);
    QVERIFY2(built.err.contains("process " + pid), qPrintable(built.err));
    QCOMPARE(fileHash(ws.store()), before);
}

void TestStoreSafety::theProgramsSaveTakesTheWritersLock() {
    // This test goes through the program's own classes and not through the tool, so it uses a
    // store from StoreFixture instead of a Workspace.
    StoreFixture fx({{"об", "вода"}}, {{"вода", "об"}}, 1);
    store::StoreConnection connection;
    QStringList messages;
    QVERIFY2(
        connectStoreFile(connection, fx.dbfPath(), fx.password(), [&](const QString &m) { messages << m; }),
        qPrintable(messages.join('|')));
    store::SettingsTable setups(QStringLiteral("tbSetups"), &connection);
    setups.open();
    // Closes and opens the table before each save, so the second call starts from a freshly read
    // row and not from the edit that the refused save left behind.
    auto save = [&](qint64 lang) {
        setups.close();
        setups.open();
        setups.edit();
        setups.setFieldValue(QStringLiteral("Lang"), lang);
        setups.post();
    };
    {
        // The block ends the lock's lifetime before the second save. Holder and saver are the same
        // process here, so the lock must also keep out a second taker within one process, not just
        // other processes.
        store::WriterLock::Failure failure;
        const store::WriterLock held = store::WriterLock::take(fx.storePath(), 0, {}, &failure);
        QVERIFY(held.held());
        try {
            save(0);
            // Reached if save() returned without throwing. A StoreError is the expected way out,
            // and its code and text are then checked; other exceptions are not caught here.
            QFAIL("the save went ahead while another writer held the store");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.code(), store::kStoreBusy);
            QVERIFY2(e.text().contains(QString::number(::getpid())), qPrintable(e.text()));
        }
    }
    save(0); // once the writer is done, the save goes through
    // Moves to the first row before the value is read back, so that the check looks at the saved
    // row and not at what the edit left in place.
    setups.first();
    QCOMPARE(setups.fieldByName(QStringLiteral("Lang"))->asInteger(), std::optional<qint64>(0));
    // The save must give the lock up itself, although the connection and the table are still open
    // at this point.
    QVERIFY(!QFile::exists(store::writerLockPath(fx.storePath())));
}

void TestStoreSafety::buildOverAnExistingStore() {
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    // The sources and the key are all good, so the existing store is the one reason to refuse. The
    // code is 2 here, while imports that fail on their data or on the lock give 1.
    const Run r = Workspace::run({"build", "--tj-ru", ws.path("ru.tsv"), "--ru-tj", ws.path("tj.tsv"),
                                  "--out", ws.storeDir(), "--key-file", ws.key()});
    QCOMPARE(r.exitCode, 2);
    // Both ways forward must be named: import --replace, which keeps the store and changes a table
    // in it, and --overwrite, which lets the build go ahead.
    QVERIFY2(r.err.contains(ws.store() + " exists") && r.err.contains("import --replace") &&
                 r.err.contains("--overwrite"),
             qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
}

// None of these sources ever ends, so the tool must find the fault while reading and stop there;
// waiting for the end of the line or of the file would not terminate. In the C++ text the
// backslashes are doubled so that printf and tr receive them.
void TestStoreSafety::endlessLinesAndZeroBytes_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    for (const char *format : {"tsv", "tabfile"}) {
        QTest::addRow("%s: endless line", format) << format << "<(yes 'слово' | tr -d '\\n')"
                                                  << ":1: the line is longer than 64 MiB";
        // This line has no end either, but the zero byte has to be reported at once and not hidden
        // behind the length limit.
        QTest::addRow("%s: endless zeros", format) << format << "<(cat /dev/zero)"
                                                   << ":1: zero byte";
        QTest::addRow("%s: zero byte, then an endless line", format)
            << format << "<(printf 'a\\tb\\nc\\td\\0'; yes | tr -d '\\n')"
            << ":2: zero byte";
    }
    QTest::newRow("dsl: endless line") << "dsl"
                                       << "<(printf '#NAME \"T\"\\n'; yes 'слово' | tr -d '\\n')"
                                       << ":2: the line is longer than 64 MiB";
    // With CR in place of LF there is no line end at all. The CR must be judged by the character
    // after it, before the 64 MiB limit comes into play.
    QTest::newRow("dsl: endless old Mac line") << "dsl"
                                               << "<(yes 'слово' | tr '\\n' '\\r')"
                                               << ":1: a carriage return (CR) that does not end a line";
    QTest::newRow("dsl: zero byte in UTF-8") << "dsl"
                                             << "<(printf '#NAME \"T\"\\n\\xd0\\xb0\\0'; yes | tr -d '\\n')"
                                             << ":2: zero byte";
}

void TestStoreSafety::endlessLinesAndZeroBytes() {
    QFETCH(QString, format);
    QFETCH(QString, source);
    QFETCH(QString, message);
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    // Within a bound of memory that an endless line would soon pass. The address sanitizer reserves terabytes
    // of address space up front, so there the bound is left to the time limit.
#ifdef __SANITIZE_ADDRESS__
    const QString bound;
#else
    // ulimit -v counts in KiB, so this is about 1.9 GiB, some 30 times the 64 MiB a line may have:
    // ample for a reader that keeps to the limit, and soon used up by one that keeps on
    // collecting.
    const QString bound = QStringLiteral("ulimit -v 2000000; ");
#endif
    // A run that has not ended after 60 s comes back from shell() with the code -2 and fails the
    // next check.
    const Run r =
        shell(bound + ws.importLine() + "--replace --format " + format + " --table ru " + source, 60000);
    QCOMPARE(r.exitCode, 1);
    // The source is named by the path bash made for the process substitution. Its number is not
    // fixed, so just the beginning is checked.
    QVERIFY2(r.err.contains("/dev/fd/") && r.err.contains(message), qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
}

void TestStoreSafety::killedImportLeavesNothingForLong() {
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    const QString fifo = ws.path("fifo");
    // Nobody will write into this FIFO, so the import stays blocked on its source, which gives the
    // test a steady moment at which to kill it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    p.start(tool(), {"import", "--out", ws.storeDir(), "--key-file", ws.key(), "--replace", "--format", "tsv",
                     "--tj-ru", fifo});
    QVERIFY(p.waitForStarted());
    // Kept in a variable because processId() gives 0 once the process has ended, and the number is
    // needed again for the report below.
    const qint64 pid = p.processId();
    const QString temporary = ws.path(QStringLiteral("DBase/.sorbek.ADD.build-%1").arg(pid));
    // The import waits at the FIFO with its new store begun.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(temporary), 20000);
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(20000));
    // SIGKILL cannot be caught, so the tool had no chance to clean up. That the file is still
    // there is the starting point for the rest of the test.
    QVERIFY(QFile::exists(temporary));
    QCOMPARE(fileHash(ws.store()), before);

    // verify does not clear anything away: it fails with 1, names the file and says that the
    // process whose number the name carries is gone.
    const Run report = ws.verify();
    QCOMPARE(report.exitCode, 1);
    QVERIFY2(report.out.contains("leftovers: " + temporary) &&
                 report.out.contains(QStringLiteral("process %1 is gone").arg(pid)),
             qPrintable(report.out));
    // The next writer clears it away.
    writeFile(ws.path("a.tsv"), "алиф\tа\n");
    QCOMPARE(ws.import({"--append", "--tj-ru", ws.path("a.tsv")}).exitCode, 0);
    // The abandoned store and any lock left by the killed process must be gone, and the append
    // must not have been held up by them.
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
    const Run clean = ws.verify();
    // Once the leftovers are cleared, verify succeeds again, which shows that they were the one
    // thing it had objected to.
    QVERIFY2(clean.exitCode == 0 && clean.out.contains("leftovers: none"), qPrintable(clean.out));
}

// Unlike SIGKILL, both of these can be caught, so the tool is expected to clean up before it ends.
void TestStoreSafety::interruptedImportSaysSo_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestStoreSafety::interruptedImportSaysSo() {
    QFETCH(int, signalNumber);
    Workspace ws;
    const QByteArray before = fileHash(ws.store());
    const QString fifo = ws.path("fifo");
    // As in the killed import, a FIFO without a writer holds the tool at its source until the
    // signal arrives.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    p.start(tool(), {"import", "--out", ws.storeDir(), "--key-file", ws.key(), "--replace", "--format", "tsv",
                     "--tj-ru", fifo});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(ws.leftovers().size() == 3, 20000); // the store, the lock, the new store
    ::kill(pid_t(p.processId()), signalNumber);
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The whole of standard error is compared, so an additional message, such as one about the
    // source that could not be read to its end, would fail the test.
    QCOMPARE(err, QStringLiteral(
                      "sorbek-tool import: interrupted; nothing was changed (the store is as it was)\n"));
    QCOMPARE(fileHash(ws.store()), before);
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
}

void TestStoreSafety::failedImportLeavesNoDirectories() {
    Workspace ws;
    writeFile(ws.path("bad.tsv"), "no tab here\n");
    // Neither "new" nor anything below it exists, so the import has to make up to three
    // directories before it can build a store. The key is the workspace's own, and the line
    // without a tab makes the import fail.
    const Run r = Workspace::run({"import", "--out", ws.path("new/deeper/DBase"), "--key-file", ws.key(),
                                  "--tj-ru", ws.path("bad.tsv")});
    QCOMPARE(r.exitCode, 1);
    // If the topmost directory is gone, so are those below it. The workspace directory, which was
    // there before, must of course remain.
    QVERIFY(!QFileInfo::exists(ws.path("new")));
}

void TestStoreSafety::createdDirectoriesAndStoreAreOwnerOnly() {
    Workspace ws;
    const QString out = ws.path("made/DBase");
    // A umask of 000 takes nothing away, so the modes found below are those the tool asked for
    // itself. The key is to be made in the new directory "made" as well.
    const Run r = shell(QStringLiteral("umask 000 && TOOL import --out %1 --key-file %2 --tj-ru %3")
                            .arg(quoted(out), quoted(ws.path("made/sorbek.key")), quoted(ws.path("ru.tsv"))));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Each directory on the way is checked, not just the last, since the key lies in the outer
    // one.
    QCOMPARE(modeOf(ws.path("made")) & 07777, mode_t(0700));
    QCOMPARE(modeOf(out) & 07777, mode_t(0700));
    QCOMPARE(modeOf(out + "/sorbek.ADD") & 07777, mode_t(0600));
    // An import that replaces the store under a loose umask leaves it private too.
    const Run again =
        shell(QStringLiteral("umask 000 && TOOL import --out %1 --key-file %2 --replace --tj-ru %3")
                  .arg(quoted(out), quoted(ws.path("made/sorbek.key")), quoted(ws.path("ru.tsv"))));
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    // A replaced store is a newly made file, so its mode has to be set again and does not simply
    // stay as it was.
    QCOMPARE(modeOf(out + "/sorbek.ADD") & 07777, mode_t(0600));
    // The same for build, under the common umask 022, which would by itself leave directories at
    // 0755 and files at 0644.
    const Run built =
        shell(QStringLiteral("umask 022 && TOOL build --tj-ru %1 --ru-tj %2 --out %3 --key-file %4")
                  .arg(quoted(ws.path("ru.tsv")), quoted(ws.path("tj.tsv")), quoted(ws.path("built/DBase")),
                       quoted(ws.path("built/sorbek.key"))));
    QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    QCOMPARE(modeOf(ws.path("built/DBase")) & 07777, mode_t(0700));
    QCOMPARE(modeOf(ws.path("built/DBase/sorbek.ADD")) & 07777, mode_t(0600));
}

// The first column picks the situation that clearMessages() sets up. STORE in a message is
// replaced there by the full path of the store.
void TestStoreSafety::clearMessages_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("UTF-16 TSV with a mark") << "utf16-tsv"
                                            << "is UTF-16 (little-endian)";
    QTest::newRow("UTF-16 tabfile without a mark") << "utf16-tab"
                                                   << "is UTF-16 (big-endian)";
    QTest::newRow("damaged store, import") << "damaged-import"
                                           << "cannot open the store STORE";
    QTest::newRow("damaged store, export") << "damaged-export"
                                           << "cannot open the store STORE";
    QTest::newRow("damaged store, verify") << "damaged-verify"
                                           << "cannot open the store STORE";
    QTest::newRow("wrong key on import") << "wrong-key"
                                         << "cannot open the store STORE: wrong password";
}

void TestStoreSafety::clearMessages() {
    QFETCH(QString, what);
    QFETCH(QString, message);
    Workspace ws;
    // Done once the workspace exists, since its path is different in each run. Messages without
    // the word are left as they are.
    message.replace("STORE", ws.store());
    Run r;
    if (what.startsWith("utf16")) {
        // The little-endian file has a byte-order mark and the big-endian one has none, so the
        // latter must be recognised from its text alone. For "к", U+043A, the bytes are 3A 04 in
        // the first and 04 3A in the second.
        const bool little = what == u"utf16-tsv";
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray();
        for (const QChar c : QStringLiteral("китоб\tкнига\nоб\tвода\n")) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        const QString file = ws.path(little ? "utf16.tsv" : "utf16.tab");
        writeFile(file, bytes);
        r = ws.import({"--replace", "--tj-ru", file});
        // The message must contain a command that fits this very file: the right byte order and
        // its path.
        QVERIFY2(r.err.contains("iconv -f UTF-16" + QString(little ? "LE" : "BE") + " -t UTF-8 " + file),
                 qPrintable(r.err));
    } else if (what.startsWith("damaged")) {
        QFile store(ws.store());
        // ReadWrite keeps the rest of the file; WriteOnly on its own would make Qt empty it first.
        // Just the first 4096 bytes are overwritten, so the file is still there and readable, but
        // its beginning is not that of a store.
        QVERIFY(store.open(QIODevice::ReadWrite));
        store.seek(0);
        store.write(QByteArray(4096, 'x'));
        store.close();
        // ru.tsv repeats headwords the store already had, so --allow-duplicates is given to keep
        // them from being the reason for the refusal. The same holds for the wrong key below.
        if (what == u"damaged-import")
            r = ws.import({"--append", "--tj-ru", ws.path("ru.tsv"), "--allow-duplicates"});
        else if (what == u"damaged-export")
            r = Workspace::run({"export", "--table", "ru", "--out", ws.path("out.tsv"), "--store",
                                ws.storeDir(), "--key-file", ws.key()});
        else
            r = ws.verify();
    } else {
        // A properly written key file with a newly generated password: the key is in order in
        // itself but does not belong to this store.
        QVERIFY(store::writeKeyFile(ws.path("other.key"), store::generatePassword()));
        r = Workspace::run({"import", "--out", ws.storeDir(), "--key-file", ws.path("other.key"), "--append",
                            "--tj-ru", ws.path("ru.tsv"), "--allow-duplicates"});
    }
    // Any failure code will do, because the situations differ; the message is what tells whether
    // the tool failed for the right reason.
    QVERIFY2(r.exitCode != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestStoreSafety::unreadableStoreDirectory() {
    // The workspace is its owner's alone (0700): another user cannot enter it.
    Workspace ws;
    // No permission bit for the group or for others. The test depends on this, as the other user
    // must be stopped at the directory.
    QCOMPARE(modeOf(ws.dir()) & 077, mode_t(0));
    // The other user must reach the tool itself, wherever this tree was cloned (a private home, a folder
    // of mktemp -d): a copy of it and its helper in a folder everyone may enter.
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/sorbek-shared-tool-XXXXXX"));
    QVERIFY(shared.isValid());
    // QTemporaryDir makes its directory for the owner alone, so it is opened here to mode 0755:
    // the other user may enter and read it, but not write.
    QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::ExeOther));
    const QString toolDir = QFileInfo(tool()).absolutePath();
    for (const char *program : {"sorbek-tool", "sorbek-tool-store"})
        QVERIFY(QFile::copy(toolDir + '/' + program, shared.path() + '/' + program));
    const QString sharedTool = shared.path() + QStringLiteral("/sorbek-tool");
    // The three commands that just read a store. The key file is in the same closed directory, yet
    // the message has to name the store.
    for (const char *command : {"verify", "export", "lookup"}) {
        QStringList args{command, "--store", ws.storeDir(), "--key-file", ws.key()};
        // The export goes to standard output, so the other user needs no place where a file could
        // be written.
        if (QByteArray(command) == "export")
            args << "--table"
                 << "ru"
                 << "--out"
                 << "-";
        if (QByteArray(command) == "lookup")
            args << "об";
        QProcess p;
        p.start("setpriv",
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", sharedTool} + args);
        // A setpriv that is absent makes the wait fail, and one that cannot start the tool gives
        // 127. Standard error is read here only when the code is 127; reading empties it, and the
        // check below still needs it.
        if (!p.waitForFinished(60000) ||
            (p.exitCode() == 127 && p.readAllStandardError().contains("setpriv")))
            QSKIP("cannot run the tool as another user here");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The code 3 sets a store that cannot be reached apart from a failed run (1) and a refused
        // command line (2).
        QCOMPARE(p.exitCode(), 3);
        QVERIFY2(err.contains("cannot open the store " + ws.store() + ": permission denied"),
                 qPrintable(err));
    }
}

// The workspace has two rows in each table, so two lines are the most that can come back, whatever
// the limit.
void TestStoreSafety::limitAcceptsEveryDocumentedValue_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("lines");
    QTest::newRow("1") << "1" << 0 << 1;
    QTest::newRow("leading zeros") << "0002" << 0 << 2;
    // This is 2^63 - 1, where adding one to the limit would overflow a signed 64-bit number.
    QTest::newRow("the largest 64-bit value") << "9223372036854775807" << 0 << 2;
    // A number of 23 digits fits no 64-bit type; it must act as a very large limit and neither
    // wrap round nor be refused.
    QTest::newRow("beyond 64 bits") << "99999999999999999999999" << 0 << 2;
    QTest::newRow("0 is below the documented range") << "0" << 2 << 0;
    QTest::newRow("negative") << "-1" << 2 << 0;
}

void TestStoreSafety::limitAcceptsEveryDocumentedValue() {
    QFETCH(QString, limit);
    QFETCH(int, exitCode);
    QFETCH(int, lines);
    Workspace ws;
    // An empty prefix matches every headword, so the limit alone decides how many are listed. The
    // "--" ends the options, and the empty argument after it is the prefix.
    const Run r = Workspace::run(
        {"lookup", "--store", ws.storeDir(), "--key-file", ws.key(), "--prefix", "--limit", limit, "--", ""});
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    // The output ends in a line end, and "a\nb\n" split at each LF would give a third, empty
    // piece; skipping empty pieces gives 2, and gives 0 when nothing was printed.
    QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts).size(), lines);
}

void TestStoreSafety::importAndVerifyAgreeOnEmptyArticles() {
    Workspace ws;
    // The second line has its tab but nothing after it: an entry with an empty article, unlike a
    // line without a tab, which is an error.
    writeFile(ws.path("empty-article.tsv"), "китоб\tкнига\nишора\t\n");
    const Run imported = ws.import({"--replace", "--tj-ru", ws.path("empty-article.tsv")});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    const Run verified = ws.verify();
    // What the import accepted must not count as damage: verify mentions the one empty article and
    // still ends with 0.
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.out));
    QVERIFY2(verified.out.contains("  articles: 1 null or empty, 0 unreadable, 0 not strict UTF-8"),
             qPrintable(verified.out));
}

void TestStoreSafety::exportNotesRepeatedHeadwords() {
    Workspace ws;
    // "об" stands in rows 1, 2 and 4. The first is not a repetition, so the note must speak of 2
    // rows. A tabfile with repeated headwords is taken without --allow-duplicates.
    writeFile(ws.path("senses.tab"), "об\tвода\nоб\tсок\nхона\tдом\nоб\tблеск\n");
    QCOMPARE(ws.import({"--replace", "--tj-ru", ws.path("senses.tab")}).exitCode, 0);
    const Run r = Workspace::run({"export", "--table", "ru", "--out", ws.path("out.tsv"), "--store",
                                  ws.storeDir(), "--key-file", ws.key()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("note: 2 rows repeat the headword of an earlier row; import the file with "
                            "--allow-duplicates"),
             qPrintable(r.err));
    // The note tells the truth: without the option the file is refused, with it it is taken.
    QCOMPARE(ws.import({"--replace", "--tj-ru", ws.path("out.tsv")}).exitCode, 1);
    // Imports the exported file as it is, so this also shows that the repeated rows were written
    // out in full.
    QCOMPARE(ws.import({"--replace", "--allow-duplicates", "--tj-ru", ws.path("out.tsv")}).exitCode, 0);
}

// Each command that needs the key is given one it must refuse: either a key others can read, or a
// path that is not a regular file.
void TestStoreSafety::unsafeKeyFileIsRefusedByEveryCommand_data() {
    QTest::addColumn<QStringList>("args"); // <store>, <key>, <dir> expanded
    QTest::addColumn<QString>("keyFile");  // <key>: the workspace's key, made world-readable; else as given
    QTest::addColumn<QString>("message");
    const QString open = "is accessible to others (mode 0644); run: chmod 600 <key>";
    QTest::newRow("lookup") << QStringList{"lookup", "--store", "<store>", "--key-file", "<key>", "китоб"}
                            << "<key>" << open;
    QTest::newRow("verify") << QStringList{"verify", "--store", "<store>", "--key-file", "<key>"} << "<key>"
                            << open;
    QTest::newRow("export") << QStringList{"export",  "--table", "ru",         "--out", "<dir>/out.tsv",
                                           "--store", "<store>", "--key-file", "<key>"}
                            << "<key>" << open;
    QTest::newRow("import --append") << QStringList{"import", "--out",    "<store>", "--key-file",
                                                    "<key>",  "--append", "--tj-ru", "<dir>/ru.tsv"}
                                     << "<key>" << open;
    // A key planted beside a new store is not taken for the new store's key.
    QTest::newRow("build reusing a planted key")
        << QStringList{"build", "--tj-ru",   "<dir>/ru.tsv", "--ru-tj", "<dir>/tj.tsv",
                       "--out", "<dir>/New", "--key-file",   "<key>",   "--lang",
                       "1"}
        << "<key>" << open;
    // Reading this device to its end would never finish, so the kind of file must be checked
    // before its contents are read.
    QTest::newRow("lookup with /dev/zero")
        << QStringList{"lookup", "--store", "<store>", "--key-file", "/dev/zero", "китоб"} << "/dev/zero"
        << "the key file /dev/zero is not a regular file";
    QTest::newRow("verify with a directory")
        << QStringList{"verify", "--store", "<store>", "--key-file", "<dir>"} << "<dir>"
        << "the key file <dir> is not a regular file";
}

void TestStoreSafety::unsafeKeyFileIsRefusedByEveryCommand() {
    QFETCH(QStringList, args);
    QFETCH(QString, keyFile);
    QFETCH(QString, message);
    Workspace ws;
    // Just the rows about the workspace's own key loosen its mode. It must happen after the
    // workspace has made its store, since that import uses the same key.
    if (keyFile == "<key>")
        QVERIFY(::chmod(QFile::encodeName(ws.key()).constData(), 0644) == 0);
    const QByteArray before = fileHash(ws.store());
    // The placeholders are expanded here because the paths are not known when the rows are made.
    // replace() changes the string in place and returns it, so the calls can be chained.
    for (QString &a : args)
        a.replace("<store>", ws.storeDir()).replace("<key>", ws.key()).replace("<dir>", ws.dir());
    message.replace("<key>", ws.key()).replace("<dir>", ws.dir());
    const Run r = Workspace::run(args);
    QVERIFY2(r.exitCode != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
    // These two matter for the build and export rows: a refused key must leave neither a new store
    // nor an output file behind.
    QVERIFY(!QFileInfo::exists(ws.path("New/sorbek.ADD")));
    QVERIFY(!QFileInfo::exists(ws.path("out.tsv")));
}

// The lengths are counted in bytes and refer to the directory; the names of the store, the lock
// and the temporary files come on top. At 3900 that leaves 196 bytes below 4096 for them.
void TestStoreSafety::deepStorePaths_data() {
    QTest::addColumn<int>("length"); // of the store directory's path, at least
    QTest::newRow("just past the engine's 512 bytes") << 520;
    QTest::newRow("over 600 bytes") << 700;
    QTest::newRow("near the system's 4096") << 3900;
}

void TestStoreSafety::deepStorePaths() {
    QFETCH(int, length);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString deep = root.path();
    // Adds 101 characters at a time, as a single name may have at most 255 bytes on common file
    // systems, and stops with 10 to 110 characters still to go, so that one last name can make up
    // the exact length.
    while (deep.size() < length - 110)
        deep += '/' + QString(100, QLatin1Char('d'));
    // The 7 stands for this slash and the six characters of "/DBase". For a length of 520 and a
    // root of 16 characters the loop stops at 420, this adds a slash and 93 letters to reach 514,
    // and "/DBase" makes it 520. qMax keeps the name from being empty if the root is itself very
    // long.
    deep += '/' + QString(qMax(1, length - int(deep.size()) - 7), QLatin1Char('e'));
    QVERIFY(QDir().mkpath(deep));
    const QString storeDir = deep + "/DBase";
    const QString key = deep + "/sorbek.key";
    QVERIFY(storeDir.size() >= length);
    writeFile(root.path() + "/ru.tsv", "китоб\tкнига\nоб\tвода\n");
    writeFile(root.path() + "/tj.tsv", "книга\tкитоб\n");
    // Goes through build, lookup, append and verify in turn, because each opens the store for
    // itself and the append also needs the longer names of the lock and the temporary store.
    const Run built =
        Workspace::run({"build", "--tj-ru", root.path() + "/ru.tsv", "--ru-tj", root.path() + "/tj.tsv",
                        "--out", storeDir, "--key-file", key, "--lang", "1"});
    QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    const Run found = Workspace::run({"lookup", "--store", storeDir, "--key-file", key, "китоб"});
    QVERIFY2(found.exitCode == 0, qPrintable(found.err));
    // A lookup of a whole headword prints the headword and then its article, each on a line of its
    // own.
    QCOMPARE(found.out, QStringLiteral("китоб\nкнига\n"));
    writeFile(root.path() + "/more.tsv", "хона\tдом\n");
    const Run appended = Workspace::run(
        {"import", "--out", storeDir, "--key-file", key, "--append", "--tj-ru", root.path() + "/more.tsv"});
    QVERIFY2(appended.exitCode == 0, qPrintable(appended.err));
    const Run verified = Workspace::run({"verify", "--store", storeDir, "--key-file", key});
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.err));
    // The listing by prefix prints headwords without articles. It must show the appended "хона"
    // next to the two built rows, which proves that the append reached this very store.
    const Run listed =
        Workspace::run({"lookup", "--store", storeDir, "--key-file", key, "--prefix", "--limit", "5", ""});
    QCOMPARE(listed.out, QStringLiteral("китоб\nоб\nхона\n"));
}

// The guiless main sets up a QCoreApplication, enough for QProcess and the timed retries, so the
// tests need no display. The .moc file is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoreSafety)
#include "test_store_safety.moc"
