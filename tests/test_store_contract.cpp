// The contract of a dictionary store: every engine behind DictionaryStore and DictionaryEditor answers the
// same cases the same way, opened through the one factory as the program and the tool open them. The word
// list and its order, the search box's rule with folding, suggestions, search inside articles, the settings
// row, imports that fail or find nothing, and the refusals with their texts. The store file is always
// checked; the server's half runs on a PostgreSQL server the test starts for itself (skipped, with the
// reason, where Debian's server binaries are missing).
#include "formats/sourceformat.h"
#include "store/building/dictionaryeditor.h"
#include "store/core/dictionarystore.h"
#include "store/core/fulltext.h"
#include "store/core/searchbox.h"
#include "store/core/storedtext.h"
#include "store/engines/storefactory.h"
#include "store/server/serverstore.h"
#include "tests/support/pgserver.h"
#include "tests/support/sampleentries.h"
#include "tests/support/storefixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The short names follow the language of the articles, not of the headwords: kRu is the
// Tajik-Russian direction (16 entries, table acr_wt_ru) and kTj the Russian-Tajik one (5 entries,
// table acr_wt_tj). Both are references, so the expectations below rest on the shared sample data
// itself. An entry's place in it, counted from 1, is the code it has in the store.
const Entries &kRu = sample::kTajikRussian;
const Entries &kTj = sample::kRussianTajik;

// These two strings are the values of the "engine" column. The address helpers compare against
// kFile and treat everything else as the server, so rows must carry exactly these values.
constexpr const char *kFile = "store file";
constexpr const char *kServer = "server";

