// `sorbek-tool export` as users run it: every byte sequence a row can hold comes back from export and import
// unchanged, rows the TSV form cannot carry stop the export with their code and leave the output file alone,
// and the exit codes and messages of the command.
#include "store/building/tsvexport.h"
#include "store/file/sqlite.h"
#include "tests/support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <optional>

namespace {

using Field = std::optional<QByteArray>;

// The exit code starts at -1, which none of the expected codes 0 to 3 can match.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs the built command as a separate process and blocks until it ends, for at most two minutes.
// A crash gives -1 instead of the process's own code, so it cannot pass for an ordinary failure.
// Standard output stays raw bytes because it may carry exported rows; standard error is decoded
// because the tests search it for messages.
Run tool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(SORBEK_TOOL), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened reads as "<missing>", so a test table can expect absence as a plain
// value and tell it from an empty file.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns void because QVERIFY leaves its function with a bare return. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller starts the command.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// "code|headword|article" of each row of acr_wt_ru, a null shown as "<null>".
QList<QByteArray> rows(store::SqlDatabase db) {
    // The fixed order by code lets two results be compared as lists. The code is part of each
    // entry, so equal lists mean equal numbering as well as equal text.
    store::SqlStatement q = db.prepare("SELECT code, wrd, text FROM acr_wt_ru ORDER BY code");
    QList<QByteArray> out;
    while (q.step())
        out << QByteArray::number(q.int64(0)) + '|' + (q.isNull(1) ? QByteArray("<null>") : q.bytes(1)) +
                   '|' + (q.isNull(2) ? QByteArray("<null>") : q.bytes(2));
    return out;
}

// A store whose acr_wt_ru holds a plain row, the planted one, and another plain row.
class PlantedStore : public StoreFixture {
public:
    // The first list of the fixture fills acr_wt_ru, the second the table that the command calls
    // "tj".
    PlantedStore(const Field &headword, const Field &article)
        : StoreFixture({{"первый", "один"}}, {{"об", "вода"}}) {
        // The insert order matters: the planted row must follow the fixture's row to get code 2,
        // which the refusal messages are checked for. The row after it shows that a planted row
        // does not end the export early.
        insertRaw("acr_wt_ru", headword, article);
        insertRaw("acr_wt_ru", QByteArray("последний"), QByteArray("три"));
    }
    Run exportTo(const QString &out, const QString &table = QStringLiteral("ru")) const {
        return tool(
            {"export", "--table", table, "--out", out, "--store", dbfPath(), "--key-file", keyFile()});
    }
};

} // namespace

// Each slot ending in _data fills the table for the slot it is named after, and Qt Test runs that
// slot once per table row.
class TestExport : public QObject {
    Q_OBJECT
private slots:
    void everyByteSequenceComesBack_data();
    void everyByteSequenceComesBack();
    void rowsTheFormCannotCarry_data();
    void rowsTheFormCannotCarry();
    void usage_data();
    void usage();
    void toStandardOutput();
    void firstHeadwordBeginningWithAByteOrderMark();
};

