// `sorbek-tool import` as users run it: round trips through export for every format, what each format puts in
// the store, replacing and appending to an existing store, the word list it writes, exit codes and messages,
// progress on a terminal, and an old store left byte for byte as it was by a failed or interrupted import.
#include "store/file/keyfile.h"
#include "store/file/sqlite.h"
#include "store/file/utf8field.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// SORBEK_FIXTURES is a string literal set by the build and joined to the text after it. The
// closing slash lets the tests append a bare file name.
const QString kFixtures = QStringLiteral(SORBEK_FIXTURES "/import/");

// An exit code of -1 stands for a run that crashed or was ended by a signal. It matches none of
// the codes the tests expect, which are 0 for success, 1 for bad input and 2 for wrong usage.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run tool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(SORBEK_TOOL), args);
    // Allows five minutes, since some tests import tens of thousands of rows. The two output
    // streams are kept apart so that a test can tell on which one a message came.
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened gives an empty array and not a hash of nothing. Comparing the hash
// before and after a run therefore also shows that a store which did not exist was not created:
// empty equals empty, while a real file gives 32 bytes.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns only from this function when it fails: the failure is recorded, but the calling
// test goes on. The file is closed, and so written out in full, when the function returns, before
// the tool is started on it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A store's row as stored: "code|headword|article", a null shown as "<null>".
QByteArray rowText(store::SqlStatement &q, int firstColumn) {
    // Expects the columns in the order headword, article, code, starting at firstColumn, and puts
    // the code first in the text. The null marker keeps a null article apart from an empty one,
    // which would leave nothing after the last bar.
    QByteArray row = QByteArray::number(q.int64(firstColumn + 2));
    for (int c = firstColumn; c < firstColumn + 2; ++c)
        row += '|' + (q.isNull(c) ? QByteArray("<null>") : q.bytes(c));
    return row;
}

// A temporary directory with one key file and any number of stores, each in a subdirectory of its
// own. The stores of one workspace share the key, and everything is deleted when the object goes
// out of scope, so no test sees another's files.
class Workspace {
public:
    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString key() const { return path(QStringLiteral("sorbek.key")); }
    QString store(const QString &dir = QStringLiteral("DBase")) const {
        return path(dir + QStringLiteral("/sorbek.ADD"));
    }

    // The test's own arguments come after the fixed ones. No test writes the key file at key(),
    // yet open() reads it after an import, so the first import has to create it and later ones
    // have to use it again.
    Run import(const QStringList &args, const QString &dir = QStringLiteral("DBase")) const {
        return tool(QStringList{QStringLiteral("import"), QStringLiteral("--out"), path(dir),
                                QStringLiteral("--key-file"), key()} +
                    args);
    }
    Run exportTable(const QString &table, const QString &out,
                    const QString &dir = QStringLiteral("DBase")) const {
        return tool({QStringLiteral("export"), QStringLiteral("--table"), table, QStringLiteral("--out"), out,
                     QStringLiteral("--store"), path(dir), QStringLiteral("--key-file"), key()});
    }

