// The data module over a real store: start-up order and positions, field reading, the word lists and
// LocateKey on every kind of key.
#include "store/datamodule/connectstore.h"
#include "store/datamodule/dmain.h"
#include "store/datamodule/locate.h"
#include "store/file/sqlite.h"
#include "tests/support/storefixture.h"
#include "ui/main/wordgrid.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <random>

namespace {
// acr_wt_ru gets codes 1..n in this order; the list sorts them by bytes.
const Entries kRu = {
    {"кордон", "опытный"},      // 1
    {"кор", "дело, работа"},    // 2
    {"корхона", "завод"},       // 3
    {"корд", "нож"},            // 4
    {"китоб", "книга"},         // 5
    {"Душанбе", "город"},       // 6
    {"душанбе", "понедельник"}, // 7
    {" пеш", "перед"},          // 8
    {"об", "вода"},             // 9
};
// Gets codes 1 to 3, so codes 4 to 9 of kRu have no partner here. In byte order its first row is
// "вода", the row TbtxtTJ falls back to.
const Entries kTj = {{"вода", "об"}, {"книга", "китоб"}, {"дом", "хона"}};

// Members are destroyed in reverse order: dm goes first and lets go of the store while the fixture
// that owns it still exists. Keep fx declared before dm.
struct Opened {
    std::unique_ptr<StoreFixture> fx;
    std::unique_ptr<TDMain> dm;
};

// Builds a store from the two lists, connects a new data module to it and opens its datasets. A
// failed connection throws with the collected messages, so a test does not go on with closed
// datasets.
Opened openStore(const Entries &ru, const Entries &tj,
                 const std::function<void(StoreFixture &)> &plant = {}) {
    Opened o;
    o.fx = std::make_unique<StoreFixture>(ru, tj);
    // Runs before the connection is made, so whatever it writes is already in the store when
    // openDatasets looks at the word lists.
    if (plant)
        plant(*o.fx);
    o.dm = std::make_unique<TDMain>();
    QStringList messages;
    if (!connectStoreFile(*o.dm->AdsCn, o.fx->dbfPath(), o.fx->password(),
                          [&](const QString &m) { messages << m; }))
        throw std::runtime_error(messages.join(' ').toStdString());
    o.dm->openDatasets();
    return o;
}

// A null field reads as "<null>", so a comparison with an empty string passes for a blank value
// but not for a missing one.
QString currentText(store::Dataset &ds) {
    return ds.fieldByName("text")->asText().value_or("<null>");
}
// Codes in these stores start at 1, so -1 cannot be mistaken for a real row.
qint64 currentCode(store::Dataset &ds) {
    return ds.fieldByName("code")->asInteger().value_or(-1);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The tests build their own stores, so none
// relies on what an earlier one left behind.
class TestDatasets : public QObject {
    Q_OBJECT
private slots:
    void startUpOrderAndPositions();
    void secondListStaysFirstWhenCodeMissing();
    void wordListIsSortedByBytes();
    void fieldNamesIgnoreCase();
    void plantedRowsReadByTheRules();
    void articleFields();
    void locateText_data();
    void locateText();
    void notFoundChangesNothing();
    void locateCode();
    void codeKeyAsText();
    void emptyDataset();
    void windowTop_data();
    void windowTop();
    void farRowsAfterTheCacheIsFull();
    void staleListOnAStoreThatCannotBeWritten();
};

void TestDatasets::startUpOrderAndPositions() {
    Opened o = openStore(kRu, kTj);
    TDMain &dm = *o.dm;
    // The element type is spelled out so that each pointer converts to the base class; a bare
    // braced list would need all five to have one type.
    for (store::Dataset *ds :
         std::initializer_list<store::Dataset *>{dm.Tbtxt, dm.TbtxtTJ, dm.tbRUtext, dm.tbtjtext, dm.tbSetups})
        QVERIFY2(ds->isOpen(), qPrintable(ds->objectName()));
    QCOMPARE(dm.srWd->dataset(), dm.Tbtxt);
    QCOMPARE(dm.dsTxt->dataset(), dm.tbtjtext);
    // Tbtxt's first row in byte order is " пеш" (code 8): a blank sorts before every letter.
    QCOMPARE(currentText(*dm.Tbtxt), QStringLiteral(" пеш"));
    QCOMPARE(currentCode(*dm.Tbtxt), 8);
    // Code 8 is missing from acr_wt_tj, so TbtxtTJ stays on its own first row ("вода").
    QCOMPARE(currentText(*dm.TbtxtTJ), QStringLiteral("вода"));
}

void TestDatasets::secondListStaysFirstWhenCodeMissing() {
    // Here Tbtxt's first row ("а", code 2) has a partner code in acr_wt_tj: "я" (code 2), not its first row.
    Opened o = openStore({{"б", "1"}, {"а", "2"}}, {{"в", "1"}, {"я", "2"}, {"г", "3"}});
    QCOMPARE(currentCode(*o.dm->Tbtxt), 2);
    // Codes follow the order of entry: "а" is entered second but sorts first, so Tbtxt opens on
    // code 2. TbtxtTJ then moves to its own code 2, "я", which is the last of its rows in byte
    // order (в, г, я).
    QCOMPARE(currentCode(*o.dm->TbtxtTJ), 2);
    QCOMPARE(currentText(*o.dm->TbtxtTJ), QStringLiteral("я"));
}

// In UTF-8 the capital Д is D0 94 and the small д is D0 B4, so the capital comes first. A word
// sorts before the longer words it begins: кор, корд, кордон, and then корхона, because х (D1 85)
// is above д.
void TestDatasets::wordListIsSortedByBytes() {
    Opened o = openStore(kRu, kTj);
    QStringList rows;
    for (qint64 i = 0; i < o.dm->Tbtxt->rowCount(); ++i)
        rows << o.dm->Tbtxt->rowText(i).value_or("<null>");
    QCOMPARE(rows,
             (QStringList{" пеш", "Душанбе", "душанбе", "китоб", "кор", "корд", "кордон", "корхона", "об"}));
}

void TestDatasets::fieldNamesIgnoreCase() {
    Opened o = openStore(kRu, kTj);
    // Comparing object names shows that every spelling reaches the same field object, not just
    // some field that happens to hold equal text.
    for (const char *name : {"text", "Text", "TEXT"})
        QCOMPARE(o.dm->Tbtxt->fieldByName(name)->objectName(), QStringLiteral("TbtxtText"));
    QCOMPARE(o.dm->TbtxtTJ->fieldByName("CODE")->objectName(), QStringLiteral("AutoIncField1"));
    QCOMPARE(o.dm->tbRUtext->fieldByName("text")->objectName(), QStringLiteral("TntMemoField1"));
    QCOMPARE(o.dm->tbtjtext->fieldByName("WRD")->objectName(), QStringLiteral("tbtjtextwrd"));
}

void TestDatasets::plantedRowsReadByTheRules() {
    // Rows written behind the builder's back: the word list notices the change and is rebuilt on open.
    Opened o = openStore(kRu, kTj, [](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", QByteArray("ҷавоб   "), QByteArray("ответ"));         // 10
        // EE opens a three-byte UTF-8 sequence and F2 cannot continue it, so this headword is not
        // valid UTF-8. The row is kept but its text reads as blank.
        fx.insertRaw("acr_wt_ru", QByteArray("\xEE\xF2\xE2\xE5\xF2"), QByteArray("x")); // 11: cp1251
        fx.insertRaw("acr_wt_ru", std::nullopt, QByteArray("y"));                       // 12
    });
    store::WordListQuery &list = *o.dm->Tbtxt;
    // 9 + 3 = 12: neither the undecodable headword nor the null one is dropped from the list.
    QCOMPARE(list.rowCount(), qint64(kRu.size() + 3));
    QVERIFY(store::LocateKey(list, "text", QStringLiteral("ҷавоб")));
    QCOMPARE(currentText(list), QStringLiteral("ҷавоб")); // trailing blanks gone
    QVERIFY(store::LocateKey(list, "code", 11));
    QCOMPARE(currentText(list), QString()); // blank row, still in the list
    QVERIFY(store::LocateKey(list, "code", 12));
    QVERIFY(!list.fieldByName("text")->asText().has_value()); // null stays null
}

void TestDatasets::articleFields() {
    // The stored text has a backslash and an n after each word, 14 bytes a time and 42000 in all.
    // Unescaped, each piece is six letters and one line break, hence the 7 * 3000 characters
    // expected below.
    const QByteArray longArticle = QByteArray("строка\\n").repeated(3000);
    Opened o = openStore({{"а", "x"}, {"б", ""}, {"в", longArticle}}, kTj, [](StoreFixture &fx) {
        fx.insertRaw("acr_wt_ru", QByteArray("г"), std::nullopt);
        fx.insertRaw("acr_wt_ru", QByteArray("\xE4"), QByteArray("\xE4\xEE\xEC"));
    });
    store::Dataset &articles = *o.dm->tbtjtext;
    // Moves the dataset to the code and reads its article there. The two markers keep a missing
    // record, a null article and an empty one apart.
    auto article = [&](qint64 code) {
        if (!store::LocateKey(articles, "code", code))
            return QStringLiteral("<not found>");
        const auto text = articles.fieldByName("text")->asText();
        return text ? *text : QStringLiteral("<null>");
    };
    QCOMPARE(article(1), QStringLiteral("x"));
    QCOMPARE(article(2), QStringLiteral("<null>")); // empty memo reads as null
    QCOMPARE(article(4), QStringLiteral("<null>")); // missing memo likewise
    QCOMPARE(article(3).size(), 7 * 3000);          // read whole, line breaks unescaped
    QCOMPARE(article(5), QString());                // cp1251 article: empty text
    // Reads the record that article(5) has just located, so it must stay after that call. The
    // headword there is a lone E4 byte, not valid UTF-8, and reads as blank like the article.
    QCOMPARE(articles.fieldByName("wrd")->asText().value_or("<null>"), QString());
}

void TestDatasets::locateText_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // empty: not found
    QTest::newRow("prefix of several: first in list order") << "ко"
                                                            << "кор";
    QTest::newRow("whole word that begins longer ones") << "кор"
                                                        << "кор";
    QTest::newRow("longer prefix") << "корх"
                                   << "корхона";
    // With its two blanks kept, the key would begin no headword at all; the match shows that they
    // are dropped before the search.
    QTest::newRow("trailing blanks ignored") << "корд  "
                                             << "корд";
    QTest::newRow("leading blanks count") << " пе"
                                          << " пеш";
    QTest::newRow("without the leading blank: nothing") << "пе"
                                                        << "";
    QTest::newRow("case-exact: capital finds capital") << "Душ"
                                                       << "Душанбе";
    QTest::newRow("case-exact: capital misses small") << "Кор"
                                                      << "";
    // Every headword begins with the empty string, so the first row in list order wins.
    QTest::newRow("empty key: first row") << ""
                                          << " пеш";
    QTest::newRow("no headword has it") << "зебо"
                                        << "";
}

void TestDatasets::locateText() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Opened o = openStore(kRu, kTj);
    store::WordListQuery &list = *o.dm->Tbtxt;
    list.setCurrentRow(list.rowCount() - 1); // the search starts from the top, not from here
    const bool found = store::LocateKey(list, "text", key);
    // No headword in kRu is empty, so an empty expected value can stand for "not found".
    QCOMPARE(found, !expected.isEmpty());
    if (found)
        QCOMPARE(currentText(list), expected);
}