// Copies by explicit length in UTF-16 units, so an empty string gives an empty result and nothing
// depends on a terminator.
std::u16string u16(const QString &s) {
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

// The length is passed along, so zero bytes inside a stored headword would show up in a comparison
// instead of cutting it short.
QString text(const std::string &bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// A query of `count` distinct words, none of them in any article.
QString manyWords(std::size_t count) {
    // A count of 3 gives "ж0 ж1 ж2 ". The running number keeps the words distinct, so a query
    // cannot shrink by having its repeats merged.
    QString words;
    for (std::size_t i = 0; i < count; ++i)
        words += QStringLiteral("ж%1 ").arg(i);
    return words;
}

// Comparing with the full size turns a short write into false. Empty bytes count as success and
// leave an empty file behind, which the test of sources without entries needs. The file is closed
// when the function returns.
bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Maps the tests' "ruTj" column to a table: true means Russian headwords with Tajik articles,
// false the reverse.
store::DictTable tableOf(bool ruTj) {
    return ruTj ? store::DictTable::RussianTajik : store::DictTable::TajikRussian;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and each test once per row that its _data
// partner adds. All of them share the one store file and the one server set up in initTestCase(),
// so a test that changes entries has to call restore() before it ends; the expected counts, codes
// and ranks elsewhere assume the fixture's entries.
class TestStoreContract : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before any test. If a check in it fails, the tests are not run at
    // all, so they may rely on the members being ready.
    void initTestCase();
    void wordListInOrder_data();
    void wordListInOrder();
    void searchBoxRule_data();
    void searchBoxRule();
    void suggestions_data();
    void suggestions();
    void searchInArticles_data();
    void searchInArticles();
    void settingsRow_data();
    void settingsRow();
    // From here on some tests import into the shared stores. This one must leave them untouched
    // because its imports fail; the next two change the Russian-Tajik direction and put it back
    // with restore().
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void sourcesWithoutEntriesRefused_data();
    void sourcesWithoutEntriesRefused();
    void appendKeepsRowsAndCodes_data();
    void appendKeepsRowsAndCodes();
    void missingStoreRefused_data();
    void missingStoreRefused();
    void editorsAndReaders_data();
    void editorsAndReaders();
    void exportGivesTheSources_data();
    void exportGivesTheSources();
    void checkTellsWhatIsWrong_data();
    void checkTellsWhatIsWrong();

private:
    // One row per engine this machine can run, named by the engine (the data's first column, "engine").
    void perEngine(const std::function<void(const char *engine)> &addRows);
    // For the store file both addresses are the same. For the server they differ in the role that
    // logs in, reader1 or editor1, and that decides what the connection may do.
    store::StoreAddress readerAddress(const QString &engine) const;
    store::StoreAddress editorAddress(const QString &engine) const;
    // Each call opens a new store that the caller owns, so a test that opens one after an import
    // reads what was really stored and not the state of an earlier connection.
    std::unique_ptr<store::DictionaryStore> openReader(const QString &engine) const {
        return store::openDictionaryStore(readerAddress(engine), store::OpenRequest());
    }
    // Puts the fixture's entries back into the engine's store (after a test that changed them).
    void restore(const QString &engine);

    // Holds the store file and also the directory with ru.tsv and tj.tsv, from which restore()
    // refills either engine.
    std::unique_ptr<StoreFixture> m_fixture;
    // Stays null where the server binaries are missing. That null is the sign by which perEngine()
    // and ENGINE_ROWS leave the server's rows out.
    std::unique_ptr<PgServer> m_server;
    // Path of the password file that both server addresses name. It is set before the first
    // connection as reader1 or editor1.
    QString m_passfile;
    // The reason printed in place of the server's rows; empty when the server runs.
    QString m_serverSkipped;
};

// The order matters: the server must run before the roles can be made, the group roles must exist
// before the two logins join them, and the password file must be written before restore() logs in
// as editor1.
void TestStoreContract::initTestCase() {
    m_fixture = std::make_unique<StoreFixture>(kRu, kTj, 1);
    // Missing binaries are a reason to skip the server's half, while a server that is present but
    // does not start fails the whole test below.
    if (!PgServer::binariesPresent()) {
        m_serverSkipped = QStringLiteral("PostgreSQL server binaries are not installed");
        // Returning here leaves m_server null, so the tests go on with the store file alone.
        return;
    }
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
    // The roles as an administrator sets them up from `sorbek-tool pg-roles`, then a reader and an editor.
    QVERIFY2(!m_server->psql(QString::fromStdString(store::server::rolesSql("sorbek"))).isNull(),
             qPrintable(m_server->failure()));
    // Each login belongs to one group only, so what reader1 and editor1 can do comes from the
    // rights of sorbek_reader and sorbek_editor. A null answer from psql() is taken as failure.
    QVERIFY2(!m_server
                  ->psql("CREATE ROLE reader1 LOGIN PASSWORD 'r1-secret' IN ROLE sorbek_reader;"
                         "CREATE ROLE editor1 LOGIN PASSWORD 'e1-secret' IN ROLE sorbek_editor;")
                  .isNull(),
             qPrintable(m_server->failure()));
    // The fields are host, port, database, user and password, as libpq reads them. The stars let
    // the same two lines serve any database, including the missing one in missingStoreRefused().
    m_passfile =
        m_server->writePasswordFile("pgpass", {"*:*:*:reader1:r1-secret", "*:*:*:editor1:e1-secret"});
    // Fills the server from the same source files as the store file, through the ordinary import,
    // so both engines hold the same rows under the same codes and can share one set of
    // expectations.
    restore(kServer);
}

// The store file's row always comes first. Since rows for the server are added only when m_server
// is set, the address helpers may use that pointer without checking it.
void TestStoreContract::perEngine(const std::function<void(const char *engine)> &addRows) {
    addRows(kFile);
    if (m_server)
        addRows(kServer);
}

store::StoreAddress TestStoreContract::readerAddress(const QString &engine) const {
    if (engine == kFile)
        return m_fixture->address();
    // The password stays out of the connection string: the string names reader1 and the password
    // file, and the client library picks the matching line from it.
    return store::storeAddressNamed(
        (m_server->conninfo("sorbek", "reader1") + " passfile=" + m_passfile).toStdString(), {});
}

store::StoreAddress TestStoreContract::editorAddress(const QString &engine) const {
    if (engine == kFile)
        return m_fixture->address();
    // The same database as for the reader, but with the login that belongs to the editors' group,
    // which the server requires for imports.
    return store::storeAddressNamed(
        (m_server->conninfo("sorbek", "editor1") + " passfile=" + m_passfile).toStdString(), {});
}

// Replaces both directions with the fixture's own source files. Codes start from 1 again, which
// appendKeepsRowsAndCodes() relies on when it expects the next free code to be 6.
void TestStoreContract::restore(const QString &engine) {
    store::ImportOptions options;
    options.existing = store::ExistingStore::Replace;
    // Needed because the Tajik-Russian sample holds "об" twice, as codes 8 and 14; without it the
    // import is refused for a duplicate headword.
    options.allowDuplicates = true;
    store::addSourceFile(options, store::DictTable::TajikRussian, store::SourceFormat::Tsv,
                         m_fixture->dir() + "ru.tsv", false);
    store::addSourceFile(options, store::DictTable::RussianTajik, store::SourceFormat::Tsv,
                         m_fixture->dir() + "tj.tsv", false);
    store::openDictionaryEditor(editorAddress(engine))->importEntries(std::move(options));
}

// The macro is variadic because the rows contain commas outside parentheses, which the
// preprocessor would take for separate arguments. The rows become the body of a lambda and use its
// parameter by the name `engine`. It ends in a complete statement, so its uses need no semicolon,
// and it uses members, so it works only inside this class.
#define ENGINE_ROWS(...)                                                                                     \
    perEngine([&](const char *engine) { __VA_ARGS__ });                                                      \
    if (!m_server)                                                                                           \
        qInfo("the server's half is skipped: %s", qPrintable(m_serverSkipped));

void TestStoreContract::wordListInOrder_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ruTj");
    QTest::addColumn<QStringList>("expected"); // every row in list order: headword as read, code
    // The order is by code point, not by alphabet. Capitals come before small letters, and ё
    // (U+0451) comes after ч (U+0447) but before қ (U+049B), which is why "дарсӣ" precedes "дарё"
    // and "ёр" stands near the end. Equal headwords follow their codes, so "об|8" comes before
    // "об|14".
    const QStringList ru{"Ёр|16",    "Тоҷикистон|10", "арча|5",   "дарсӣ|2", "дарё|6", "кит|13",
                         "китоб|1",  "китобхона|11",  "мактаб|4", "об|8",    "об|14",  "обҳо|7",
                         "чавоб|12", "ёр|15",         "қалам|9",  "ҷавоб|3"};
    const QStringList tj{"Вода|4", "вода|2", "учебник|1", "школа|3", "ёлка|5"};
    ENGINE_ROWS({
        QTest::addRow("%s: tj-ru", engine) << QString(engine) << false << ru;
        QTest::addRow("%s: ru-tj", engine) << QString(engine) << true << tj;
    })
}

// Checks three views of one order against each other: rows by rank, the rank of a code, and the
// total count.
void TestStoreContract::wordListInOrder() {
    QFETCH(QString, engine);
    QFETCH(bool, ruTj);
    QFETCH(QStringList, expected);
    const auto store = openReader(engine);
    const store::DictTable table = tableOf(ruTj);
    QCOMPARE(store->rowCount(table), qint64(expected.size()));
    QStringList rows;
    // Read in blocks of three, as the window reads its list in blocks, each row at its rank.
    for (qint64 start = 0; start < expected.size(); start += 3)
        for (const store::HeadwordHit &hit : store->rowsAt(table, start, 3)) {
            // The sum comes to rows.size(), the number of rows read so far, which is the rank the
            // next row must have. With 16 rows the last block starts at 15 and yields one row,
            // whose position must be 15.
            QCOMPARE(hit.position, start + (rows.size() - start));
            rows << QStringLiteral("%1|%2").arg(text(hit.bytes)).arg(hit.code);
        }
    QCOMPARE(rows, expected);
    // Starting just past the last rank gives an empty block and not an error.
    QVERIFY(store->rowsAt(table, expected.size(), 3).empty());
    // Each code is found at its rank.
    for (qsizetype rank = 0; rank < expected.size(); ++rank)
        QCOMPARE(store->positionOfCode(table, expected[rank].section('|', 1).toLongLong()),
                 std::optional<std::int64_t>(rank));
    // An unknown code gives no position, so a caller can tell it from rank 0, which is a real row.
    QCOMPARE(store->positionOfCode(table, 999), std::nullopt);
    // The first code is the lowest one, not the code at the top of the list: the lists begin with
    // codes 16 and 4, yet the answer is 1 in both directions.
    QCOMPARE(store->firstCode(table), std::optional<std::int64_t>(1));
}

void TestStoreContract::searchBoxRule_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ruTj");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected"); // headword as read, code, rank, article
    // Ranks count from 0 in the list checked by wordListInOrder(), so "кит|13|5" is code 13 in
    // sixth place. Folding is a fallback: "Ёр" typed exactly is found as it stands and brings only
    // code 16, while "ер" matches nothing as typed and so brings both "Ёр" and "ёр". With limit 1,
    // "д" gives "дарсӣ" because it ranks before "дарё".
    ENGINE_ROWS({
        const QString e(engine);
        QTest::addRow("%s: prefix of several", engine)
            << e << false << "ки" << false << 10
            << QStringList{"кит|13|5|кит (с пробелами)",
                           "китоб|1|6|сущ.\n1. книга\n2. письмо\n\tкитоби дарсӣ — учебник",
                           "китобхона|11|7|библиотека"};
        QTest::addRow("%s: whole word before its extensions", engine)
            << e << false << "китоб" << false << 10
            << QStringList{"китоб|1|6|сущ.\n1. книга\n2. письмо\n\tкитоби дарсӣ — учебник",
                           "китобхона|11|7|библиотека"};
        QTest::addRow("%s: exact of a repeated headword", engine)
            << e << false << "об" << true << 10
            << QStringList{"об|8|9|вода", "об|14|10|вода (второе значение)"};
        QTest::addRow("%s: capital finds lower case", engine)
            << e << false << "КИТОБ" << false << 3
            << QStringList{"китоб|1|6|сущ.\n1. книга\n2. письмо\n\tкитоби дарсӣ — учебник",
                           "китобхона|11|7|библиотека"};
        QTest::addRow("%s: capital stored as such", engine)
            << e << false << "Ёр" << true << 5 << QStringList{"Ёр|16|0|Друг (с заглавной)"};
        QTest::addRow("%s: mixed scripts match nothing", engine)
            << e << false << "кalam" << false << 5 << QStringList{};
        QTest::addRow("%s: folding finds a Tajik letter", engine)
            << e << false << "калам" << false << 5 << QStringList{"қалам|9|14|каранда́ш «Қалам»"};
        QTest::addRow("%s: folding yo", engine)
            << e << false << "ер" << true << 5 << QStringList{"Ёр|16|0|Друг (с заглавной)", "ёр|15|13|друг"};
        QTest::addRow("%s: trailing blanks dropped", engine)
            << e << false << "кит   " << true << 5 << QStringList{"кит|13|5|кит (с пробелами)"};
        QTest::addRow("%s: a leading blank counts", engine)
            << e << false << " кит" << false << 5 << QStringList{};
        QTest::addRow("%s: no match", engine) << e << false << "zzz" << false << 5 << QStringList{};
        QTest::addRow("%s: empty prefix lists from the top", engine)
            << e << false << "" << false << 2
            << QStringList{"Ёр|16|0|Друг (с заглавной)", "Тоҷикистон|10|1|Таджикистан"};
        QTest::addRow("%s: limit one", engine)
            << e << false << "д" << false << 1 << QStringList{"дарсӣ|2|3|учебный\nкитоби дарсӣ — учебник"};
        QTest::addRow("%s: other direction", engine)
            << e << true << "вод" << false << 10 << QStringList{"вода|2|1|об\nоби нушокӣ"};
        QTest::addRow("%s: other direction folding", engine)
            << e << true << "елка" << true << 10 << QStringList{"ёлка|5|4|арча"};
        QTest::addRow("%s: key beyond the field", engine)
            << e << false << QString(100, QChar(0x043A)) << false << 5 << QStringList{};
    })
}