    // The store must be unlocked with the key before the first query, so all direct access from
    // the tests goes through here. The name before :: is looked up without regard to functions, so
    // store:: still means the namespace although this class has a method called store.
    store::SqlDatabase open(const QString &dir = QStringLiteral("DBase")) const {
        store::SqlDatabase db =
            store::SqlDatabase::open(store(dir), store::SqlDatabase::Mode::ReadWriteExisting);
        store::unlockStore(db, store::readKeyFile(key()).value());
        return db;
    }
    QList<QByteArray> rows(const char *table, const QString &dir = QStringLiteral("DBase")) const {
        store::SqlDatabase db = open(dir);
        // A table name cannot be bound as a parameter, so it is joined into the statement; the
        // tests pass fixed names only. Sorting by code gives the rows in the order they were given
        // their codes.
        store::SqlStatement q =
            db.prepare(QByteArray("SELECT wrd, text, code FROM ") + table + " ORDER BY code");
        QList<QByteArray> out;
        while (q.step())
            out << rowText(q, 0);
        return out;
    }
    qint64 scalar(const QByteArray &sql, const QString &dir = QStringLiteral("DBase")) const {
        store::SqlDatabase db = open(dir);
        store::SqlStatement q = db.prepare(sql);
        // A query without a row gives -1, which no count can be. A count always returns a row, so
        // there a missing match shows as 0.
        return q.step() ? q.int64(0) : -1;
    }
    // Hidden files are listed too, so that a temporary file whose name starts with a dot does not
    // go unnoticed. A directory that does not exist gives an empty list, just like an empty one.
    QStringList leftovers(const QString &dir = QStringLiteral("DBase")) const {
        return QDir(path(dir)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

// The tests start the built program and then look at its output and files. They share no state: a
// test that needs a store builds it in its own Workspace, so they can run singly and in any order.
class TestImportCli : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void whatEachFormatStores_data();
    void whatEachFormatStores();
    void appendKeepsRowsAndCodes();
    void looseFilesByTableName_data();
    void looseFilesByTableName();
    void replaceRefillsOneTableOnly();
    void repeatedHeadwords_data();
    void repeatedHeadwords();
    void wordListInByteOrder();
    void usageAndInputErrors_data();
    void usageAndInputErrors();
    void helpReadsLikeAManualPage_data();
    void helpReadsLikeAManualPage();
    void progressOnATerminal();
    void failedImportLeavesTheOldStore_data();
    void failedImportLeavesTheOldStore();
    void damagedDictionaryImportedWithNotes();
};

void TestImportCli::roundTrip_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("importArgs");
    QTest::newRow("TSV") << "sample.tsv" << QStringList{};
    QTest::newRow("tabfile") << "sample.tab"
                             << QStringList{"--allow-duplicates"}; // its senses repeat a headword
    QTest::newRow("DSL") << "sample.dsl" << QStringList{};
    QTest::newRow("DSL with every tag") << "tags.dsl" << QStringList{};
}

// Imports a fixture, exports both tables, imports the exports into a second store called Again and
// exports once more. The rows must match after the second import and the two exports must match
// byte for byte, so anything lost in writing or reading TSV shows up.
void TestImportCli::roundTrip() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, importArgs);
    Workspace ws;
    // The same file goes into both tables, so one list of expected rows serves for both.
    const Run first = ws.import({"--tj-ru", kFixtures + fixture, "--ru-tj", kFixtures + fixture});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    const QList<QByteArray> ru = ws.rows("acr_wt_ru");
    // Guards against comparing empty lists, which would agree without proving anything. The
    // smallest fixture, the tabfile, gives exactly five rows.
    QVERIFY(ru.size() >= 5);
    QCOMPARE(ws.rows("acr_wt_tj"), ru);

    QCOMPARE(ws.exportTable("ru", ws.path("ru.tsv")).exitCode, 0);
    QCOMPARE(ws.exportTable("tj", ws.path("tj.tsv")).exitCode, 0);
    // The exports are TSV whatever the fixture was. The extra arguments go to this import alone,
    // because a tabfile may repeat a headword without any option while a TSV file may not.
    const Run second =
        ws.import(QStringList{"--format", "tsv", "--tj-ru", ws.path("ru.tsv"), "--ru-tj", ws.path("tj.tsv")} +
                      importArgs,
                  "Again");
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QCOMPARE(ws.rows("acr_wt_ru", "Again"), ru);
    QCOMPARE(ws.rows("acr_wt_tj", "Again"), ru);
    QCOMPARE(ws.exportTable("ru", ws.path("again.tsv"), "Again").exitCode, 0);
    QCOMPARE(fileBytes(ws.path("again.tsv")), fileBytes(ws.path("ru.tsv")));
}