void TestDatasets::notFoundChangesNothing() {
    Opened o = openStore(kRu, kTj);
    store::WordListQuery &list = *o.dm->Tbtxt;
    QVERIFY(store::LocateKey(list, "text", QStringLiteral("китоб")));
    // Attached after the first search, so the move to "китоб" is not counted and the count starts
    // at zero.
    QSignalSpy changed(&list, &store::Dataset::currentChanged);
    // One letter longer than an existing headword: the key must begin the headword, not the other
    // way round.
    QVERIFY(!store::LocateKey(list, "text", QStringLiteral("китобz")));
    QVERIFY(!store::LocateKey(list, "code", 999));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(currentText(list), QStringLiteral("китоб"));
    // The first headword beginning with "к" is "китоб", which is already the current row. The
    // signal still comes once: a successful search announces itself even when the row stays the
    // same.
    QVERIFY(store::LocateKey(list, "text", QStringLiteral("к")));
    QCOMPARE(changed.count(), 1);
}

void TestDatasets::locateCode() {
    Entries many;
    for (int i = 1; i <= 130; ++i)
        many.append({"w" + QByteArray::number(1000 + i), "a" + QByteArray::number(i)});
    Opened o = openStore(many, kTj);
    store::Dataset &articles = *o.dm->tbtjtext;
    // Code 123 is made current first, so a search for 12 that compared digits as a prefix could
    // wrongly accept the record it stands on.
    QVERIFY(store::LocateKey(articles, "code", 123));
    QVERIFY(store::LocateKey(articles, "code", 12));
    QCOMPARE(articles.fieldByName("text")->asText().value(), QStringLiteral("a12")); // 12 is not 123
    QVERIFY(!store::LocateKey(articles, "code", 500));
    QCOMPARE(currentCode(articles), 12); // stays on its previous record
    // A key longer than the field: only its first 150 bytes count.
    Opened l = openStore({{QByteArray("\xD0\xB0").repeated(75), "long"}}, kTj);
    // The headword is 75 letters of two bytes, exactly 150 bytes. The key is 90 such letters, 180
    // bytes; cut to 150 it equals the headword, while uncut it would match nothing.
    QVERIFY(store::LocateKey(*l.dm->Tbtxt, "text", QString(90, QChar(0x0430))));
}