// Runs each typed text through the search box's steps twice, with and without articles, so the two
// ways of reading cannot drift apart on either engine.
void TestStoreContract::searchBoxRule() {
    QFETCH(QString, engine);
    QFETCH(bool, ruTj);
    QFETCH(QString, typed);
    QFETCH(bool, exact);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    const auto store = openReader(engine);
    const store::DictTable table = tableOf(ruTj);
    const store::Match match = exact ? store::Match::Exact : store::Match::Prefix;
    // Both steps turn their text into the stored form of a headword field through this one helper,
    // so find() and findEntries() always get the same key.
    const auto key = [](std::u16string_view t) {
        return store::encodeStoredKey(t, store::kHeadwordFieldSize, true);
    };
    // The search box's steps, as the window and the lookup take them: with the articles read alongside, and
    // the headwords alone, which must agree.
    std::vector<store::HeadwordEntry> entries;
    // Both vectors are overwritten by each search step. After findAsTyped() they hold the results
    // of the last step that ran, so when nothing is found they are empty and agree with an empty
    // expectation.
    std::vector<store::HeadwordHit> hits;
    // The first callback searches for the text as it stands, the second for its folded form. Each
    // reports whether it found anything, and this decides whether another step follows.
    const bool found = store::findAsTyped(
        u16(typed),
        [&](std::u16string_view t) {
            hits = store->find(table, key(t), match, limit);
            // The last argument tells findEntries() whether the key is folded. It must match the
            // call beside it: false next to find(), true next to findFolded().
            entries = store->findEntries(table, key(t), match, limit, false);
            return !hits.empty();
        },
        false,
        [&](std::u16string_view f) {
            hits = store->findFolded(table, key(f), match, limit);
            entries = store->findEntries(table, key(f), match, limit, true);
            return !hits.empty();
        });
    QCOMPARE(found, !expected.isEmpty());
    QStringList described;
    // An entry without an article is shown with an empty last field, so it would differ visibly
    // from any row that expects text.
    for (const store::HeadwordEntry &entry : entries)
        described << QStringLiteral("%1|%2|%3|%4")
                         .arg(text(entry.hit.bytes))
                         .arg(entry.hit.code)
                         .arg(entry.hit.position)
                         .arg(text(entry.article.value_or(std::string())));
    QCOMPARE(described, expected);
    // The sizes are compared first because the loop below uses the index of one vector in the
    // other.
    QCOMPARE(hits.size(), entries.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        QCOMPARE(hits[i].code, entries[i].hit.code);
        QCOMPARE(hits[i].position, entries[i].hit.position);
        // The article of a code is the one read with the hit.
        QCOMPARE(store->row(table, hits[i].code)->article, entries[i].article);
    }
}