void TestImportCli::whatEachFormatStores_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<QByteArray>>("rows");
    // The codes run from 1 to 7 without a gap, so the blank line uses none up. Only the first TAB
    // of a line splits it: in row 7 the second one belongs to the article. Row 4 keeps an unknown
    // escape with its backslash, row 5 keeps the leading blanks of the headword, and row 6 has a
    // null article and not an empty one.
    QTest::newRow("TSV: BOM, CR LF, escapes, \\r, blank line, TAB in the article")
        << "sample.tsv"
        << QList<QByteArray>{"1|китоб|1. книга\n2. письмо",
                             "2|об|вода\n\tоби хунук — холодная вода",
                             "3|салом|привет\\n — не перевод строки\r",
                             "4|роҳ|путь\\x остаётся как есть",
                             "5|  бо пробелом|заголовок с ведущими пробелами",
                             "6|ғалла|<null>",
                             "7|ҳа|да\tи ещё TAB в статье"};
    // The two senses of bank become rows 2 and 3 with the same headword; they are not merged into
    // one article.
    QTest::newRow("tabfile: senses kept apart, \\r stays text")
        << "sample.tab"
        << QList<QByteArray>{"1|water|вода\nжидкость", "2|bank|берег реки", "3|bank|банк (учреждение)",
                             "4|slash|обратная \\ черта, \\r остаётся, \t табуляция", "5|tab|a\tb"};
    // A card gives one row per headword form, each with a full copy of the article: rows 1 and 2
    // share one, and so do rows 3 and 4, the form with the optional part and the one without it.
    // The articles start with the byte 02. In C++ a \x escape takes in all hex digits that follow,
    // so an article beginning with a Latin a to f would need its literal split after \x02.
    QTest::newRow("DSL: several headwords, optional parts, a sub-card")
        << "sample.dsl"
        << QList<QByteArray>{"1|китоб|\x02\t[b]1.[/b] [lbl=с.]с.[/lbl] книга\n\t\t[ex]китоби нав — новая "
                             "книга[/ex]\n\t[b]2.[/b] "
                             "письмо\n\tсм. [ref]китобхона[/ref]",
                             "2|китобҳо|\x02\t[b]1.[/b] [lbl=с.]с.[/lbl] книга\n\t\t[ex]китоби нав — новая "
                             "книга[/ex]\n\t[b]2.[/b] "
                             "письмо\n\tсм. [ref]китобхона[/ref]",
                             "3|надониста|\x02\tне зная",
                             "4|дониста|\x02\tне зная",
                             "5|надониста гуфтан|\x02\tсказать не зная",
                             "6|об|\x02\tвода\n\t\t[ex]оби хунук — холодная вода[/ex]"};
}

void TestImportCli::whatEachFormatStores() {
    QFETCH(QString, fixture);
    QFETCH(QList<QByteArray>, rows);
    Workspace ws;
    const Run r = ws.import({"--tj-ru", kFixtures + fixture});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(ws.rows("acr_wt_ru"), rows);
    // The table that got no file must still exist, or the query behind rows() could not be
    // prepared, but it must be empty.
    QCOMPARE(ws.rows("acr_wt_tj"), QList<QByteArray>{});
    // Both %1 places are filled with the same number: in a new store, the rows held and the rows
    // read are equal.
    QVERIFY2(r.out.contains(QStringLiteral("acr_wt_ru %1 rows (%1 read)").arg(rows.size())),
             qPrintable(r.out));
}