void TestDatasets::codeKeyAsText() {
    Opened o = openStore(kRu, kTj);
    QVERIFY(store::LocateKey(*o.dm->tbtjtext, "Code", QStringLiteral("5")));
    QCOMPARE(o.dm->tbtjtext->fieldByName("wrd")->asText().value(), QStringLiteral("китоб"));
    // Caught by hand because the message is checked too. QFAIL is reached when nothing is thrown,
    // and an exception of another type is not caught here.
    try {
        store::LocateKey(*o.dm->tbtjtext, "Code", QStringLiteral("5x"));
        QFAIL("a non-numeric code key must fail");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid value for field 'Code'"));
    }
}

void TestDatasets::emptyDataset() {
    Opened o = openStore(kRu, {});
    QCOMPARE(o.dm->TbtxtTJ->rowCount(), 0);
    QVERIFY(!o.dm->TbtxtTJ->hasCurrent());
    QVERIFY(!store::LocateKey(*o.dm->TbtxtTJ, "text", QStringLiteral("а")));
    // The empty key finds the first row of a filled list; here there is no first row, so it must
    // fail as well.
    QVERIFY(!store::LocateKey(*o.dm->TbtxtTJ, "text", QString()));
    // kRu does have a code 1, so this miss shows that tbRUtext reads the empty acr_wt_tj. In the
    // same crossed way tbtjtext holds the acr_wt_ru articles.
    QVERIFY(!store::LocateKey(*o.dm->tbRUtext, "code", 1));
}