void TestStoreContract::suggestions_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ruTj");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected"); // headword, code, edits; closest first
    // Ties in the number of edits follow the word list, so "кит" stands before "китоб", both two
    // edits from "китап". Case costs nothing: "таҷикистон" is one edit from "Тоҷикистон", for the
    // vowel. A headword stored twice is offered once, under its lower code: "об|8" without 14.
    // "кетапхана" is four changes away from "китобхона" and gets no offer.
    ENGINE_ROWS({
        const QString e(engine);
        QTest::addRow("%s: one edit", engine) << e << false << "мактап" << QStringList{"мактаб|4|1"};
        QTest::addRow("%s: two edits", engine)
            << e << false << "китап" << QStringList{"кит|13|2", "китоб|1|2"};
        QTest::addRow("%s: beyond two edits", engine) << e << false << "кетапхана" << QStringList{};
        QTest::addRow("%s: long word, end kept", engine)
            << e << false << "таҷикистон" << QStringList{"Тоҷикистон|10|1"};
        QTest::addRow("%s: short word, headwords folding alike offered apart", engine)
            << e << false << "оп" << QStringList{"об|8|1", "Ёр|16|2", "ёр|15|2"};
        QTest::addRow("%s: nothing near", engine) << e << false << "zzzzzz" << QStringList{};
        QTest::addRow("%s: blank", engine) << e << false << "   " << QStringList{};
        QTest::addRow("%s: other direction", engine) << e << true << "учебнек" << QStringList{"учебник|1|1"};
    })
}