// The notUtf8 column says whether the export must print its note about invalid text; where it is
// false the note must be absent.
void TestExport::everyByteSequenceComesBack_data() {
    QTest::addColumn<Field>("headword");
    QTest::addColumn<Field>("article");
    QTest::addColumn<bool>("notUtf8");
    QTest::newRow("backslashes") << Field("слеш") << Field("a\\b\\\\c\\") << false;
    // These are eight visible characters, not control characters. They must not come back as a
    // line feed, a tab and a carriage return.
    QTest::newRow("escapes written as text") << Field("эскейп") << Field("\\n\\t\\r\\\\") << false;
    QTest::newRow("line feeds, tabs and carriage returns")
        << Field("строки") << Field("a\nb\tc\r\nd\r") << false;
    // Written as it is, this carriage return would stand right before the row's line feed and look
    // like a Windows line end.
    QTest::newRow("article ending in a carriage return") << Field("cr") << Field("x\r") << false;
    // Any trimming of line ends would turn this article into an empty one.
    QTest::newRow("article of line ends only") << Field("пусто") << Field("\n\n") << false;
    // A carriage return in a headword is carried, unlike a TAB or a line feed, which
    // rowsTheFormCannotCarry expects to be refused.
    QTest::newRow("carriage return inside a headword") << Field("a\rb") << Field("x") << false;
    QTest::newRow("headword ending in a carriage return") << Field("ab\r") << Field("x") << false;
    // The headword is C:\n with a real backslash and the letter n, so escaping has to cover
    // headwords as well as articles.
    QTest::newRow("backslash in a headword") << Field("C:\\n") << Field("путь") << false;
    // Blanks at either end belong to the headword and must survive, although a headword of nothing
    // but blanks is refused as empty.
    QTest::newRow("trailing blanks of a headword") << Field("слово  ") << Field("x") << false;
    QTest::newRow("leading blanks of a headword") << Field("  слово") << Field("x") << false;
    // Both fields hold bytes that break UTF-8, yet the expected note speaks of 1 rows: it counts
    // rows, not fields.
    QTest::newRow("not UTF-8") << Field("\xEA\xED\xE8\xE3\xE0") << Field("\xFF\xFE\x80") << true;
    // A null article must come back null and not empty; rows() shows the difference.
    QTest::newRow("null article") << Field("ничего") << Field() << false;
    QTest::newRow("a marked article") << Field("китоб")
                                      << Field("\x02[lbl=существительное]сущ.[/lbl] [b]книга[/b] \\[1\\]\n\t"
                                               "[ex]китоби дарсӣ[/ex] [ref=дафтар]см.[/ref]")
                                      << false;
}

void TestExport::everyByteSequenceComesBack() {
    QFETCH(Field, headword);
    QFETCH(Field, article);
    QFETCH(bool, notUtf8);
    const PlantedStore planted(headword, article);
    // Read before the export, so the final comparison is with what was really stored and not with
    // the literals of the table.
    const QList<QByteArray> before = rows(planted.openRaw());
    QCOMPARE(before.size(), 3);

    const QString file = planted.dir() + QStringLiteral("out.tsv");
    const Run exported = planted.exportTo(file);
    QCOMPARE(exported.exitCode, 0);
    QVERIFY2(exported.err.contains(QStringLiteral("exported acr_wt_ru: 3 rows to ") + file),
             qPrintable(exported.err));
    // Comparing two booleans checks both directions: the note has to appear for the invalid row
    // and stay away for the others.
    QCOMPARE(exported.err.contains(
                 QStringLiteral("1 rows are not valid UTF-8; import the file with --keep-invalid-utf8")),
             notUtf8);

    // The new store gets the same key file, which is why planted.password() can unlock it below.
    // The --keep-invalid-utf8 option is given for each row, so valid text must also pass through
    // it unchanged.
    const Run imported = tool({"import", "--tj-ru", file, "--out", planted.dir() + QStringLiteral("Again"),
                               "--key-file", planted.keyFile(), "--keep-invalid-utf8"});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    store::SqlDatabase again = store::SqlDatabase::open(planted.dir() + QStringLiteral("Again/sorbek.ADD"),
                                                        store::SqlDatabase::Mode::ReadOnly);
    store::unlockStore(again, planted.password());
    // The connection is moved into rows() and must not be used after this line.
    QCOMPARE(rows(std::move(again)), before);
}

// The reason column is the middle of the message, between the table and code and the closing ";
// the TSV form cannot carry it".
void TestExport::rowsTheFormCannotCarry_data() {
    QTest::addColumn<Field>("headword");
    QTest::addColumn<Field>("article");
    QTest::addColumn<QString>("reason");
    QTest::newRow("null headword") << Field() << Field("x") << "the headword is null";
    QTest::newRow("TAB in the headword") << Field("a\tb") << Field("x") << "the headword holds a TAB";
    QTest::newRow("line feed in the headword")
        << Field("a\nb") << Field("x") << "the headword holds a line feed";
    // The length is given because a QByteArray built from a plain literal would stop at the zero
    // byte and hold just "a".
    QTest::newRow("zero byte in the headword")
        << Field(QByteArray("a\0b", 3)) << Field("x") << "the headword holds a zero byte";
    QTest::newRow("empty headword") << Field("") << Field("x") << "the headword is empty";
    // This headword is blank and also holds a TAB. The TAB is the reason reported, so that check
    // takes precedence over the one for an empty headword.
    QTest::newRow("blank headword") << Field(" \t") << Field("x") << "the headword holds a TAB";
    QTest::newRow("blank headword of spaces") << Field("   ") << Field("x") << "the headword is empty";
    // 151 is the smallest length over the limit.
    QTest::newRow("headword over 150 bytes")
        << Field(QByteArray(151, 'a')) << Field("x") << "the headword is longer than 150 bytes";
    // Line feeds, tabs and carriage returns in an article are carried, as the round trip shows; a
    // zero byte is not.
    QTest::newRow("zero byte in the article")
        << Field("слово") << Field(QByteArray("a\0b", 3)) << "the article holds a zero byte";
}