void TestDatasets::windowTop_data() {
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("visible");
    QTest::addColumn<qint64>("top");
    // The LL suffixes matter: the columns are qint64, and Qt Test rejects a plain int given for
    // such a column.
    QTest::newRow("first row") << 0LL << 100LL << 10 << 0LL;
    QTest::newRow("middle, even window: 4 rows above") << 50LL << 100LL << 10 << 46LL;
    QTest::newRow("middle, odd window: 4 rows above") << 50LL << 100LL << 9 << 46LL;
    QTest::newRow("near the top: starts at row 0") << 2LL << 100LL << 10 << 0LL;
    // Four rows above 98 would put the top at 94 and leave only 94 to 99 to show, six rows in a
    // window of ten. The top is held at 100 - 10 = 90.
    QTest::newRow("near the end: filled from above") << 98LL << 100LL << 10 << 90LL;
    QTest::newRow("last row") << 99LL << 100LL << 10 << 90LL;
    QTest::newRow("fewer rows than the window") << 3LL << 5LL << 10 << 0LL;
}

void TestDatasets::windowTop() {
    QFETCH(qint64, row);
    QFETCH(qint64, count);
    QFETCH(int, visible);
    QFETCH(qint64, top);
    QCOMPARE(WordGrid::windowTop(row, count, visible), top);
}