void TestStoreContract::suggestions() {
    QFETCH(QString, engine);
    QFETCH(bool, ruTj);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    const auto store = openReader(engine);
    const store::DictTable table = tableOf(ruTj);
    // Checked first, so that the rows expecting no suggestion cannot pass merely because the index
    // for near words is missing.
    QVERIFY(store->hasNearIndex(table));
    QStringList offered;
    for (const store::Suggestion &s : store->suggest(table, u16(typed)))
        offered << QStringLiteral("%1|%2|%3").arg(text(s.bytes)).arg(s.code).arg(s.edits);
    // Compares the lists as wholes, so the order of the suggestions is checked along with their
    // edits.
    QCOMPARE(offered, expected);
    // The store takes the next search as usual afterwards.
    QCOMPARE(store->find(table, "китоб", store::Match::Exact, 1).size(), size_t(ruTj ? 0 : 1));
}

void TestStoreContract::searchInArticles_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ruTj");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    // The number of all matching articles, which the limit does not reduce: "вод" with limit 2
    // still reports 4 matches and lists 2 of them.
    QTest::addColumn<int>("matches");
    QTest::addColumn<QStringList>("expected"); // code, headword, line index, line; best first
    ENGINE_ROWS({
        const QString e(engine);
        QTest::addRow("%s: one word in several articles", engine)
            << e << false << "учебник" << 10 << 2
            << QStringList{"2|дарсӣ|1|китоби дарсӣ — учебник", "1|китоб|3|китоби дарсӣ — учебник"};
        QTest::addRow("%s: word prefix", engine)
            << e << false << "вод" << 10 << 4
            << QStringList{"8|об|0|вода", "14|об|0|вода (второе значение)",
                           "7|обҳо|0|вода, воды, водная гладь морей и рек", "6|дарё|1|большая вода"};
        QTest::addRow("%s: two words, all required", engine)
            << e << false << "книга письмо" << 10 << 1 << QStringList{"1|китоб|1|1. книга"};
        QTest::addRow("%s: words on different lines", engine)
            << e << false << "река вода" << 10 << 1 << QStringList{"6|дарё|0|река"};
        QTest::addRow("%s: folded query", engine)
            << e << false << "чавоб" << 10 << 1 << QStringList{"3|ҷавоб|1|ҷавоб додан — отвечать"};
        QTest::addRow("%s: capital and yo", engine)
            << e << false << "ЕЛКА" << 10 << 1 << QStringList{"5|арча|0|ель, Ёлка"};
        QTest::addRow("%s: stress mark ignored", engine)
            << e << false << "карандаш" << 10 << 1 << QStringList{"9|қалам|0|каранда́ш «Қалам»"};
        QTest::addRow("%s: limit cuts the ranked list", engine)
            << e << false << "вод" << 2 << 4 << QStringList{"8|об|0|вода", "14|об|0|вода (второе значение)"};
        QTest::addRow("%s: signs only part words", engine)
            << e << false << "«қалам»" << 10 << 1 << QStringList{"9|қалам|0|каранда́ш «Қалам»"};
        QTest::addRow("%s: nothing", engine) << e << false << "самолёт" << 10 << 0 << QStringList{};
        QTest::addRow("%s: other direction", engine)
            << e << true << "об" << 10 << 2 << QStringList{"4|Вода|0|Об", "2|вода|0|об"};
        QTest::addRow("%s: quotes cannot escape", engine)
            << e << false << "'вод' | !" << 10 << 4
            << QStringList{"8|об|0|вода", "14|об|0|вода (второе значение)",
                           "7|обҳо|0|вода, воды, водная гладь морей и рек", "6|дарё|1|большая вода"};
        // Queries no index can answer find nothing on both engines, never an error of the engine's own.
        QTest::addRow("%s: a word longer than the index holds", engine)
            << e << false << QString(1100, QChar(0x0431)) << 10 << 0 << QStringList{};
        QTest::addRow("%s: a word of the article among too many words", engine)
            << e << false << "вода " + manyWords(store::fulltext::kMostQueryWords) << 10 << 0
            << QStringList{};
        QTest::addRow("%s: 25,000 words", engine)
            << e << false << manyWords(25000) << 10 << 0 << QStringList{};
        QTest::addRow("%s: 100,000 words", engine)
            << e << false << manyWords(100000) << 10 << 0 << QStringList{};
    })
}

void TestStoreContract::searchInArticles() {
    QFETCH(QString, engine);
    QFETCH(bool, ruTj);
    QFETCH(QString, query);
    QFETCH(int, limit);
    QFETCH(int, matches);
    QFETCH(QStringList, expected);
    const auto store = openReader(engine);
    const store::fulltext::Result result = store->findInArticles(tableOf(ruTj), u16(query), size_t(limit));
    // Kept apart from the count below, since a missing index would otherwise look just like a
    // query without matches.
    QVERIFY(!result.noIndex);
    QCOMPARE(result.matches, std::int64_t(matches));
    QStringList found;
    // The hits are taken in the order returned, so the comparison after the loop checks the
    // ranking too.
    for (const store::fulltext::Hit &hit : result.hits) {
        found << QStringLiteral("%1|%2|%3|%4")
                     .arg(hit.code)
                     .arg(QString::fromStdU16String(hit.headword))
                     .arg(hit.lineIndex)
                     .arg(QString::fromStdU16String(hit.line));
        // Every emphasis lies inside the line.
        for (const store::fulltext::Span &span : hit.emphasis)
            QVERIFY(span.begin + span.length <= hit.line.size());
        // The article comes with the hit, read with it.
        QCOMPARE(hit.article, store->row(tableOf(ruTj), hit.code)->article.value_or(std::string()));
    }
    QCOMPARE(found, expected);
}