void TestExport::rowsTheFormCannotCarry() {
    QFETCH(Field, headword);
    QFETCH(Field, article);
    QFETCH(QString, reason);
    const PlantedStore planted(headword, article);
    const QString file = planted.dir() + QStringLiteral("out.tsv");
    // An older file is put in place first, so the test can see whether a failed export touches it.
    writeFile(file, "earlier export\n");
    const Run r = planted.exportTo(file);
    QCOMPARE(r.exitCode, 1);
    // Code 2 is the planted row. The good row with code 1 comes before it, so the refusal arrives
    // when the export already has a row it could have written.
    QVERIFY2(r.err.contains(QStringLiteral("acr_wt_ru, code 2: ") + reason +
                            QStringLiteral("; the TSV form cannot carry it")),
             qPrintable(r.err));
    QCOMPARE(fileBytes(file), QByteArray("earlier export\n")); // replaced only by a complete export
    // Hidden files are listed too, so a temporary file left behind with "out" in its name would
    // make this list longer than one.
    QCOMPARE(QDir(planted.dir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("out")),
             QStringList{"out.tsv"});

    // Refused through the library, the export leaves the caller's connection outside its read: the same
    // connection can write at once, and no lock is left on the store.
    store::SqlDatabase db = planted.openRaw();
    QByteArray memory;
    QVERIFY_THROWS_EXCEPTION(store::ExportError,
                             store::exportTable(db, store::DictTable::TajikRussian, &memory));
    // BEGIN IMMEDIATE is an error inside an open transaction and asks for the write lock at once,
    // not at the first write. ROLLBACK then ends it with nothing changed.
    db.exec("BEGIN IMMEDIATE");
    db.exec("ROLLBACK");
}

void TestExport::usage_data() {
    QTest::addColumn<QStringList>("args"); // after "export"; <store> and <key> are the fixture's
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written"); // what out.tsv holds afterwards
    // The placeholders stand for paths that do not exist yet when the table is built; usage()
    // fills them in from its own fixture.
    const QStringList where{"--store", "<store>", "--key-file", "<key>"};
    QTest::newRow("the other table") << QStringList{"--table", "tj", "--out", "<out>"} + where << 0
                                     << "1 rows" << QByteArray("об\tвода\n");
    // The second language of a direction names the table: ru-tj gives the same row as tj, just as
    // acr_wt_ru is filled by the import option --tj-ru.
    QTest::newRow("a direction names a table too")
        << QStringList{"--table", "ru-tj", "--out", "<out>"} + where << 0 << "1 rows"
        << QByteArray("об\tвода\n");
    QTest::newRow("no --table") << QStringList{"--out", "<out>"} + where << 2
                                << "--table and --out are required" << QByteArray("<missing>");
    QTest::newRow("no --out") << QStringList{"--table", "ru"} + where << 2 << "--table and --out are required"
                              << QByteArray("<missing>");
    QTest::newRow("unknown table") << QStringList{"--table", "en", "--out", "<out>"} + where << 2
                                   << "--table is ru or tj, not \"en\"" << QByteArray("<missing>");
    QTest::newRow("stray argument") << QStringList{"--table", "ru", "--out", "<out>", "extra"} + where << 2
                                    << "unexpected argument \"extra\"" << QByteArray("<missing>");
    // The store arguments are spelled out here because the shared tail would name the real store.
    // A store that cannot be opened gives 3, against 2 for wrong arguments and 1 for a failed
    // export.
    QTest::newRow("no store there") << QStringList{"--table",    "ru",      "--out",
                                                   "<out>",      "--store", "<store>/nowhere",
                                                   "--key-file", "<key>"}
                                    << 3 << "cannot open the store" << QByteArray("<missing>");
    QTest::newRow("key file of another store")
        << QStringList{"--table", "ru", "--out", "<out>", "--store", "<store>", "--key-file", "<other>"} << 3
        << "cannot open the store" << QByteArray("<missing>");
    // The target lies in a directory that does not exist. The last column still speaks of out.tsv,
    // which must not appear either.
    QTest::newRow("output cannot be written")
        << QStringList{"--table", "ru", "--out", "<store>/no/such/dir/x.tsv"} + where << 1 << "cannot write"
        << QByteArray("<missing>");
}