void TestDatasets::farRowsAfterTheCacheIsFull() {
    // More rows than the list keeps decoded (256 blocks of 128), so moving through it evicts blocks and
    // coming back reads them again. Written in descending order: a row's code is not its rank.
    constexpr int kRows = 40000;
    // Padded to five digits so that byte order equals numeric order: without the zeros "w10" would
    // sort before "w2" and rank would no longer give the row.
    const auto headword = [](int rank) { return QStringLiteral("w%1").arg(rank, 5, 10, QLatin1Char('0')); };
    Entries many;
    many.reserve(kRows);
    // Rank 39999 is written first and gets code 1, so rank r has code 40000 - r, the relation that
    // check tests.
    for (int rank = kRows - 1; rank >= 0; --rank)
        many.append({headword(rank).toUtf8(), "a"});
    Opened o = openStore(many, kTj);
    store::WordListQuery &list = *o.dm->Tbtxt;
    QCOMPARE(list.rowCount(), qint64(kRows));
    // Returns an empty string for a correct row and a description otherwise. The Qt Test macros
    // return without a value, so they cannot be used in a lambda that returns a string; the loops
    // stop at the first description instead.
    const auto check = [&](qint64 rank) {
        const QString text = list.rowText(rank).value_or("<null>");
        const qint64 code = list.rowCode(rank).value_or(-1);
        if (text != headword(int(rank)) || code != kRows - rank)
            return QStringLiteral("row %1 reads %2 code %3").arg(rank).arg(text).arg(code);
        return QString();
    };
    QString wrong;
    // Forward through everything, then back from the end: each pass outgrows the cache.
    for (qint64 rank = 0; rank < kRows && wrong.isEmpty(); ++rank)
        wrong = check(rank);
    for (qint64 rank = kRows - 1; rank >= 0 && wrong.isEmpty(); --rank)
        wrong = check(rank);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Jumps between far rows, a block at the edge of the cache kept busy in between.
    std::mt19937 random(42);
    for (int i = 0; i < 3000 && wrong.isEmpty(); ++i) {
        wrong = check(qint64(random() % kRows));
        if (wrong.isEmpty() && i % 7 == 0)
            wrong = check(kRows / 2);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The searches still land on the right rows after all that.
    QVERIFY(list.locatePrefix(QByteArrayLiteral("w3999")));
    // The prefix fits w39990 to w39999; the first of them is at rank 39990.
    QCOMPARE(list.currentRow(), qint64(39990));
    QCOMPARE(currentText(list), QStringLiteral("w39990"));
    QVERIFY(store::LocateKey(list, "code", kRows));
    QCOMPARE(currentText(list), QStringLiteral("w00000"));
}

void TestDatasets::staleListOnAStoreThatCannotBeWritten() {
    // The table changed after its list was built (the triggers mark it stale), and the store lies on a
    // read-only file system (root ignores file modes): the list is rebuilt for this connection only.
    auto sh = [](const QString &cmd) { return QProcess::execute("sh", {"-c", cmd}); };
    StoreFixture fx(kRu, kTj);
    fx.insertRaw("acr_wt_ru", QByteArray("ҷавоб"), QByteArray("ответ"));
    // SQLite does not find a text value equal to a blob, so without the cast the condition would
    // miss headwords stored as blobs.
    fx.exec("DELETE FROM acr_wt_ru WHERE wrd = CAST('кор' AS BLOB)");
    // Kept outside dbfPath: the mount hides what that directory held, and the copy has to be read
    // after it.
    const QString saved = fx.dir() + "saved.ADD";
    // The order is fixed: the store is moved out, the empty file system mounted, the store copied
    // in, and only then is the mount made read-only. A failure at any step stops the chain and
    // skips the test.
    if (sh("mv '" + fx.storePath() + "' '" + saved + "' && mount -t tmpfs -o size=8m none '" + fx.dbfPath() +
           "' && cp '" + saved + "' '" + fx.storePath() + "' && mount -o remount,ro '" + fx.dbfPath() +
           "'") != 0)
        QSKIP("cannot mount a read-only file system here");
    auto dm = std::make_unique<TDMain>();
    // Runs on every way out, including a failed QVERIFY. The data module must be closed first,
    // since a file system with open files cannot be unmounted; raw and valid are declared later
    // and so are already gone.
    const auto unmount = qScopeGuard([&] {
        dm.reset();
        sh("umount '" + fx.dbfPath() + "'");
    });
    QStringList messages;
    QVERIFY(
        connectStoreFile(*dm->AdsCn, fx.dbfPath(), fx.password(), [&](const QString &m) { messages << m; }));
    dm->openDatasets();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    store::WordListQuery &list = *dm->Tbtxt;
    QVERIFY(list.isOpen());
    // The rebuilt order must lack the deleted "кор" and end with "ҷавоб", whose first letter is D2
    // B7 and so sorts above the D0 and D1 letters.
    QStringList rows;
    for (qint64 i = 0; i < list.rowCount(); ++i)
        rows << list.rowText(i).value_or("<null>");
    QCOMPARE(rows, (QStringList{" пеш", "Душанбе", "душанбе", "китоб", "корд", "кордон", "корхона", "об",
                                "ҷавоб"}));
    QVERIFY(store::LocateKey(list, "text", QStringLiteral("ҷав")));
    QCOMPARE(currentCode(list), qint64(kRu.size() + 1));
    // Nothing was written: the store still says its list is stale.
    store::SqlDatabase raw = store::SqlDatabase::open(fx.storePath(), store::SqlDatabase::Mode::ReadOnly);
    store::unlockStore(raw, fx.password());
    store::SqlStatement valid = raw.prepare("SELECT valid FROM sorbek_lists WHERE name = 'acr_wt_ru'");
    QVERIFY(valid.step());
    QCOMPARE(valid.int64(0), qint64(0));
}

QTEST_MAIN(TestDatasets)
#include "test_datasets.moc"