void TestStoreContract::settingsRow_data() {
    QTest::addColumn<QString>("engine");
    ENGINE_ROWS({ QTest::addRow("%s", engine) << QString(engine); })
}

// Connects through the reader's address on both engines, so on the server this also shows that a
// member of the readers' group can save settings.
void TestStoreContract::settingsRow() {
    QFETCH(QString, engine);
    // The program's access: it saves the interface language in the user's settings row.
    store::OpenRequest request;
    // Writing has to be asked for. The default request, which openReader() uses, refuses it on the
    // store file, as the end of this test checks.
    request.access = store::OpenRequest::Access::ReadWrite;
    request.user = store::kStoreUserDefault;
    {
        // The store lives only in this block, so the second half of the test reads through a new
        // connection and not from anything this one still holds.
        const auto store = store::openDictionaryStore(readerAddress(engine), request);
        const std::vector<std::string> columns = store->settingsColumns();
        // Makes sure the column exists before it is written, so a missing column is reported as
        // such and not as a failed write.
        QVERIFY(std::find(columns.begin(), columns.end(), "Lang") != columns.end());
        // Going from 0 to 1 and back means that at least the last two writes must change the
        // stored value, whatever it was before; a write that did nothing would be noticed.
        for (const std::int64_t lang : {0, 1, 0}) {
            store->writeSettings({{"Lang", lang}});
            const std::optional<store::SettingsRow> row = store->settingsRow();
            QVERIFY(row.has_value());
            const auto it =
                std::find_if(row->begin(), row->end(), [](const auto &v) { return v.first == "Lang"; });
            QVERIFY(it != row->end());
            QCOMPARE(std::get<std::int64_t>(it->second), lang);
        }
        // The loop ended on 0, so the 1 read back by the second connection can only come from this
        // write.
        store->writeSettings({{"Lang", std::int64_t(1)}});
    }
    // Kept across connections.
    const auto again = store::openDictionaryStore(readerAddress(engine), request);
    const std::optional<store::SettingsRow> row = again->settingsRow();
    QVERIFY(row.has_value());
    const auto it = std::find_if(row->begin(), row->end(), [](const auto &v) { return v.first == "Lang"; });
    QVERIFY(it != row->end());
    // The value stays at 1 afterwards. restore() is not called, as no later test here reads the
    // settings row.
    QCOMPARE(std::get<std::int64_t>(it->second), std::int64_t(1));
    // A store opened for reading alone writes nothing.
    if (engine == kFile)
        QVERIFY_THROWS_EXCEPTION(store::EngineError,
                                 openReader(engine)->writeSettings({{"Lang", std::int64_t(0)}}));
}

void TestStoreContract::failedImportChangesNothing_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("source"); // for acr_wt_tj, replacing it
    QTest::addColumn<QString>("reason");
    ENGINE_ROWS({
        QTest::addRow("%s: a repeated headword", engine)
            << QString(engine) << QByteArray("нав\tновый\nнав\tещё раз\n") << "duplicate headword";
        QTest::addRow("%s: a line without an article", engine)
            << QString(engine) << QByteArray("нав\tновый\nбез статьи\n") << "ru-tj.tsv:2";
    })
}

// Shows that an import is all or nothing across both directions: a fault in one source must also
// keep the good source of the other direction out.
void TestStoreContract::failedImportChangesNothing() {
    QFETCH(QString, engine);
    QFETCH(QByteArray, source);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath("ru-tj.tsv");
    QVERIFY(writeBytes(file, source));
    // The other direction is given a good source in the same import: it must not change either.
    const QString good = dir.filePath("tj-ru.tsv");
    StoreFixture::writeTsv(good, {{"нав", "новый"}});
    store::ImportOptions options;
    // Duplicates are not allowed here, unlike in restore(), so the source that repeats "нав" is
    // refused.
    options.existing = store::ExistingStore::Replace;
    store::addSourceFile(options, store::DictTable::TajikRussian, store::SourceFormat::Tsv, good, false);
    store::addSourceFile(options, store::DictTable::RussianTajik, store::SourceFormat::Tsv, file, false);
    QString error;
    // If the import wrongly succeeds, the error text stays empty and does not contain the reason,
    // so the check after this block fails in that case too.
    try {
        store::openDictionaryEditor(editorAddress(engine))->importEntries(std::move(options));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(reason), qPrintable(error));
    const auto store = openReader(engine);
    // Replacing would have left one or two rows in place of 5 and 16. "нав" is in both new sources
    // and in neither sample, so finding it in either table would show a partly kept import.
    QCOMPARE(store->rowCount(store::DictTable::RussianTajik), qint64(kTj.size()));
    QCOMPARE(store->find(store::DictTable::RussianTajik, "нав", store::Match::Exact, 1).size(), size_t(0));
    QCOMPARE(store->rowCount(store::DictTable::TajikRussian), qint64(kRu.size()));
    QCOMPARE(store->find(store::DictTable::TajikRussian, "нав", store::Match::Exact, 1).size(), size_t(0));
    QCOMPARE(store->find(store::DictTable::TajikRussian, "китоб", store::Match::Exact, 1).size(), size_t(1));
}