void TestImportCli::appendKeepsRowsAndCodes() {
    Workspace ws;
    writeFile(ws.path("ru.tsv"), "a\tалиф\nb\tбе\nz\tзе\n");
    writeFile(ws.path("tj.tsv"), "x\tикс\n");
    QCOMPARE(ws.import({"--tj-ru", ws.path("ru.tsv"), "--ru-tj", ws.path("tj.tsv"), "--lang", "1"}).exitCode,
             0);
    {
        // The inner block closes the database before the tool opens the same file, so that no
        // connection of the test is in its way.
        store::SqlDatabase db = ws.open();
        // With code 3 gone the highest code left is 2, so counting on from the rows present would
        // hand out 3 again. The rows added below must get 4 and 5.
        db.exec("DELETE FROM acr_wt_ru WHERE code = 3"); // a code given out once is never given again
        // A row that no import writes, to show that appending carries over the other tables as
        // well as the words.
        db.exec("INSERT INTO Users (name, blocked) VALUES ('guest', 1)");
    }
    writeFile(ws.path("more.tsv"), "c\tсе\nd\tде\n");
    const Run r = ws.import({"--append", "--table", "ru", ws.path("more.tsv")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The first number is what the table holds afterwards, the second what was read in this run: 2
    // rows kept plus 2 new make 4, and the other table keeps its 1 row with 0 read.
    QVERIFY2(r.out.contains("acr_wt_ru 4 rows (2 read), acr_wt_tj 1 rows (0 read)"), qPrintable(r.out));
    QCOMPARE(ws.rows("acr_wt_ru"), (QList<QByteArray>{"1|a|алиф", "2|b|бе", "4|c|се", "5|d|де"}));
    QCOMPARE(ws.rows("acr_wt_tj"), QList<QByteArray>{"1|x|икс"});
    // The language set by the first import stays, since the second run gives no --lang.
    QCOMPARE(ws.scalar("SELECT Lang FROM Setups"), 1);
    QCOMPARE(ws.scalar("SELECT count(*) FROM Users WHERE name = 'guest' AND blocked = 1"), 1);
    QCOMPARE(ws.scalar("SELECT count(*) FROM Users WHERE name = 'adsSys' AND blocked = 0"), 1);
    // The smallest flag being 1 means that no word list is left marked as out of date. The next
    // check wants an entry in the list for each of the four rows, old and new.
    QCOMPARE(ws.scalar("SELECT min(valid) FROM sorbek_lists"), 1);
    QCOMPARE(ws.scalar("SELECT count(*) FROM acr_wt_ru_list"), 4);
    QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"});
}

// The tables are named by the language of the articles: ru and tj-ru both fill acr_wt_ru, while tj
// and ru-tj both fill acr_wt_tj.
void TestImportCli::looseFilesByTableName_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("empty");
    QTest::newRow("ru") << "ru"
                        << "acr_wt_ru"
                        << "acr_wt_tj";
    QTest::newRow("tj-ru, the direction of ru") << "tj-ru"
                                                << "acr_wt_ru"
                                                << "acr_wt_tj";
    QTest::newRow("tj") << "tj"
                        << "acr_wt_tj"
                        << "acr_wt_ru";
    QTest::newRow("ru-tj, the direction of tj") << "ru-tj"
                                                << "acr_wt_tj"
                                                << "acr_wt_ru";
}

void TestImportCli::looseFilesByTableName() {
    QFETCH(QString, table);
    QFETCH(QString, filled);
    QFETCH(QString, empty);
    Workspace ws;
    writeFile(ws.path("words.tsv"), "a\tалиф\nb\tбе\n");
    const Run r = ws.import({"--table", table, ws.path("words.tsv")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(ws.rows(filled.toLatin1().constData()), (QList<QByteArray>{"1|a|алиф", "2|b|бе"}));
    QCOMPARE(ws.rows(empty.toLatin1().constData()), QList<QByteArray>{});
    // The direction names the same table for the check against files given for the other one.
    const QString other = filled == u"acr_wt_ru" ? QStringLiteral("--ru-tj") : QStringLiteral("--tj-ru");
    // A fresh workspace has no store yet, so the exit code 2 below can only come from the clash of
    // options and not from a store that is already there.
    Workspace second;
    writeFile(second.path("words.tsv"), "a\tалиф\n");
    const Run mixed = second.import({"--table", table, other, second.path("words.tsv")});
    QCOMPARE(mixed.exitCode, 2);
    QVERIFY2(
        mixed.err.contains(QStringLiteral("--table %1 but files for the other table are given").arg(table)),
        qPrintable(mixed.err));
}

// Replacing drops the rows of the table that gets a file and leaves the other table as it was. The
// refilled table starts again at code 1, unlike after an append.
void TestImportCli::replaceRefillsOneTableOnly() {
    Workspace ws;
    writeFile(ws.path("ru.tsv"), "a\tалиф\nb\tбе\n");
    writeFile(ws.path("tj.tsv"), "x\tикс\ny\tигрек\n");
    QCOMPARE(ws.import({"--tj-ru", ws.path("ru.tsv"), "--ru-tj", ws.path("tj.tsv")}).exitCode, 0);
    const QList<QByteArray> ru = ws.rows("acr_wt_ru");
    writeFile(
        ws.path("new.dsl"),
        "#NAME \"n\"\n#INDEX_LANGUAGE \"Russian\"\n#CONTENTS_LANGUAGE \"Tajik\"\n\nвода\n [trn]об[/trn]\n");
    const Run r = ws.import({"--replace", "--ru-tj", ws.path("new.dsl"), "--lang", "0"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(ws.rows("acr_wt_tj"), QList<QByteArray>{"1|вода|\x02об"}); // a DSL article is marked
    QCOMPARE(ws.rows("acr_wt_ru"), ru);
    QCOMPARE(ws.scalar("SELECT Lang FROM Setups"), 0);
    // Setting the language again must change the one row of settings, not add a second.
    QCOMPARE(ws.scalar("SELECT count(*) FROM Setups"), 1);
}

void TestImportCli::repeatedHeadwords_data() {
    // Rows given here are imported first, so that the run under test meets a store that is already
    // there; the args column then has to say --append or --replace.
    QTest::addColumn<QByteArray>("existing"); // rows of acr_wt_ru before, or empty for no store
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // after "<file>:", or empty when accepted
    QTest::newRow("within a TSV file")
        << QByteArray() << "dup.tsv" << QByteArray("об\tвода\nкитоб\tкнига\nоб\tещё\n") << QStringList{}
        << "3: duplicate headword (first on line 1)";
    // Headwords are compared without their trailing blanks. Leading blanks do count, as the TSV
    // fixture shows by keeping them.
    QTest::newRow("trailing blanks do not make it new")
        << QByteArray() << "dup.tsv" << QByteArray("об\tвода\nоб  \tещё\n") << QStringList{}
        << "2: duplicate headword (first on line 1)";
    QTest::newRow("against a row kept by --append")
        << QByteArray("об\tвода\n") << "dup.tsv" << QByteArray("нав\tновый\nоб\tещё\n")
        << QStringList{"--append"} << "2: duplicate headword (already in the store, code 1)";
    QTest::newRow("not against rows --replace drops")
        << QByteArray("об\tвода\n") << "dup.tsv" << QByteArray("об\tещё\n") << QStringList{"--replace"} << "";
    QTest::newRow("in a DSL card's other forms")
        << QByteArray() << "dup.dsl"
        << QByteArray("#NAME \"d\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n"
                      "об\n т\n\n(о)б\n т\n")
        << QStringList{} << "8: duplicate headword (first on line 5)";
    QTest::newRow("accepted when allowed") << QByteArray("об\tвода\n") << "dup.tsv" << QByteArray("об\tещё\n")
                                           << QStringList{"--append", "--allow-duplicates"} << "";
    // In a tabfile a repeated headword is a further sense, so it is accepted without
    // --allow-duplicates.
    QTest::newRow("senses of a tabfile")
        << QByteArray() << "dup.tab" << QByteArray("bank\tберег\nbank\tбанк\n") << QStringList{} << "";
}

void TestImportCli::repeatedHeadwords() {
    QFETCH(QByteArray, existing);
    QFETCH(QString, file);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    Workspace ws;
    if (!existing.isEmpty()) {
        writeFile(ws.path("old.tsv"), existing);
        QCOMPARE(ws.import({"--tj-ru", ws.path("old.tsv")}).exitCode, 0);
    }
    // Taken after the old store is made and before the run under test. Where there is no old store
    // it is empty, and the last check then shows that the refused import did not create one.
    const QByteArray before = fileHash(ws.store());
    writeFile(ws.path(file), source);
    const Run r = ws.import(QStringList{"--tj-ru", ws.path(file)} + args);
    if (message.isEmpty()) {
        // An accepted import is meant to change the store, so the test ends here, before the check
        // that the store is unchanged.
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        return;
    }
    // A repeated headword is a fault in the data, hence 1 and not the 2 of wrong usage.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(ws.path(file) + u':' + message), qPrintable(r.err));
    QCOMPARE(fileHash(ws.store()), before);
}

// Checks the sorted word list kept beside the table against one sorted here. Byte order is not
// alphabetical: in UTF-8 Ж is D0 96, а is D0 B0 and ж is D0 B6, so the capital comes first, and
// Latin letters come before them all.
void TestImportCli::wordListInByteOrder() {
    // Keys that tie on their first eight bytes, differ only in length, or only in trailing blanks.
    const QList<QByteArray> headwords{"abcdefgh",
                                      "abcdefg",
                                      "abcdefghi",
                                      "abcdefgh ",
                                      "abcdefghZ",
                                      "abcdefgha",
                                      "b",
                                      "ab",
                                      "a",
                                      "абв",
                                      "Ж",
                                      "ж",
                                      "abcdefgh",
                                      "abcdefghijklmnop",
                                      "abcdefghijklmnoa",
                                      "a b",
                                      "a  ",
                                      "zzzzzzzzzzzzz"};
    Workspace ws;
    QByteArray source;
    for (const QByteArray &h : headwords)
        source += h + "\tx\n";
    writeFile(ws.path("keys.tsv"), source);
    // The list has abcdefgh twice, and once more with a trailing blank, so without this option the
    // import would be refused.
    QCOMPARE(ws.import({"--tj-ru", ws.path("keys.tsv"), "--allow-duplicates"}).exitCode, 0);

    QList<QPair<QByteArray, qint64>> expected;
    // Codes count from 1 in the order of the file. A pair compares by its bytes first and then by
    // its code, so equal keys must stand in code order: the first abcdefgh has code 1 and the
    // second 13. The key is made with the store's own function, so trailing blanks are treated as
    // they are there.
    for (qsizetype i = 0; i < headwords.size(); ++i)
        expected << qMakePair(store::characterValueBytes(headwords[i]), qint64(i + 1));
    std::sort(expected.begin(), expected.end());
    QList<QPair<QByteArray, qint64>> list;
    {
        store::SqlDatabase db = ws.open();
        store::SqlStatement q = db.prepare("SELECT pos, wrd, code FROM acr_wt_ru_list ORDER BY pos");
        while (q.step()) {
            // Positions must run 0, 1, 2 and so on without a gap, each equal to the number of
            // entries read before it.
            QCOMPARE(q.int64(0), qint64(list.size()));
            list << qMakePair(q.bytes(1), q.int64(2));
        }
    }
    QCOMPARE(list, expected);
    // Both tables have a valid list, even the one that got no words.
    QCOMPARE(ws.scalar("SELECT count(*) FROM sorbek_lists WHERE valid = 1"), 2);
}

// The exit code tells two kinds of failure apart: 2 when the command line itself is wrong, 1 when
// a source, key or store named by it cannot be used. The message column is only a part of the
// expected text.
void TestImportCli::usageAndInputErrors_data() {
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<QStringList>("args"); // <dir> is the workspace
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString ok = "<dir>/ok.tsv";
    // A row that starts with import is passed on just as it stands, so it can leave out --out; the
    // other rows get --key-file and --out put in front.
    QTest::newRow("no --out") << false << QStringList{"import", "--tj-ru", ok} << 2
                              << "--out DIR is required";
    // The argument list is empty here. The test reads its first item with value(0), which then
    // gives an empty string, where indexing would go past the end.
    QTest::newRow("no files") << false << QStringList{} << 2 << "no source files given";
    QTest::newRow("file without a table") << false << QStringList{ok} << 2 << "need --table ru or --table tj";
    QTest::newRow("--table both with one table") << false << QStringList{"--table", "both", "--tj-ru", ok}
                                                 << 2 << "--table both needs files for both tables";
    QTest::newRow("--table ru with a file for tj")
        << false << QStringList{"--table", "ru", "--ru-tj", ok} << 2 << "files for the other table";
    QTest::newRow("unknown --table") << false << QStringList{"--table", "de", ok} << 2
                                     << "--table is ru, tj or both";
    QTest::newRow("unknown --format")
        << false << QStringList{"--format", "mobi", "--tj-ru", ok} << 2
        << "--format is tsv, tabfile, dsl, stardict, dictd or xdxf, not \"mobi\"";
    QTest::newRow("format not told by the name") << false << QStringList{"--tj-ru", "<dir>/words.dat"} << 2
                                                 << "cannot tell the format of <dir>/words.dat";
    QTest::newRow("--replace with --append") << false << QStringList{"--replace", "--append", "--tj-ru", ok}
                                             << 2 << "--replace and --append exclude each other";
    QTest::newRow("--lang not a number")
        << false << QStringList{"--lang", "ru", "--tj-ru", ok} << 2 << "--lang";
    QTest::newRow("unknown option") << false << QStringList{"--frobnicate", "--tj-ru", ok} << 2
                                    << "frobnicate";
    // A plain import never overwrites: with a store in place the user has to choose between
    // replacing and appending.
    QTest::newRow("existing store, no --replace or --append")
        << true << QStringList{"--tj-ru", ok} << 2 << "exists: say --replace";
    QTest::newRow("source does not exist")
        << false << QStringList{"--tj-ru", "<dir>/nope.tsv"} << 1 << "<dir>/nope.tsv: cannot read";
    QTest::newRow("bad source line") << false << QStringList{"--tj-ru", "<dir>/bad.tsv"} << 1
                                     << "<dir>/bad.tsv:2: no TAB between headword and article";
    QTest::newRow("wrong format for the file") << false << QStringList{"--format", "dsl", "--tj-ru", ok} << 1
                                               << "<dir>/ok.tsv:1: the header lacks #NAME";
    QTest::newRow("existing store, key file missing")
        << true << QStringList{"--append", "--key-file", "<dir>/none.key", "--tj-ru", ok} << 1
        << "cannot read the key file <dir>/none.key";
    QTest::newRow("existing store, wrong key")
        << true << QStringList{"--append", "--key-file", "<dir>/other.key", "--tj-ru", ok} << 1
        << "DBase/sorbek.ADD: wrong password or user name";
}

void TestImportCli::usageAndInputErrors() {
    QFETCH(bool, withStore);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    Workspace ws;
    writeFile(ws.path("ok.tsv"), "об\tвода\n");
    writeFile(ws.path("bad.tsv"), "об\tвода\nбез табуляции\n");
    writeFile(ws.path("words.dat"), "об\tвода\n");
    writeFile(ws.path("other.key"), "0123456789abcdef\n");
    QVERIFY(QFile::setPermissions(ws.path("other.key"), QFile::ReadOwner | QFile::WriteOwner));
    if (withStore)
        QCOMPARE(ws.import({"--tj-ru", ws.path("ok.tsv")}).exitCode, 0);
    // Taken after the first import, if there was one, so the comparison below covers only the run
    // under test.
    const QByteArray before = fileHash(ws.store());
    const QString dir = ws.dir();
    // The directory is known only at run time, so the marker is replaced here in the arguments and
    // then in the expected message, which may name the same path.
    for (QString &a : args)
        a.replace(QStringLiteral("<dir>"), dir);
    message.replace(QStringLiteral("<dir>"), dir);
    // The key file comes first so that a --key-file in the row overrides it.
    const Run r = args.value(0) == u"import"
                      ? tool(args)
                      : tool(QStringList{"import", "--key-file", ws.key(), "--out", ws.path("DBase")} + args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(fileHash(ws.store()), before); // no store made, or the old one as it was
    // Looks beyond the store itself: a failed run may not leave temporary files, so the directory
    // holds just the old store, or nothing at all.
    QVERIFY(ws.leftovers().size() == (withStore ? 1 : 0));
}

void TestImportCli::helpReadsLikeAManualPage_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("import") << "import";
    QTest::newRow("export") << "export";
}

void TestImportCli::helpReadsLikeAManualPage() {
    QFETCH(QString, command);
    const Run r = tool({command, "--help"});
    QCOMPARE(r.exitCode, 0);
    // Help that was asked for goes to standard output and ends with 0; it is not treated as an
    // error.
    QVERIFY(r.out.startsWith(QStringLiteral("NAME\n    sorbek-tool ") + command + QStringLiteral(" - ")));
    // The line breaks on both sides make sure that the title stands alone on its line, so the same
    // word inside a sentence does not count.
    for (const char *section :
         {"\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n", "\nEXIT STATUS\n", "\nEXAMPLES\n"})
        QVERIFY2(r.out.contains(QLatin1String(section)), section);
    const Run list = tool({"--help"});
    QVERIFY(list.out.contains(QStringLiteral("\n  ") + command + u' '));
}

void TestImportCli::progressOnATerminal() {
    // The other tests read the tool through pipes. To see what it shows on a terminal, script(1)
    // runs it on a pseudo-terminal and passes on what is written there.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("no script(1) to give the tool a terminal");
    Workspace ws;
    QByteArray source;
    // Enough rows for the import to last until it has reported its progress at least once.
    for (int i = 0; i < 20000; ++i)
        source += "калима" + QByteArray::number(i) + "\tслово\n";
    writeFile(ws.path("words.tsv"), source);
    // The command goes through a shell, hence the single quotes round the paths. All four are
    // filled in by one call to arg, so a percent sign in an earlier path is not taken for a place
    // to fill.
    const QString command =
        QStringLiteral("'%1' import --out '%2' --key-file '%3' --tj-ru '%4'")
            .arg(QStringLiteral(SORBEK_TOOL), ws.path("DBase"), ws.key(), ws.path("words.tsv"));
    QProcess p;
    // -q drops the start and end notes of script, -e hands on the exit code of the tool, which is
    // checked below, and -c gives the command. The recording itself goes to /dev/null.
    p.start(script, {"-qec", command, "/dev/null"});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    // On a terminal the tool's standard output and standard error arrive as one stream, so
    // progress and summary are both looked for here.
    const QString shown = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("acr_wt_ru: \\d+ rows, \\d+%, \\d+ rows/s"))),
             qPrintable(shown));
    // The carriage return goes back to the start of the line and ESC [ K clears it, so a shorter
    // text leaves no remains of a longer one.
    QVERIFY2(shown.contains(QStringLiteral("\r\033[K")), qPrintable(shown)); // one line, rewritten
    QVERIFY(shown.contains(QStringLiteral("acr_wt_ru 20000 rows")));
}

void TestImportCli::failedImportLeavesTheOldStore_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("bad line at the end") << "bad line";
    QTest::newRow("repeated headword at the end") << "duplicate";
    QTest::newRow("malformed DSL card at the end") << "dsl";
    QTest::newRow("killed") << "SIGKILL";
    QTest::newRow("terminated") << "SIGTERM";
    QTest::newRow("interrupted") << "SIGINT";
}

// Appends a large file that goes wrong on its last lines, or stops the import halfway with a
// signal. By then much work has been done, and still the old store must be the same to the byte.
void TestImportCli::failedImportLeavesTheOldStore() {
    QFETCH(QString, how);
    Workspace ws;
    writeFile(ws.path("old.tsv"), "об\tвода\nкитоб\tкнига\n");
    QCOMPARE(ws.import({"--tj-ru", ws.path("old.tsv"), "--ru-tj", ws.path("old.tsv")}).exitCode, 0);
    const QByteArray before = fileHash(ws.store());
    // This opens the store for reading and writing after its hash was taken, so the final
    // comparison also relies on reading alone not changing the file.
    const QList<QByteArray> rowsBefore = ws.rows("acr_wt_ru");

    const bool signalled = how.startsWith(u"SIG");
    // The signal rows need an import that is still running when the signal arrives, so they get
    // twelve times as many lines.
    const int lines = signalled ? 600000 : 50000;
    QString file = ws.path("big.tsv");
    {
        // The inner block closes the file, which writes out what is still buffered, before it is
        // renamed or read by the tool.
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        if (how == u"dsl")
            big.write("#NAME \"b\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n");
        for (int i = 0; i < lines; ++i) {
            const QByteArray n = QByteArray::number(i);
            big.write(how == u"dsl" ? "слово" + n + "\n [trn]статья " + n + "[/trn]\n\n"
                                    : "слово" + n + "\tстатья " + n + "\n");
        }
        big.write(how == u"bad line"    ? "без табуляции\n"
                  : how == u"duplicate" ? "слово7\tещё\n"
                  : how == u"dsl"       ? "конец\n"
                                        : "");
    }
    // No --format is given below, so the tool has to tell DSL by the file's extension.
    if (how == u"dsl") {
        QFile::rename(file, ws.path("big.dsl"));
        file = ws.path("big.dsl");
    }
    // Written out in full because the signal rows need the running process, while
    // Workspace::import returns only when the tool has ended.
    const QStringList args{"import", "--out",    ws.path("DBase"), "--key-file",
                           ws.key(), "--append", "--tj-ru",        file};
    if (!signalled) {
        const Run r = tool(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(file + u':'), qPrintable(r.err));
    } else {
        QProcess p;
        p.start(QStringLiteral(SORBEK_TOOL), args);
        QVERIFY(p.waitForStarted());
        // Wait until the new store is being written, then interrupt the import.
        QTRY_VERIFY_WITH_TIMEOUT(ws.leftovers().size() > 1, 30000);
        // The import writes its new store as a further file in the same directory, so a second
        // name there shows that it is under way and the signal lands in the middle of the work.
        const int number = how == u"SIGKILL" ? SIGKILL : how == u"SIGTERM" ? SIGTERM : SIGINT;
        ::kill(pid_t(p.processId()), number);
        QVERIFY(p.waitForFinished(30000));
    }
    // Holds even for SIGKILL, which a process cannot catch: the old file has to stay untouched
    // while the new one is written, since nothing can be put back afterwards. Only the leftover
    // files are excused in that case.
    QCOMPARE(fileHash(ws.store()), before);
    QCOMPARE(ws.rows("acr_wt_ru"), rowsBefore);
    if (how != u"SIGKILL")
        QCOMPARE(ws.leftovers(), QStringList{"sorbek.ADD"}); // it cleaned up after itself
}

void TestImportCli::damagedDictionaryImportedWithNotes() {
    // A dictd database one of whose index lines points past its .dict: the good entries are imported, and the
    // user is told which entry was left out, after the summary, on standard error.
    Workspace ws;
    // The text is 5 + 6 = 11 bytes long, counting the line breaks. The index gives offset and
    // length in base 64 digits, where A is 0, F is 5 and L is 11, so book covers the whole file
    // and pen starts at its end.
    writeFile(ws.path("words.dict"), "book\nkitob\n");
    writeFile(ws.path("words.index"), "book\tA\tL\npen\tL\tF\n"); // "pen": bytes 11 to 16 of 11
    // Only the index is named; the tool finds the .dict file of the same name beside it.
    const Run r = ws.import({"--tj-ru", ws.path("words.index")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The article is the entry's bytes as they are, with the headword line and the last line break
    // still in it.
    QCOMPARE(ws.rows("acr_wt_ru"), QList<QByteArray>{"1|book|book\nkitob\n"});
    const QStringList notes = r.err.split('\n').filter("sorbek-tool import: note: ");
    // Exactly one note: the good entry must not cause one, and the bad entry must not be reported
    // twice.
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].contains("words.index") && notes[0].contains("skipped"), qPrintable(r.err));
}

// These tests draw nothing, so the main made here needs no display.
QTEST_GUILESS_MAIN(TestImportCli)
#include "test_import_cli.moc"
