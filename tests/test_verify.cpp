// `sorbek-tool verify` on a clean store and on stores with one planted fault each: the exit code, the
// report's lines and the problem named with its rows; the store is never changed by the check.
#include "store/building/fulltextindex.h"
#include "store/core/fulltext.h"
#include "store/file/schema.h"
#include "store/file/wordindex.h"
#include "tests/support/storefixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// The rows of plantedFault_data count on this order: in the sorted word list the three stand at
// positions 0, 1 and 2, and the next row inserted gets code 4. A change here also changes the
// counts expected in cleanStore.
const Entries kRu = {{"китоб", "книга"}, {"об", "вода"}, {"обод", "благоустроенный"}}; // codes 1, 2, 3
const Entries kTj = {{"вода", "об"}, {"книга", "китоб"}};

// What one run of the tool left behind. An exit code of -1 marks a run that ended in a crash, so
// it can't be taken for one of the codes the tests expect (0, 1 and 3).
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool as a separate process and collects its output. The two variables are taken out of
// its environment so that a store or key set up for the person running the tests cannot stand in
// for what args names.
Run verify(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SORBEK_STORE"));
    env.remove(QStringLiteral("SORBEK_KEY_FILE"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORBEK_TOOL), QStringList{"verify"} + args);
    p.waitForFinished(60000);
    // exitCode() means something only after a normal exit. Both streams are read as UTF-8, since
    // the report quotes Cyrillic headwords.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Checks the fixture's store with its right key. The store is named by its folder, to which the
// report adds "sorbek.ADD".
Run verify(const StoreFixture &fx) {
    return verify({"--store", fx.dbfPath(), "--key-file", fx.keyFile()});
}

// SHA-256 of the whole file, taken before and after a run to show that the check wrote nothing. A
// file that cannot be opened gives an empty array.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Rebuilds the word list inside the store, as the program does on opening it, so that a planted row is in the
// list and only the fault itself remains.
void relist(StoreFixture &fx) {
    // Only the Tajik–Russian table is relisted, so this suits rows planted in acr_wt_ru. The list
    // and the article index are replaced in one transaction and become visible together.
    store::SqlDatabase db = fx.openRaw();
    db.exec("BEGIN");
    store::rebuildWordList(db, store::DictTable::TajikRussian, store::ListPlacement::InStore);
    // The article index too, as an import that had taken the planted row would have written it.
    db.exec(QByteArray("DROP TABLE ") + store::fulltext::indexTable(store::DictTable::TajikRussian));
    store::writeFullTextIndex(db, store::DictTable::TajikRussian);
    db.exec("COMMIT");
}

using Plant = std::function<void(StoreFixture &)>;

} // namespace

// Lets a test table keep a function in a column, which QTest stores as a QVariant. It specialises
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Plant)

class TestVerify : public QObject {
    Q_OBJECT
private slots:
    void cleanStore();
    void plantedFault_data();
    void plantedFault();
    void articleLessRowsAreCountedNotProblems();
    void damagedPage();
    void cannotOpen_data();
    void cannotOpen();
};

void TestVerify::cleanStore() {
    StoreFixture fx(kRu, kTj, 1);
    const Run r = verify(fx);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // Each of these must appear as a whole line of the report; their order is not checked. Lang =
    // 1 comes from the fixture's third argument.
    const QStringList expected = {
        "store: " + fx.dbfPath() + "sorbek.ADD",
        "integrity: ok",
        "acr_wt_ru: 3 rows",
        "  headwords: 0 null, 0 empty, 0 unreadable, 0 not strict UTF-8, 0 duplicated",
        "  articles: 0 null or empty, 0 unreadable, 0 not strict UTF-8",
        "  word list: current, 3 rows, sorted, every code present",
        "  near spellings: current, 16 keys",
        "acr_wt_tj: 2 rows",
        "  word list: current, 2 rows, sorted, every code present",
        "Users: adsSys present, not blocked",
        "Setups: 1 row, Lang = 1 (Russian)",
        "no problems found",
    };
    const QStringList lines = r.out.split('\n');
    for (const QString &line : expected)
        QVERIFY2(lines.contains(line), qPrintable("missing: " + line + "\n" + r.out));
    // The number of schema objects is left open, so a new table or index does not break this test.
    // The line breaks at both ends make the pattern cover the whole line.
    QVERIFY2(r.out.contains(QRegularExpression("\nschema: ok \\(\\d+ tables, indexes and triggers\\)\n")),
             qPrintable(r.out));
    QVERIFY(r.err.isEmpty());
}