void TestStoreContract::sourcesWithoutEntriesRefused_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("source");
    // The second source is three bytes long but holds no text, so a refusal that looked only at
    // the file's size would miss it.
    ENGINE_ROWS({
        QTest::addRow("%s: an empty file", engine) << QString(engine) << QByteArray();
        QTest::addRow("%s: a byte-order mark alone", engine) << QString(engine) << QByteArray("\xEF\xBB\xBF");
    })
}

void TestStoreContract::sourcesWithoutEntriesRefused() {
    QFETCH(QString, engine);
    QFETCH(QByteArray, source);
    QTemporaryDir dir;
    const QString file = dir.filePath("empty.tsv");
    QVERIFY(writeBytes(file, source));
    // The options are built anew for each call because importEntries() takes them over by move.
    // Errors pass through to the caller: the first call catches them, and in the second one would
    // fail the test.
    const auto import = [&](bool allowEmpty) {
        store::ImportOptions options;
        options.existing = store::ExistingStore::Replace;
        options.allowEmpty = allowEmpty;
        store::addSourceFile(options, store::DictTable::RussianTajik, store::SourceFormat::Tsv, file, false);
        store::openDictionaryEditor(editorAddress(engine))->importEntries(std::move(options));
    };
    QString error;
    try {
        import(false);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The message names the table, acr_wt_tj for the Russian-Tajik direction, and the option that
    // permits an empty result.
    QVERIFY2(error.contains("no entries read; acr_wt_tj would be left empty (say --allow-empty"),
             qPrintable(error));
    // The refused import must leave the old rows in place, although replacing them was asked for.
    QCOMPARE(openReader(engine)->rowCount(store::DictTable::RussianTajik), qint64(kTj.size()));
    // Said on purpose, it empties the direction.
    import(true);
    QCOMPARE(openReader(engine)->rowCount(store::DictTable::RussianTajik), qint64(0));
    restore(engine);
    // Confirms that the emptied direction is full again, since the tests that follow count on its
    // 5 rows.
    QCOMPARE(openReader(engine)->rowCount(store::DictTable::RussianTajik), qint64(kTj.size()));
}

void TestStoreContract::appendKeepsRowsAndCodes_data() {
    QTest::addColumn<QString>("engine");
    ENGINE_ROWS({ QTest::addRow("%s", engine) << QString(engine); })
}

void TestStoreContract::appendKeepsRowsAndCodes() {
    QFETCH(QString, engine);
    QTemporaryDir dir;
    const QString file = dir.filePath("more.tsv");
    // "нав" is a new headword, while "вода" is already there as code 2, which makes this import
    // need allowDuplicates.
    StoreFixture::writeTsv(file, {{"нав", "новый"}, {"вода", "ещё вода"}});
    store::ImportOptions options;
    options.existing = store::ExistingStore::Append;
    options.allowDuplicates = true;
    store::addSourceFile(options, store::DictTable::RussianTajik, store::SourceFormat::Tsv, file, false);
    const store::ImportResult result =
        store::openDictionaryEditor(editorAddress(engine))->importEntries(std::move(options));
    // The result gives the size of the table after the import, 5 + 2 = 7, apart from the number of
    // rows added.
    QCOMPARE(result.russianTajikRows, qint64(kTj.size() + 2));
    QCOMPARE(result.russianTajikAdded, qint64(2));
    {
        // This reader is closed at the end of the block, before restore() replaces the rows it was
        // reading.
        const auto store = openReader(engine);
        QStringList rows;
        for (const store::HeadwordHit &hit : store->rowsAt(store::DictTable::RussianTajik, 0, 100))
            rows << QStringLiteral("%1|%2").arg(text(hit.bytes)).arg(hit.code);
        // New codes go on from the highest one in source order, 6 for "нав" and 7 for "вода", and
        // the old rows keep theirs. In the list the new rows are sorted in: "вода|7" comes right
        // after "вода|2".
        QCOMPARE(rows,
                 (QStringList{"Вода|4", "вода|2", "вода|7", "нав|6", "учебник|1", "школа|3", "ёлка|5"}));
        // The other direction is as it was.
        QCOMPARE(store->rowCount(store::DictTable::TajikRussian), qint64(kRu.size()));
    }
    // Brings back the 5 original rows for the tests that follow.
    restore(engine);
}

void TestStoreContract::missingStoreRefused_data() {
    QTest::addColumn<QString>("engine");
    ENGINE_ROWS({ QTest::addRow("%s", engine) << QString(engine); })
}

void TestStoreContract::missingStoreRefused() {
    QFETCH(QString, engine);
    QTemporaryDir dir;
    // The file address names a directory that was never made. The server's names a missing
    // database but uses a valid login, so the refusal is about the store and not about the
    // password.
    const store::StoreAddress address =
        engine == kFile
            ? store::storeAddressNamed(QFile::encodeName(dir.filePath("nowhere")).toStdString(), {})
            : store::storeAddressNamed(
                  (m_server->conninfo("nosuchdb", "reader1") + " passfile=" + m_passfile).toStdString(), {});
    // Only EngineError is caught; an engine that refused with another kind of exception would fail
    // the test.
    try {
        store::openDictionaryStore(address, store::OpenRequest());
        QFAIL("a store that is not there opened");
    } catch (const store::EngineError &e) {
        // Both engines must report the same code, so a caller can recognise a missing store
        // without knowing which engine it asked.
        QCOMPARE(e.code(), store::kStoreNotFound);
        const QString said = QString::fromStdString(store::openFailureText(address, e));
        QVERIFY2(said.startsWith("cannot open the store "), qPrintable(said));
        // The text has to name what was looked for: the store file's path on one engine, the
        // database on the other.
        QVERIFY2(said.contains(engine == kFile ? "nowhere/sorbek.ADD" : "nosuchdb"), qPrintable(said));
    }
}

void TestStoreContract::editorsAndReaders_data() {
    QTest::addColumn<QString>("engine");
    ENGINE_ROWS({ QTest::addRow("%s", engine) << QString(engine); })
}

void TestStoreContract::editorsAndReaders() {
    QFETCH(QString, engine);
    // The store file's editor is whoever may write the file; on a server only the editors' group imports.
    QVERIFY(store::openDictionaryEditor(editorAddress(engine))->mayEdit());
    // A reader may open an editor and ask. On the server the answer is no; the store file uses one
    // address for both, so there it is yes.
    QCOMPARE(store::openDictionaryEditor(readerAddress(engine))->mayEdit(), engine == kFile);
    const std::array<store::TableSummary, 2> summaries =
        store::openDictionaryEditor(readerAddress(engine))->summaries();
    // The summaries come in a fixed order, Tajik-Russian first and Russian-Tajik second, and a
    // reader may ask for them.
    QCOMPARE(summaries[0].rows, qint64(kRu.size()));
    QCOMPARE(summaries[1].rows, qint64(kTj.size()));
}

void TestStoreContract::exportGivesTheSources_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ruTj");
    ENGINE_ROWS({
        QTest::addRow("%s: tj-ru", engine) << QString(engine) << false;
        QTest::addRow("%s: ru-tj", engine) << QString(engine) << true;
    })
}