void TestExport::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    const StoreFixture fixture({{"китоб", "книга"}}, {{"об", "вода"}});
    const QString other = fixture.dir() + QStringLiteral("other.key");
    writeFile(other, "0123456789abcdef\n");
    QVERIFY(
        QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner)); // a wrong key, not an open one
    const QString out = fixture.dir() + QStringLiteral("out.tsv");
    // The loop takes references, so args itself changes. Replacing inside each string keeps what
    // follows a placeholder: "<store>/nowhere" becomes the store's path with "/nowhere" after it.
    for (QString &a : args) {
        a.replace(QStringLiteral("<store>"), fixture.dbfPath());
        a.replace(QStringLiteral("<key>"), fixture.keyFile());
        a.replace(QStringLiteral("<other>"), other);
        a.replace(QStringLiteral("<out>"), out);
    }
    const Run r = tool(QStringList{"export"} + args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Checked for failures as well as successes, so a refused command that still created the file
    // would be caught.
    QCOMPARE(fileBytes(out), written);
}

void TestExport::toStandardOutput() {
    const StoreFixture fixture({{"китоб", "1. книга\\n2. письмо"}, {"об", "вода"}}, {});
    const Run r = tool({"export", "--table", "ru", "--out", "-", "--store", fixture.dbfPath(), "--key-file",
                        fixture.keyFile()});
    QCOMPARE(r.exitCode, 0);
    // The line break inside the first article is written as a backslash and an n, so each row
    // stays on one line. The exact comparison also rules out a heading line or a byte order mark.
    QCOMPARE(r.out, QByteArray("китоб\t1. книга\\n2. письмо\nоб\tвода\n"));
    QCOMPARE(r.err, QString()); // nothing but the data when it goes to a pipe
}

void TestExport::firstHeadwordBeginningWithAByteOrderMark() {
    StoreFixture fixture({}, {});
    // The three bytes EF BB BF are valid UTF-8 and part of this headword, which insertRaw places
    // in the first row.
    fixture.insertRaw("acr_wt_ru", QByteArray("\xEF\xBB\xBFслово"), QByteArray("x"));
    const QString file = fixture.dir() + QStringLiteral("out.tsv");
    QCOMPARE(tool({"export", "--table", "ru", "--out", file, "--store", fixture.dbfPath(), "--key-file",
                   fixture.keyFile()})
                 .exitCode,
             0);
    // The reader drops one mark at the start of a file; the file's own mark goes first so the headword keeps
    // its.
    QCOMPARE(fileBytes(file), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFслово\tx\n"));
    // No --keep-invalid-utf8 is needed here. Of the two marks in the file the import drops the
    // first, and the second returns as the start of the headword.
    const Run imported = tool({"import", "--tj-ru", file, "--out", fixture.dir() + QStringLiteral("Again"),
                               "--key-file", fixture.keyFile()});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    store::SqlDatabase again = store::SqlDatabase::open(fixture.dir() + QStringLiteral("Again/sorbek.ADD"),
                                                        store::SqlDatabase::Mode::ReadOnly);
    store::unlockStore(again, fixture.password());
    QCOMPARE(rows(std::move(again)), rows(fixture.openRaw()));
}

// The test needs an event-capable core application but no display.
QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