// Each row holds a function that damages a good store and the beginnings of all the problem lines
// this must cause. Rows planted in a table are followed by relist() unless the stale list is
// itself the fault; the other rows change the derived tables, the settings or the schema directly.
void TestVerify::plantedFault_data() {
    QTest::addColumn<Plant>("plant");
    QTest::addColumn<QStringList>(
        "problems"); // each must be one of the listed problem lines (as a part of it)

    // Trailing blanks do not count in a headword, so "об  " repeats "об", the row with code 2. The
    // report counts one headword but two rows.
    QTest::newRow("duplicate headword") << Plant([](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", QByteArray("об  "), QByteArray("ещё"));
        relist(fx);
    }) << QStringList{"acr_wt_ru: 1 headword occurs more than once (2 rows): \"об\" (codes 2, 4)"};
    // One bad value gives two lines: the reader gets empty text from it, and it also fails the
    // strict check.
    QTest::newRow("cp1251 headword") << Plant([](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", QByteArray("\xEA\xED\xE8\xE3\xE0"), QByteArray("книга"));
        relist(fx);
    })
                                     << QStringList{"acr_wt_ru: 1 headword reads as empty text (not UTF-8 by "
                                                    "the reading rule): code 4 (bytes ea ed e8 e3 e0)",
                                                    "acr_wt_ru: 1 headword is not strict UTF-8: code 4"};
    QTest::newRow("cp1251 article")
        << Plant([](StoreFixture &fx) {
               fx.insertRaw("acr_wt_ru", QByteArray("хона"), QByteArray("\xE4\xEE\xEC"));
               relist(fx);
           })
        << QStringList{"acr_wt_ru: 1 article reads as empty text (not UTF-8 by the reading rule): code 4",
                       "acr_wt_ru: 1 article is not strict UTF-8: code 4"};
    // The two checks differ here: the reader accepts the overlong form, so only the strict check
    // reports it.
    QTest::newRow("overlong form: read, but not strict UTF-8") << Plant([](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", QByteArray("a\xC0\xAF"), QByteArray("slash"));
        relist(fx);
    }) << QStringList{"acr_wt_ru: 1 headword is not strict UTF-8: code 4"};
    QTest::newRow("null headword") << Plant([](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", std::nullopt, QByteArray("статья"));
        relist(fx);
    }) << QStringList{"acr_wt_ru: 1 null headword: code 4"};
    // Blanks alone read as an empty headword, which is reported apart from the null one in the row
    // above.
    QTest::newRow("blank headword") << Plant([](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", QByteArray("   "), QByteArray("статья"));
        relist(fx);
    }) << QStringList{"acr_wt_ru: 1 empty headword: code 4"};
    // Without relist() the new row is in the table but in neither the word list nor the article
    // index. The advice to import again counts as a problem line of its own, which makes three.
    QTest::newRow("stale word list")
        << Plant([](StoreFixture &fx) { fx.insertRaw("acr_wt_ru", QByteArray("хона"), QByteArray("дом")); })
        << QStringList{"acr_wt_ru: the word list is out of date",
                       "acr_wt_ru: article index: 1 article not indexed (code 4)",
                       "acr_wt_ru: import the store again"};
    // Position 3 is the first free one after 0 to 2, and no row has code 999. The extra entry also
    // makes the two row counts differ, hence the second line.
    QTest::newRow("orphaned code in the word list")
        << Plant([](StoreFixture &fx) {
               fx.exec("INSERT INTO acr_wt_ru_list (pos, wrd, code) VALUES (3, CAST('я' AS BLOB), 999)");
           })
        << QStringList{
               "acr_wt_ru: 1 entry in the word list with no row in the table (orphaned codes): code 999",
               "acr_wt_ru: the word list has 4 rows, the table 3 rows"};
    // Code 3 is the last entry, at position 2, so removing it leaves no gap in the positions.
    QTest::newRow("row missing from the word list")
        << Plant([](StoreFixture &fx) { fx.exec("DELETE FROM acr_wt_ru_list WHERE code = 3"); })
        << QStringList{"acr_wt_ru: 1 row missing from the word list: code 3",
                       "acr_wt_ru: the word list has 2 rows, the table 3 rows"};
    // Reverses the list in two steps: 0, 1, 2 become 10, 11, 12 and then 2, 1, 0. Through the
    // detour no row takes a position that another still holds. Position 0 has nothing before it to
    // be compared with, so two entries are reported, not three.
    QTest::newRow("word list out of order") << Plant([](StoreFixture &fx) {
        fx.exec("UPDATE acr_wt_ru_list SET pos = pos + 10; UPDATE acr_wt_ru_list SET pos = 12 - pos");
    }) << QStringList{"acr_wt_ru: 2 entries of the word list out of order: position 1, position 2"};
    // "кот" still sorts before "об", so the order stays right and only the comparison with the
    // table fails.
    QTest::newRow("word list disagrees with the table") << Plant([](StoreFixture &fx) {
        fx.exec("UPDATE acr_wt_ru_list SET wrd = CAST('кот' AS BLOB) WHERE code = 1");
    }) << QStringList{"acr_wt_ru: the word list differs from the table's headwords at 1 entry: position 0"};
    QTest::newRow("wrong folded key") << Plant([](StoreFixture &fx) {
        fx.exec("UPDATE acr_wt_ru_list SET fold = CAST('кот' AS BLOB) WHERE code = 1");
    }) << QStringList{"acr_wt_ru: 1 entry of the word list with a wrong folded key: position 0"};
    // A missing folded key is reported in the same words as a wrong one.
    QTest::newRow("folded key missing")
        << Plant([](StoreFixture &fx) { fx.exec("UPDATE acr_wt_ru_list SET fold = NULL WHERE code = 2"); })
        << QStringList{"acr_wt_ru: 1 entry of the word list with a wrong folded key: position 1"};
    // The key's number depends on the headwords, so the expected text stops at "key " and the
    // comparison by beginning lets any number follow.
    QTest::newRow("near-spelling key missing") << Plant([](StoreFixture &fx) {
        fx.exec("DELETE FROM acr_wt_tj_near WHERE key = (SELECT min(key) FROM acr_wt_tj_near)");
    }) << QStringList{"acr_wt_tj: 1 key missing from the index of near spellings: key "};
    QTest::newRow("near-spelling key that no headword gives") << Plant([](StoreFixture &fx) {
        fx.exec("INSERT INTO acr_wt_ru_near (key, postings) VALUES (1, x'0005')");
    }) << QStringList{"acr_wt_ru: 1 key in the index of near spellings that no headword gives: key 1"};
    QTest::newRow("near-spelling key with wrong positions") << Plant([](StoreFixture &fx) {
        fx.exec(
            "UPDATE acr_wt_ru_near SET postings = x'0205' WHERE key = (SELECT max(key) FROM acr_wt_ru_near)");
    }) << QStringList{"acr_wt_ru: 1 key of the index of near spellings with wrong positions: key "};
    // Four lines for one cause: the column, the table and the index that are gone, and then what
    // this means for acr_wt_ru as a whole.
    QTest::newRow("store built before letter folding")
        << Plant([](StoreFixture &fx) { fx.dropFoldedKeys("acr_wt_ru"); })
        << QStringList{
               "schema: table acr_wt_ru_list has columns (pos INTEGER, wrd BLOB, code INTEGER) instead of "
               "(pos INTEGER, wrd BLOB, code INTEGER, fold BLOB)",
               "schema: table acr_wt_ru_near is missing", "schema: index acr_wt_ru_list_fold is missing",
               "schema: acr_wt_ru has no folded keys or index of near spellings"};
    QTest::newRow("blocked user") << Plant([](StoreFixture &fx) { fx.exec("UPDATE Users SET blocked = 1"); })
                                  << QStringList{"Users: adsSys is blocked, so the program cannot connect"};
    QTest::newRow("no user row") << Plant([](StoreFixture &fx) { fx.exec("DELETE FROM Users"); })
                                 << QStringList{"Users: no row for adsSys, so the program cannot connect"};
    // The fixture has already written one settings row, so this is the second.
    QTest::newRow("two settings rows")
        << Plant([](StoreFixture &fx) { fx.exec("INSERT INTO Setups (Lang) VALUES (0)"); })
        << QStringList{"Setups: 2 rows, at most 1 expected"};
    QTest::newRow("index dropped") << Plant([](StoreFixture &fx) {
        fx.exec("DROP INDEX acr_wt_tj_list_wrd");
    }) << QStringList{"schema: index acr_wt_tj_list_wrd is missing"};
    QTest::newRow("trigger dropped") << Plant([](StoreFixture &fx) { fx.exec("DROP TRIGGER acr_wt_ru_upd"); })
                                     << QStringList{"schema: trigger acr_wt_ru_upd is missing"};
    // The changed column must end as a schema problem in the report, not as a failed run:
    // plantedFault still expects exit code 1.
    QTest::newRow("table with other columns") << Plant([](StoreFixture &fx) {
        fx.exec("DROP TABLE Setups; CREATE TABLE Setups (Language INTEGER)");
    }) << QStringList{"schema: table Setups has columns (Language INTEGER) instead of (Lang INTEGER)"};
}