void TestStoreContract::exportGivesTheSources() {
    QFETCH(QString, engine);
    QFETCH(bool, ruTj);
    // What a reader exports is what was imported, line for line in code order, escapes and all (the
    // trailing blanks of a headword included).
    QTemporaryDir dir;
    const QString path = dir.filePath("out.tsv");
    const store::ExportResult result =
        store::openDictionaryEditor(readerAddress(engine))->exportTable(tableOf(ruTj), path, {});
    // The expected file is built straight from the sample entries. This works because codes follow
    // the order of the source, so an export in code order has the lines in their original places.
    QByteArray expected;
    for (const auto &[headword, article] : ruTj ? kTj : kRu)
        expected += headword + '\t' + article + '\n';
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares bytes, so a byte-order mark, other line ends or a missing last newline in the
    // export would fail here.
    QCOMPARE(file.readAll(), expected);
    QCOMPARE(result.rows, qint64((ruTj ? kTj : kRu).size()));
    // Counts headwords, not rows: "об" stands twice in the Tajik-Russian direction and counts as
    // 1, and the Russian-Tajik direction has none.
    QCOMPARE(result.repeatedHeadwords, qint64(ruTj ? 0 : 1));
}

void TestStoreContract::checkTellsWhatIsWrong_data() {
    QTest::addColumn<QString>("engine");
    ENGINE_ROWS({ QTest::addRow("%s", engine) << QString(engine); })
}

void TestStoreContract::checkTellsWhatIsWrong() {
    QFETCH(QString, engine);
    // The one thing to tell of the fixture: a headword it holds twice, as imports that allow it leave it.
    const store::CheckReport report = store::openDictionaryEditor(readerAddress(engine))->check();
    // The whole list is compared, so any further problem, such as one left by an earlier test that
    // did not restore the store, fails here as well.
    QCOMPARE(report.problems,
             QStringList{"acr_wt_ru: 1 headword occurs more than once (2 rows): \"об\" (codes 8, 14)"});
    // Besides the problems the report has plain lines about the tables; one of them must give the
    // Tajik-Russian size as "16 rows".
    QVERIFY(!report.lines.filter(QString::number(kRu.size()) + " rows").isEmpty());
}

// Runs with a QCoreApplication and without the GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestStoreContract)
#include "test_store_contract.moc"