void TestVerify::plantedFault() {
    QFETCH(Plant, plant);
    QFETCH(QStringList, problems);
    StoreFixture fx(kRu, kTj, 1);
    plant(fx);
    // Hashed after planting, so that a difference at the end could only come from the run of the
    // tool.
    const QByteArray before = fileHash(fx.storePath());
    const Run r = verify(fx);
    QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
    // The problems follow their count, one per line; exactly the planted ones are there.
    const qsizetype at = r.out.indexOf(QRegularExpression("\n\\d+ problems? found:\n"));
    QVERIFY2(at >= 0, qPrintable(r.out));
    // at + 1 skips the line break the pattern begins with, and mid(1) drops the count line. What
    // is left runs to the end of the output, so the problems have to be the last thing the report
    // prints.
    const QStringList listed = r.out.mid(at + 1).split('\n', Qt::SkipEmptyParts).mid(1);
    // The equal count catches problems nobody planted; the loop below then looks for each expected
    // one, in any order.
    QVERIFY2(listed.size() == problems.size(), qPrintable(r.out));
    for (const QString &problem : problems) {
        // The expected text must open the line, right after its indent of two spaces. Row numbers
        // or other details after it may vary.
        const bool found = std::any_of(listed.begin(), listed.end(),
                                       [&](const QString &line) { return line.startsWith("  " + problem); });
        QVERIFY2(found, qPrintable("not reported: " + problem + "\n" + r.out));
    }
    QCOMPARE(fileHash(fx.storePath()), before);
}

void TestVerify::articleLessRowsAreCountedNotProblems() {
    // Import takes a line with an empty article and export writes such a row back, so verify agrees with
    // them: the rows are counted, and the store is clean.
    StoreFixture fx(kRu, kTj, 1);
    // One null article and one empty one: both fall under the same count, which makes the 2
    // expected below.
    fx.insertRaw("acr_wt_ru", QByteArray("хона"), std::nullopt);
    fx.insertRaw("acr_wt_ru", QByteArray("ишора"), QByteArray());
    // Needed here, because rows missing from the word list would be reported as a stale list and
    // the exit code would be 1.
    relist(fx);
    const Run r = verify(fx);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QVERIFY2(r.out.split('\n').contains("  articles: 2 null or empty, 0 unreadable, 0 not strict UTF-8"),
             qPrintable(r.out));
}

void TestVerify::damagedPage() {
    StoreFixture fx(kRu, kTj, 1);
    {
        // One byte changed in the middle of the file, as a disk or a careless editor might.
        QFile f(fx.storePath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 at = f.size() / 2;
        QVERIFY(f.seek(at));
        const char byte = f.read(1).at(0);
        // Reading the byte moved the position on by one, so it has to be set back to overwrite
        // that same byte.
        QVERIFY(f.seek(at));
        // XOR with a constant other than zero changes the byte whatever it was; a fixed value
        // might already be there. The file is closed at the end of this block, so the change is on
        // disk before the hash and the run.
        f.write(QByteArray(1, char(byte ^ 0x5A)));
    }
    const QByteArray before = fileHash(fx.storePath());
    const Run r = verify(fx);
    QCOMPARE(r.exitCode, 1);
    // Problem lines are indented by two spaces, while the summary line starts at the margin. Only
    // the beginning is compared, since the rest depends on what the damaged byte belonged to.
    QVERIFY2(r.out.contains("\n  integrity: "), qPrintable(r.out));
    QVERIFY2(!r.out.contains("\nintegrity: ok\n"), qPrintable(r.out));
    QCOMPARE(fileHash(fx.storePath()), before);
}

void TestVerify::cannotOpen_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong key") << "key"
                               << "wrong password or user name";
    QTest::newRow("no store") << "store"
                              << "there is no such file";
}

void TestVerify::cannotOpen() {
    QFETCH(QString, what);
    QFETCH(QString, message);
    StoreFixture fx(kRu, kTj);
    const QString otherKey = fx.dir() + "other.key";
    QFile key(otherKey);
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write("WrongPassword123\n");
    key.close();
    // Owner-only, like the key file the program makes for itself, so that the password is the only
    // thing wrong with it.
    QVERIFY(QFile::setPermissions(otherKey, QFile::ReadOwner | QFile::WriteOwner));
    // Each run has a single fault: the wrong key goes with the real store, and the missing store
    // with the right key.
    const Run r = what == "key" ? verify({"--store", fx.dbfPath(), "--key-file", otherKey})
                                : verify({"--store", fx.dir() + "nowhere", "--key-file", fx.keyFile()});
    // 3 sets a store that could not be opened apart from 1, a store that was checked and has
    // problems.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("sorbek-tool verify: cannot open the store ") && r.err.contains(message),
             qPrintable(r.err));
    // The error output may show neither the password that was tried nor the store's real one.
    QVERIFY(!r.err.contains("WrongPassword123") && !r.err.contains(QString::fromLatin1(fx.password())));
}

QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
