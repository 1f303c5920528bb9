// The store on a PostgreSQL server, against a private server started for this test: the four connect codes
// and their causes, the roles (readers read and keep their own settings row, editors import), the server's
// own import and indexes, a server stopped and started again under a reader, an import swapped in while
// lookups run, and the tool on the server. The searches every engine answers alike are the contract suite's
// (test_store_contract).
#include "formats/sourceformat.h"
#include "store/building/dictionaryeditor.h"
#include "store/core/database.h"
#include "store/core/fulltext.h"
#include "store/core/searchbox.h"
#include "store/core/storecodes.h"
#include "store/core/storedtext.h"
#include "store/core/suggestions.h"
#include "store/core/wordlistsearch.h"
#include "store/datamodule/storeconnection.h"
#include "store/engines/storefactory.h"
#include "store/server/serverimport.h"
#include "store/server/serversearch.h"
#include "store/server/serverstore.h"
#include "tests/support/pgserver.h"
#include "tests/support/sampleentries.h"
#include "tests/support/storefixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <QScopeGuard>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

namespace srv = store::server;

const Entries &kRu = sample::kTajikRussian;
const Entries &kTj = sample::kRussianTajik;

// Imports the fixture's TSV sources into the server, read by the same reader the builder uses.
void importFixture(srv::PgConnection &db, const StoreFixture &fx, bool ruOnly = false) {
    for (const auto &[table, file] : {std::pair{store::DictTable::TajikRussian, QStringLiteral("ru.tsv")},
                                      std::pair{store::DictTable::RussianTajik, QStringLiteral("tj.tsv")}}) {
        if (ruOnly && table == store::DictTable::RussianTajik)
            continue;
        std::vector<std::unique_ptr<store::EntrySource>> sources;
        sources.push_back(store::makeEntrySource(store::SourceFormat::Tsv, fx.dir() + file, false));
        srv::importSources(db, table, std::move(sources), true);
    }
}

// What one search gives, written out so that two engines' answers compare as text.
QStringList describe(const std::vector<store::HeadwordHit> &hits,
                     const std::function<std::optional<std::string>(std::int64_t)> &article) {
    QStringList out;
    for (const store::HeadwordHit &hit : hits)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(QString::fromUtf8(hit.bytes.data(), qsizetype(hit.bytes.size())))
                   .arg(hit.code)
                   .arg(hit.position)
                   .arg(QString::fromStdString(article(hit.code).value_or("<none>")));
    return out;
}

QStringList describe(const store::fulltext::Result &result) {
    QStringList out{QString::number(result.matches)};
    for (const store::fulltext::Hit &hit : result.hits) {
        QString emphasis;
        for (const store::fulltext::Span &s : hit.emphasis)
            emphasis += QStringLiteral("(%1,%2)").arg(s.begin).arg(s.length);
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(hit.code)
                   .arg(QString::fromStdU16String(hit.headword))
                   .arg(hit.lineIndex)
                   .arg(QString::fromStdU16String(hit.line), emphasis);
    }
    return out;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run tool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
         int waitMilliseconds = 120000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORBEK_TOOL), args);
    p.waitForFinished(waitMilliseconds);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

class TestServerStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectCodes_data();
    void connectCodes();
    void passwordNeverShown();
    void suggestionsReadInBatches();
    void suggestionsWithoutNearIndex();
    void wordListByRank();
    void readersAndEditors();
    void eachUserHasOwnLanguage();
    void failedImportKeepsOldTable_data();
    void failedImportKeepsOldTable();
    void duplicatesRefused();
    void articleIndexVectorsAsServerKeepsThem();
    void articleIndexOfEarlierLayoutReplaced();
    void importSwappedUnderLookups();
    void toolOnServer();
    void serverRestartedUnderReader();
    void checkFindsAWordListThatDisagrees();
    void directionNeverImportedReadsAsEmpty();
    void buildDoesNotReplaceADictionary();
    void malformedConnectionStringHidesThePassword_data();
    void malformedConnectionStringHidesThePassword();
    void openReaderTransactionHoldsNoOneUp();
    void readersCannotHoldImportsUp();
    void blockedLoginReadsNothingWhateverRoleItSets_data();
    void blockedLoginReadsNothingWhateverRoleItSets();
    void articleRicherThanTheIndexImportedWhole();
    void interruptedImportEndsOnTheServer();

private:
    std::string conninfo(const QString &role, const QString &passfile = {}, const QString &db = "sorbek") {
        QString info = m_server->conninfo(db, role);
        if (!passfile.isEmpty())
            info += QStringLiteral(" passfile=") + passfile;
        return info.toStdString();
    }
    std::string reader() { return conninfo("reader1", m_passfile); }
    std::string editor() { return conninfo("editor1", m_passfile); }
    std::string admin() { return m_server->conninfo().toStdString(); }
    qint64 adminCount(const QString &sql) {
        return m_server->psql("COPY (" + sql + ") TO STDOUT").trimmed().toLongLong();
    }

    std::unique_ptr<PgServer> m_server;
    std::unique_ptr<StoreFixture> m_fixture;
    QString m_passfile;
};

void TestServerStore::initTestCase() {
    if (!PgServer::binariesPresent())
        QSKIP("PostgreSQL server binaries are not installed (scripts/setup.sh installs them)");
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
    // The roles as an administrator sets them up from `sorbek-tool pg-roles`, then people of each kind.
    QVERIFY2(!m_server->psql(QString::fromStdString(srv::rolesSql("sorbek"))).isNull(),
             qPrintable(m_server->failure()));
    QVERIFY2(
        !m_server
             ->psql("CREATE ROLE reader1 LOGIN PASSWORD 'r1-secret' IN ROLE sorbek_reader;"
                    "CREATE ROLE reader2 LOGIN PASSWORD 'r2-secret' IN ROLE sorbek_reader;"
                    "CREATE ROLE editor1 LOGIN PASSWORD 'e1-secret' IN ROLE sorbek_editor;"
                    "CREATE ROLE noentry NOLOGIN PASSWORD 'n-secret' IN ROLE sorbek_reader;"
                    "CREATE ROLE blocked1 LOGIN PASSWORD 'b-secret' IN ROLE sorbek_reader;"
                    "CREATE ROLE crowded LOGIN PASSWORD 'c-secret' CONNECTION LIMIT 0 IN ROLE sorbek_reader;"
                    "INSERT INTO users VALUES ('blocked1', true), ('reader1', false);")
             .isNull(),
        qPrintable(m_server->failure()));
    QVERIFY2(!m_server->psql("CREATE DATABASE emptydb").isNull(), qPrintable(m_server->failure()));
    m_passfile = m_server->writePasswordFile("pgpass", {"*:*:*:reader1:r1-secret", "*:*:*:reader2:r2-secret",
                                                        "*:*:*:editor1:e1-secret", "*:*:*:noentry:n-secret",
                                                        "*:*:*:blocked1:b-secret", "*:*:*:crowded:c-secret"});
    m_fixture = std::make_unique<StoreFixture>(kRu, kTj);
    srv::PgConnection db = srv::PgConnection::connect(editor());
    importFixture(db, *m_fixture);
}

void TestServerStore::connectCodes_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("passfile"); // "good", "wrong" or "none"
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("elsewhere"); // a socket directory where no server listens
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("textHolds");

    QTest::newRow("reader connects") << "reader1"
                                     << "good"
                                     << "sorbek" << false << 0 << "";
    QTest::newRow("database missing") << "reader1"
                                      << "good"
                                      << "nosuchdb" << false << store::kStoreNotFound << "nosuchdb on /";
    QTest::newRow("database without the dictionary")
        << "reader1"
        << "good"
        << "emptydb" << false << store::kStoreNotFound << "emptydb";
    QTest::newRow("no server there") << "reader1"
                                     << "good"
                                     << "sorbek" << true << store::kStoreBusy << "";
    QTest::newRow("out of connections") << "crowded"
                                        << "good"
                                        << "sorbek" << false << store::kStoreBusy << "too many connections";
    QTest::newRow("wrong password") << "reader1"
                                    << "wrong"
                                    << "sorbek" << false << store::kBadLogin
                                    << "password authentication failed";
    QTest::newRow("no password known") << "reader1"
                                       << "none"
                                       << "sorbek" << false << store::kBadLogin << "";
    QTest::newRow("unknown role") << "nosuchrole"
                                  << "good"
                                  << "sorbek" << false << store::kBadLogin << "";
    QTest::newRow("role may not log in")
        << "noentry"
        << "good"
        << "sorbek" << false << store::kUserBlocked << "not permitted to log in";
    QTest::newRow("blocked in users")
        << "blocked1"
        << "good"
        << "sorbek" << false << store::kUserBlocked << "User blocked1 is blocked";
}

void TestServerStore::connectCodes() {
    QFETCH(QString, role);
    QFETCH(QString, passfile);
    QFETCH(QString, database);
    QFETCH(bool, elsewhere);
    QFETCH(int, code);
    QFETCH(QString, textHolds);
    QString file = m_passfile;
    if (passfile == "wrong")
        file = m_server->writePasswordFile("pgpass-wrong", {"*:*:*:*:not-the-password"});
    else if (passfile == "none")
        file = m_server->socketDirectory() + "/no-such-passfile";
    std::string info = conninfo(role, file, database);
    QTemporaryDir empty;
    if (elsewhere)
        info = QStringLiteral("host=%1 port=5432 dbname=sorbek user=reader1 passfile=%2")
                   .arg(empty.path(), m_passfile)
                   .toStdString();
    try {
        srv::PgConnection db = srv::openServerStore(info);
        QCOMPARE(code, 0);
        QVERIFY(db.isHealthy());
    } catch (const store::EngineError &e) {
        QCOMPARE(e.code(), code);
        QVERIFY2(QString::fromUtf8(e.what()).contains(textHolds), e.what());
    }
}

void TestServerStore::passwordNeverShown() {
    // A password given in the connection string (which users are told not to do) stays out of every text.
    const std::string info = m_server->conninfo("sorbek", "reader1").toStdString() + " password=hunter2-xyz";
    QVERIFY(!QString::fromStdString(srv::withoutPassword(info)).contains("hunter2"));
    QVERIFY(QString::fromStdString(srv::withoutPassword(info)).contains("user=reader1"));
    const std::string uri = "postgresql://reader1:hunter2-xyz@localhost/sorbek";
    QVERIFY(!QString::fromStdString(srv::withoutPassword(uri)).contains("hunter2"));
    const Run run = tool({"lookup", "--store", QString::fromStdString(info + " dbname=nosuchdb"), "китоб"});
    QCOMPARE(run.exitCode, 3);
    QVERIFY(!run.err.contains("hunter2"));
    QVERIFY2(run.err.contains("nosuchdb"), run.err.constData());
}

void TestServerStore::suggestionsReadInBatches() {
    // Many headwords of long forms near the text, so that the rows read for it are several batches: the
    // answer must not depend on how many are read at a time.
    Entries many;
    for (char16_t a = u'а'; a <= u'я'; ++a)
        for (const char16_t b : {u'к', u'л', u'м'})
            many.push_back({QString::fromStdU16String(u"сабзавот" + std::u16string{a, b}).toUtf8(), "x"});
    const StoreFixture fx(kRu, many);
    srv::PgConnection editorDb = srv::PgConnection::connect(editor());
    {
        std::vector<std::unique_ptr<store::EntrySource>> sources;
        sources.push_back(store::makeEntrySource(store::SourceFormat::Tsv, fx.dir() + "tj.tsv", false));
        srv::importSources(editorDb, store::DictTable::RussianTajik, std::move(sources), true);
    }
    store::SqlDatabase file = fx.openRaw();
    srv::PgConnection db = srv::openServerStore(reader());
    srv::ServerSearch search(db, store::DictTable::RussianTajik);
    for (const std::u16string typed : {u"сабзаватак", u"сабзавотк", u"сабзавот"}) {
        const std::vector<store::Suggestion> fromFile =
            store::suggestHeadwords(file.core(), store::DictTable::RussianTajik, true, typed, 60);
        const std::vector<store::Suggestion> fromServer = search.suggest(typed, 60);
        QVERIFY(fromFile.size() > 20);
        QCOMPARE(fromServer.size(), fromFile.size());
        for (size_t i = 0; i < fromFile.size(); ++i) {
            QCOMPARE(fromServer[i].bytes, fromFile[i].bytes);
            QCOMPARE(fromServer[i].code, fromFile[i].code);
            QCOMPARE(fromServer[i].edits, fromFile[i].edits);
        }
    }
    importFixture(editorDb, *m_fixture);
}

void TestServerStore::suggestionsWithoutNearIndex() {
    // A dictionary imported before the index of near spellings existed: no suggestions, and the next import
    // writes the index.
    QVERIFY(!m_server->psql("DROP TABLE acr_wt_ru_near", "sorbek").isNull());
    {
        srv::PgConnection db = srv::openServerStore(reader());
        srv::ServerSearch search(db, store::DictTable::TajikRussian);
        QVERIFY(!search.hasNearIndex());
        QVERIFY(search.suggest(u"мактап").empty());
        QCOMPARE(search.find("мактаб", store::Match::Exact, 1).size(), size_t(1));
    }
    srv::PgConnection editorDb = srv::PgConnection::connect(editor());
    importFixture(editorDb, *m_fixture, true);
    srv::PgConnection db = srv::openServerStore(reader());
    srv::ServerSearch search(db, store::DictTable::TajikRussian);
    QVERIFY(search.hasNearIndex());
    const std::vector<store::Suggestion> found = search.suggest(u"мактап");
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found.front().bytes, std::string("мактаб"));
}

void TestServerStore::wordListByRank() {
    store::SqlDatabase file = m_fixture->openRaw();
    srv::PgConnection db = srv::openServerStore(reader());
    srv::ServerSearch search(db, store::DictTable::TajikRussian);
    QCOMPARE(search.rowCount(), std::int64_t(kRu.size()));
    // Every row at its rank, in blocks, as the file store's list holds it.
    store::Statement q = file.core().prepare("SELECT wrd, code, pos FROM acr_wt_ru_list ORDER BY pos");
    std::vector<store::HeadwordHit> expected;
    while (q.step())
        expected.push_back({std::string(q.bytes(0)), q.int64(1), q.int64(2)});
    std::vector<store::HeadwordHit> got;
    for (std::int64_t at = 0; at < search.rowCount(); at += 5)
        for (store::HeadwordHit &hit : search.rowsAt(at, 5))
            got.push_back(std::move(hit));
    const auto none = [](std::int64_t) { return std::optional<std::string>(); };
    QCOMPARE(describe(got, none), describe(expected, none));
    QVERIFY(search.rowsAt(search.rowCount(), 5).empty());
}

void TestServerStore::readersAndEditors() {
    srv::PgConnection db = srv::openServerStore(reader());
    // A reader may not change the dictionary, nor mark itself unblocked, nor import.
    for (const char *sql : {"DELETE FROM acr_wt_ru", "UPDATE acr_wt_ru_list SET wrd = NULL",
                            "INSERT INTO users VALUES ('reader2', false)", "DROP TABLE acr_wt_tj"}) {
        try {
            db.exec(sql);
            QFAIL(qPrintable(QStringLiteral("a reader could run: ") + sql));
        } catch (const store::EngineError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("permission denied") ||
                         QString::fromUtf8(e.what()).contains("must be owner"),
                     e.what());
        }
    }
    bool refused = false;
    try {
        srv::importTable(
            db, store::DictTable::RussianTajik, [](srv::ServerEntry &) { return false; }, false);
    } catch (const store::EngineError &) {
        refused = true;
    }
    QVERIFY(refused);
    srv::PgConnection still = srv::openServerStore(reader());
    QCOMPARE(srv::ServerSearch(still, store::DictTable::RussianTajik).rowCount(), std::int64_t(kTj.size()));
}

void TestServerStore::eachUserHasOwnLanguage() {
    srv::PgConnection first = srv::openServerStore(reader());
    srv::PgConnection second = srv::openServerStore(conninfo("reader2", m_passfile));
    srv::saveLanguage(first, 1);
    srv::saveLanguage(second, 0);
    srv::saveLanguage(first, 2); // saved again: the same row, changed
    QCOMPARE(srv::savedLanguage(first), std::optional<int>(2));
    QCOMPARE(srv::savedLanguage(second), std::optional<int>(0));
    // Each sees only its own row and cannot write another's.
    QCOMPARE(first.exec("SELECT count(*) FROM setups", {}, true).int64(0, 0), std::int64_t(1));
    bool refused = false;
    try {
        first.exec("INSERT INTO setups (role, lang) VALUES ('reader2', 5)");
    } catch (const store::EngineError &e) {
        refused = QString::fromUtf8(e.what()).contains("row-level security");
    }
    QVERIFY(refused);
    QCOMPARE(srv::savedLanguage(second), std::optional<int>(0));
    srv::PgConnection editorDb = srv::PgConnection::connect(editor());
    QVERIFY(!srv::savedLanguage(editorDb).has_value());
}

void TestServerStore::failedImportKeepsOldTable_data() {
    QTest::addColumn<int>("brokenAfter");
    QTest::addColumn<int>("articleBytes");
    QTest::newRow("before anything was sent") << 1000 << 1;
    // Several chunks of rows and index have gone out on both connections by then.
    QTest::newRow("in the middle of the streams") << 20000 << 300;
}

void TestServerStore::failedImportKeepsOldTable() {
    QFETCH(int, brokenAfter);
    QFETCH(int, articleBytes);
    srv::PgConnection db = srv::PgConnection::connect(editor());
    int given = 0;
    bool failed = false;
    try {
        srv::importTable(
            db, store::DictTable::TajikRussian,
            [&](srv::ServerEntry &e) {
                if (++given > brokenAfter)
                    throw store::EngineError(1, "the source broke off");
                e.headword = "слово" + std::to_string(given);
                e.article = "слово " + std::to_string(given) + std::string(size_t(articleBytes), 'x');
                return true;
            },
            false);
    } catch (const store::EngineError &e) {
        failed = QString::fromUtf8(e.what()).contains("broke off");
    }
    QVERIFY(failed);
    srv::PgConnection check = srv::openServerStore(reader());
    srv::ServerSearch search(check, store::DictTable::TajikRussian);
    QCOMPARE(search.rowCount(), std::int64_t(kRu.size()));
    QCOMPARE(search.find("китоб", store::Match::Exact, 5).size(), size_t(1));
    QCOMPARE(check.exec("SELECT to_regclass('acr_wt_ru_next') IS NULL", {}, true).bytes(0, 0),
             std::string_view("t"));
    // The importer's lock went with the failure: the next import runs.
    srv::PgConnection again = srv::PgConnection::connect(editor());
    importFixture(again, *m_fixture, true);
    QCOMPARE(srv::ServerSearch(check, store::DictTable::TajikRussian).rowCount(), std::int64_t(kRu.size()));
}

void TestServerStore::articleIndexVectorsAsServerKeepsThem() {
    // The article index goes in binary form, where the server takes a vector's words as sent: they must be
    // sorted and each once, as the server's own reading of a vector's text leaves them.
    const StoreFixture fx(kRu, {{"дом", "дом Дом дом, ёлка елка яблоко апельсин\\nяблоко яблоко"},
                                {"пусто", ""},
                                {"зима", "снег снег снег\\n\\n\\nлёд\\nлёд\\nснег, снег"}});
    srv::PgConnection editorDb = srv::PgConnection::connect(editor());
    {
        std::vector<std::unique_ptr<store::EntrySource>> sources;
        sources.push_back(store::makeEntrySource(store::SourceFormat::Tsv, fx.dir() + "tj.tsv", false));
        srv::importSources(editorDb, store::DictTable::RussianTajik, std::move(sources), true);
    }
    QCOMPARE(m_server
                 ->psql("SELECT count(*) FROM acr_wt_tj_fts WHERE c0 <> c0::text::tsvector OR "
                        "c1 <> c1::text::tsvector OR c2 <> c2::text::tsvector OR c3 <> c3::text::tsvector")
                 .trimmed(),
             QStringLiteral("0"));
    QCOMPARE(m_server->psql("SELECT string_agg(c0::text, '|' ORDER BY code) FROM acr_wt_tj_fts").trimmed(),
             QStringLiteral("'апельсин' 'дом' 'елка' 'яблоко'||'снег'"));
    QCOMPARE(
        m_server->psql("SELECT string_agg(tokens::text, ',' ORDER BY code) FROM acr_wt_tj_fts").trimmed(),
        QStringLiteral("9,0,7"));
    importFixture(editorDb, *m_fixture);
}

void TestServerStore::articleIndexOfEarlierLayoutReplaced() {
    // Dictionaries imported before the article index was split in halves hold it in one table with one GIN:
    // searches keep working on it, and the next import replaces it with the halves.
    QVERIFY(
        !m_server
             ->psql("CREATE TABLE earlier_fts AS SELECT * FROM acr_wt_ru_fts; DROP TABLE acr_wt_ru_fts; "
                    "ALTER TABLE earlier_fts RENAME TO acr_wt_ru_fts; "
                    "ALTER TABLE acr_wt_ru_fts ADD CONSTRAINT acr_wt_ru_fts_pkey PRIMARY KEY (code); "
                    "CREATE INDEX acr_wt_ru_fts_words ON acr_wt_ru_fts USING gin ((c0 || c1 || c2 || c3)); "
                    "ALTER TABLE acr_wt_ru_fts OWNER TO sorbek_editor; "
                    "GRANT SELECT ON acr_wt_ru_fts TO sorbek_reader")
             .isNull());
    const QString halves =
        QStringLiteral("SELECT count(*) FROM pg_inherits WHERE inhparent = 'acr_wt_ru_fts'::regclass");
    QCOMPARE(m_server->psql(halves).trimmed(), QStringLiteral("0"));
    const auto search = [this] {
        srv::PgConnection db = srv::openServerStore(reader());
        return describe(srv::ServerSearch(db, store::DictTable::TajikRussian).findInArticles(u"вод", 10));
    };
    const QStringList before = search();
    QCOMPARE(before.size(), 5); // the count and four hits
    srv::PgConnection editorDb = srv::PgConnection::connect(editor());
    importFixture(editorDb, *m_fixture, true);
    QCOMPARE(m_server->psql(halves).trimmed(), QStringLiteral("2"));
    QCOMPARE(search(), before);
    // The rows are shared between the halves.
    QCOMPARE(m_server
                 ->psql("SELECT (SELECT count(*) FROM acr_wt_ru_fts_0) > 0 AND "
                        "(SELECT count(*) FROM acr_wt_ru_fts_1) > 0")
                 .trimmed(),
             QStringLiteral("t"));
    importFixture(editorDb, *m_fixture, true); // the halves' names free again for the next import
    QCOMPARE(search(), before);
}

void TestServerStore::duplicatesRefused() {
    srv::PgConnection db = srv::PgConnection::connect(editor());
    const std::vector<std::pair<std::string, std::string>> rows = {{"а", "1"}, {"б", "2"}, {"а  ", "3"}};
    size_t at = 0;
    const auto next = [&](srv::ServerEntry &e) {
        if (at == rows.size())
            return false;
        e.headword = rows[at].first;
        e.article = rows[at].second;
        ++at;
        return true;
    };
    QVERIFY_THROWS_EXCEPTION(store::EngineError,
                             srv::importTable(db, store::DictTable::RussianTajik, next, false));
    srv::PgConnection check = srv::openServerStore(reader());
    QCOMPARE(srv::ServerSearch(check, store::DictTable::RussianTajik).rowCount(), std::int64_t(kTj.size()));
}

void TestServerStore::importSwappedUnderLookups() {
    // Two generations of the tj table, told apart by every article; each has its own number of entries.
    const auto generation = [](char tag, int count) {
        return [tag, count, at = 0](srv::ServerEntry &e) mutable {
            if (at == count)
                return false;
            ++at;
            e.headword = "слово" + std::to_string(at);
            e.article = std::string(1, tag) + " " + std::to_string(at);
            return true;
        };
    };
    const int sizeOf[2] = {300, 500};
    srv::PgConnection db = srv::PgConnection::connect(editor());
    srv::importTable(db, store::DictTable::RussianTajik, generation('A', sizeOf[0]), false);

    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0}, failures{0}, mixed{0};
    std::string firstProblem;
    std::thread reader([&] {
        try {
            srv::PgConnection rdb = srv::openServerStore(this->reader());
            srv::ServerSearch search(rdb, store::DictTable::RussianTajik);
            while (!stop) {
                try {
                    const std::vector<srv::HeadwordEntry> hits =
                        search.findWithArticles("слово", store::Match::Prefix, 1000);
                    const char tag =
                        hits.empty() || !hits.front().article ? '?' : hits.front().article->at(0);
                    const int expected = tag == 'A' ? sizeOf[0] : tag == 'B' ? sizeOf[1] : -1;
                    bool whole = int(hits.size()) == expected;
                    for (const srv::HeadwordEntry &h : hits) {
                        const std::string number = h.hit.bytes.substr(std::string("слово").size());
                        whole = whole && h.article && *h.article == std::string(1, tag) + " " + number;
                    }
                    if (!whole && mixed++ == 0)
                        firstProblem = "a mixed answer of " + std::to_string(hits.size()) + " entries";
                    ++lookups;
                } catch (const store::EngineError &e) {
                    if (failures++ == 0)
                        firstProblem = e.what();
                }
            }
        } catch (const store::EngineError &e) {
            ++failures;
            firstProblem = e.what();
        }
    });
    for (int round = 0; round < 6; ++round)
        srv::importTable(db, store::DictTable::RussianTajik,
                         generation(round % 2 ? 'A' : 'B', sizeOf[round % 2 ? 0 : 1]), false);
    // Let the reader see the last generation too.
    const int seen = lookups;
    while (lookups < seen + 5 && failures == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    reader.join();
    QVERIFY2(failures == 0, firstProblem.c_str());
    QVERIFY2(mixed == 0, firstProblem.c_str());
    QVERIFY(lookups > 10);
    importFixture(db, *m_fixture);
}

void TestServerStore::toolOnServer() {
    QTemporaryDir dir;
    const QString source = dir.path() + "/tj.tsv";
    StoreFixture::writeTsv(source, {{"алфа", "первая"}, {"бета", "вторая\\nстрока"}, {"Гамма", "третья"}});
    const QString editorInfo = QString::fromStdString(editor());
    Run run = tool({"import", "--store", editorInfo, "--replace", "--ru-tj", source});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.out.contains("acr_wt_tj 3 rows (3 read)"), run.out.constData());
    const QString readerInfo = QString::fromStdString(reader());
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "ГАММА"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("Гамма\nтретья\n"));
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "--prefix", "б"});
    QCOMPARE(run.out, QByteArray("бета\n"));
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "--fulltext", "строка"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("бета\tстрока\n"));
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "дельта"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.err.contains("did you mean"));
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "бетта"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("did you mean: бета"), run.err.constData());
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "--json", "алфо"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out.trimmed(), QByteArray(R"({"entries":[],"suggestions":["алфа"]})"));
    // The installation's settings name the server when no --store is given.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORBEK_STORE", readerInfo);
    run = tool({"lookup", "--direction", "ru-tj", "алфа"}, env);
    QCOMPARE(run.out, QByteArray("алфа\nпервая\n"));
    run = tool({"pg-roles", "--database", "dict"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("GRANT CONNECT ON DATABASE \"dict\" TO sorbek_reader;"));
    srv::PgConnection db = srv::PgConnection::connect(editor());
    importFixture(db, *m_fixture);
}

void TestServerStore::serverRestartedUnderReader() {
    // The program's connection over the server's store: an outage is told once (as the connect message's
    // 6097), reads give nothing while it lasts, and the first read after the server is back connects again.
    store::StoreConnection connection;
    connection.setAddress(store::storeAddressNamed(reader(), {}), store::OpenRequest());
    connection.connectStore();
    int told = 0;
    const auto lookUp = [&]() -> std::optional<size_t> {
        try {
            return connection.read([](store::DictionaryStore &s) {
                return s.find(store::DictTable::TajikRussian, "китоб", store::Match::Exact, 1).size();
            });
        } catch (const store::StoreError &e) {
            if (e.code() == store::kStoreBusy)
                ++told;
            return std::nullopt;
        }
    };
    QCOMPARE(lookUp(), std::optional<size_t>(1));
    QVERIFY(m_server->stop());
    QVERIFY(!lookUp().has_value());
    QVERIFY(!lookUp().has_value());
    QCOMPARE(told, 1); // told once, not at every lookup
    QVERIFY(m_server->start());
    QCOMPARE(lookUp(), std::optional<size_t>(1));
    // A second outage is told again.
    QVERIFY(m_server->stop());
    QVERIFY(!lookUp().has_value());
    QCOMPARE(told, 2);
    QVERIFY(m_server->start());
    QCOMPARE(lookUp(), std::optional<size_t>(1));
}

void TestServerStore::checkFindsAWordListThatDisagrees() {
    const store::StoreAddress address = store::storeAddressNamed(reader(), {});
    const QStringList before = store::openDictionaryEditor(address)->check().problems;
    QVERIFY(!m_server->psql("DELETE FROM acr_wt_tj_list WHERE pos = 0").isNull());
    const store::CheckReport report = store::openDictionaryEditor(address)->check();
    QCOMPARE(report.problems.size(), before.size() + 1);
    QVERIFY2(!report.problems.filter("acr_wt_tj: the word list holds 4 rows, the table 5").isEmpty(),
             qPrintable(report.problems.join('\n')));
    // Put right as an import leaves it.
    srv::PgConnection db = srv::PgConnection::connect(editor());
    importFixture(db, *m_fixture);
    QCOMPARE(store::openDictionaryEditor(address)->check().problems, before);
}

void TestServerStore::directionNeverImportedReadsAsEmpty() {
    // A new database set up as the administrator is told to, into which an editor imports one direction
    // alone: the other direction's tables are made empty, and readers may read them.
    QVERIFY2(!m_server->psql("CREATE DATABASE onedirection").isNull(), qPrintable(m_server->failure()));
    QString setUp = QString::fromStdString(srv::rolesSql("onedirection"));
    setUp.remove(QRegularExpression("^CREATE ROLE [^\n]*\n", QRegularExpression::MultilineOption));
    QVERIFY2(!m_server->psql(setUp, "onedirection").isNull(), qPrintable(m_server->failure()));
    QTemporaryDir dir;
    const QString source = dir.path() + "/tj-ru.tsv";
    StoreFixture::writeTsv(source, {{"китоб", "книга"}});
    const QString as = " passfile=" + m_passfile;
    Run run =
        tool({"import", "--store", m_server->conninfo("onedirection", "editor1") + as, "--tj-ru", source});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString readerInfo = m_server->conninfo("onedirection", "reader1") + as;
    run = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "книга"});
    QVERIFY2(run.exitCode == 1, run.err.constData()); // nothing found, not "permission denied" (exit 3)
    QVERIFY2(!run.err.contains("permission denied"), run.err.constData());
    run = tool({"lookup", "--store", readerInfo, "--fulltext", "--direction", "ru-tj", "книга"});
    QVERIFY2(run.exitCode == 1, run.err.constData());
    run = tool({"lookup", "--store", readerInfo, "китоб"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("китоб\nкнига\n"));
}

void TestServerStore::buildDoesNotReplaceADictionary() {
    // build promises a new store: over a server that holds a dictionary it stops, as over a store file.
    QTemporaryDir dir;
    const QString tjRu = dir.path() + "/tj-ru.tsv";
    const QString ruTj = dir.path() + "/ru-tj.tsv";
    StoreFixture::writeTsv(tjRu, {{"нав", "новый"}});
    StoreFixture::writeTsv(ruTj, {{"новый", "нав"}});
    const QString before = m_server->psql("SELECT count(*) FROM acr_wt_ru").trimmed();
    const Run run =
        tool({"build", "--store", QString::fromStdString(editor()), "--tj-ru", tjRu, "--ru-tj", ruTj});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("exists: building would discard"), run.err.constData());
    QCOMPARE(m_server->psql("SELECT count(*) FROM acr_wt_ru").trimmed(), before);
}

void TestServerStore::malformedConnectionStringHidesThePassword_data() {
    QTest::addColumn<QString>("store");
    QTest::newRow("a percent sign in the password") << "postgresql://anna:S3cret%zz@/sorbek";
    QTest::newRow("a bracket missing after it") << "postgresql://anna:S3cret@[::1/sorbek";
    QTest::newRow("an unterminated quote") << "host=/tmp password='S3cret user=anna";
    QTest::newRow("a bare word") << "host=/tmp S3cret";
}

void TestServerStore::malformedConnectionStringHidesThePassword() {
    QFETCH(QString, store);
    QTemporaryDir dir;
    const QString source = dir.path() + "/tj-ru.tsv";
    StoreFixture::writeTsv(source, {{"китоб", "книга"}});
    QProcessEnvironment withStore = QProcessEnvironment::systemEnvironment();
    withStore.insert("SORBEK_STORE", store);
    const QList<Run> runs = {tool({"lookup", "--store", store, "китоб"}),
                             tool({"lookup", "китоб"}, withStore),
                             tool({"lookup", "--fulltext", "--store", store, "китоб"}),
                             tool({"import", "--store", store, "--replace", "--tj-ru", source}),
                             tool({"export", "--store", store, "--table", "ru", "--out", "-"}),
                             tool({"verify", "--store", store})};
    for (const Run &run : runs) {
        QVERIFY2(run.exitCode != 0, run.err.constData());
        QVERIFY2(run.err.contains("the connection string cannot be read"), run.err.constData());
        QVERIFY2(!run.err.contains("S3cret") && !run.out.contains("S3cret"), run.err.constData());
    }
}

void TestServerStore::openReaderTransactionHoldsNoOneUp() {
    // A reader leaves a transaction open over the dictionary while an editor imports: the swap gives up after
    // --lock-wait with the old dictionary in place, saying why, and the other readers' lookups are answered
    // all the while.
    srv::PgConnection idle = srv::openServerStore(reader());
    idle.execScript("BEGIN; SELECT count(*) FROM acr_wt_ru_list");
    QTemporaryDir dir;
    const QString source = dir.path() + "/tj-ru.tsv";
    StoreFixture::writeTsv(source, {{"нав", "новый"}});
    const QStringList importArgs{"import",    "--store",     QString::fromStdString(editor()),
                                 "--replace", "--lock-wait", "3",
                                 "--tj-ru",   source};
    QProcess import;
    import.start(QStringLiteral(SORBEK_TOOL), importArgs);
    QVERIFY(import.waitForStarted());
    const QString otherReader = QString::fromStdString(conninfo("reader2", m_passfile));
    int answered = 0;
    while (import.state() != QProcess::NotRunning) {
        const Run run = tool({"lookup", "--store", otherReader, "китоб"},
                             QProcessEnvironment::systemEnvironment(), 30000);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        ++answered;
        import.waitForFinished(100);
    }
    QVERIFY(answered > 0);
    const QByteArray said = import.readAllStandardError();
    QCOMPARE(import.exitCode(), 1);
    QVERIFY2(said.contains("a transaction of reader1 (server process") &&
                 said.contains("kept the dictionary in use for more than 3 s; nothing was changed"),
             said.constData());
    QCOMPARE(adminCount("SELECT count(*) FROM acr_wt_ru"), qint64(kRu.size()));
    QCOMPARE(adminCount("SELECT count(*) FROM pg_tables WHERE tablename LIKE '%_next%'"), qint64(0));
    // Once the reader has ended it, the same import goes through.
    idle.execScript("ROLLBACK");
    const Run again = tool(importArgs);
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QCOMPARE(adminCount("SELECT count(*) FROM acr_wt_ru"), qint64(1));
    srv::PgConnection db = srv::PgConnection::connect(editor());
    importFixture(db, *m_fixture);
}

void TestServerStore::readersCannotHoldImportsUp() {
    QTemporaryDir dir;
    const QString source = dir.path() + "/ru-tj.tsv";
    StoreFixture::writeTsv(source, {{"новый", "нав"}});
    const QStringList importArgs{"import",    "--store",     QString::fromStdString(editor()),
                                 "--replace", "--lock-wait", "2",
                                 "--ru-tj",   source};
    // The lock imports hold is not one a reader may take; the advisory lock imports once took means nothing.
    srv::PgConnection r = srv::openServerStore(reader());
    r.execScript("BEGIN");
    QVERIFY_THROWS_EXCEPTION(store::EngineError, r.execScript("LOCK TABLE sorbek_imports IN EXCLUSIVE MODE"));
    r.execScript("ROLLBACK");
    r.exec("SELECT pg_advisory_lock(x'736f7262656b'::bigint)");
    Run run = tool(importArgs, QProcessEnvironment::systemEnvironment(), 60000);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(adminCount("SELECT count(*) FROM acr_wt_tj"), qint64(1));
    // Another import at work: the next one says that it waits, and gives up after --lock-wait.
    srv::PgConnection other = srv::PgConnection::connect(editor());
    other.execScript("BEGIN; LOCK TABLE sorbek_imports IN EXCLUSIVE MODE");
    StoreFixture::writeTsv(source, {{"новый", "нав"}, {"старый", "кӯҳна"}});
    run = tool(importArgs, QProcessEnvironment::systemEnvironment(), 60000);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("waiting up to 2 s"), run.err.constData());
    QVERIFY2(run.err.contains("another import (server process") &&
                 run.err.contains("is still changing the dictionary after 2 s; nothing was changed"),
             run.err.constData());
    QCOMPARE(adminCount("SELECT count(*) FROM acr_wt_tj"), qint64(1));
    other.execScript("ROLLBACK");
    srv::PgConnection db = srv::PgConnection::connect(editor());
    importFixture(db, *m_fixture);
}

void TestServerStore::blockedLoginReadsNothingWhateverRoleItSets_data() {
    QTest::addColumn<QString>("options");    // added to the connection string
    QTest::addColumn<QString>("pgOptions");  // PGOPTIONS
    QTest::addColumn<QString>("afterwards"); // run once connected
    QTest::newRow("as it is") << ""
                              << ""
                              << "";
    QTest::newRow("role in the connection string") << " options='-c role=sorbek_reader'"
                                                   << ""
                                                   << "";
    QTest::newRow("role in PGOPTIONS") << ""
                                       << "-c role=sorbek_reader"
                                       << "";
    QTest::newRow("SET ROLE once connected") << ""
                                             << ""
                                             << "SET ROLE sorbek_reader";
    QTest::newRow("a temporary users table of its own")
        << ""
        << ""
        << "CREATE TEMP TABLE users (name name, blocked boolean); SET search_path = pg_temp, public";
}

void TestServerStore::blockedLoginReadsNothingWhateverRoleItSets() {
    QFETCH(QString, options);
    QFETCH(QString, pgOptions);
    QFETCH(QString, afterwards);
    if (!pgOptions.isEmpty())
        qputenv("PGOPTIONS", pgOptions.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("PGOPTIONS"); });
    const QString blocked = QString::fromStdString(conninfo("blocked1", m_passfile)) + options;
    // The program and the tool refuse it with 7113's text.
    try {
        srv::openServerStore(blocked.toStdString());
        QFAIL("a blocked login opened the dictionary");
    } catch (const store::EngineError &e) {
        QCOMPARE(e.code(), store::kUserBlocked);
        QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("User blocked1 is blocked"));
    }
    const Run run = tool({"lookup", "--store", blocked, "китоб"});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("blocked"), run.err.constData());
    // And a client of its own, which skips that check, reads nothing: the server holds the block.
    const auto rowsSeen = [&](const std::string &info, const QString &extra) {
        srv::PgConnection db = srv::PgConnection::connect(info);
        if (!extra.isEmpty())
            db.execScript(extra.toStdString());
        QStringList seen;
        for (const char *table :
             {"acr_wt_ru", "acr_wt_ru_list", "acr_wt_ru_near", "acr_wt_tj", "acr_wt_tj_list"})
            seen << QString::number(
                db.exec(std::string("SELECT count(*) FROM ") + table, {}, true).int64(0, 0));
        for (const char *forbidden :
             {"SELECT count(*) FROM acr_wt_ru_fts", "SELECT count(*) FROM acr_wt_ru_fts_0",
              "SELECT count(*) FROM sorbek_find_in_articles('acr_wt_ru', 'вод:*', "
              "'вод:*', 10)"}) {
            try {
                seen << QString::number(db.exec(forbidden, {}, true).int64(0, 0));
            } catch (const store::EngineError &e) {
                seen << (QString::fromUtf8(e.what()).contains("is blocked") ? "blocked" : "denied");
            }
        }
        return seen.join(' ');
    };
    QCOMPARE(rowsSeen(blocked.toStdString(), afterwards), QStringLiteral("0 0 0 0 0 denied denied blocked"));
    // A login that is not blocked reads the same way; only the article index itself is not the readers'.
    const QString expected = QStringLiteral("%1 %1 %2 %3 %3 denied denied 4")
                                 .arg(kRu.size())
                                 .arg(adminCount("SELECT count(*) FROM acr_wt_ru_near"))
                                 .arg(kTj.size());
    QCOMPARE(rowsSeen(reader() + options.toStdString(), afterwards), expected);
}

void TestServerStore::articleRicherThanTheIndexImportedWhole() {
    // An article with more distinct words than a tsvector holds: imported whole and found by its first
    // words, and the import says so with its code. The store file indexes it all.
    QTemporaryDir dir;
    const QString source = dir.path() + "/ru-tj.tsv";
    QByteArray rich = "нав\tновый\nбогатый\t";
    for (int i = 0; i < 150000; ++i)
        rich += "слово" + QByteArray::number(i) + ' ';
    rich += "\n";
    {
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(rich);
    }
    const Run run =
        tool({"import", "--store", QString::fromStdString(editor()), "--replace", "--ru-tj", source});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("note: acr_wt_tj: 1 article has more distinct words than the server's article "
                              "index holds (code 2): imported whole"),
             run.err.constData());
    const QString readerInfo = QString::fromStdString(reader());
    Run found = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "богатый"});
    QCOMPARE(found.exitCode, 0);
    QVERIFY(found.out.startsWith("богатый\nслово0 слово1 "));
    QVERIFY(found.out.contains(" слово149999"));
    found = tool({"lookup", "--store", readerInfo, "--direction", "ru-tj", "--fulltext", "слово10"});
    QCOMPARE(found.exitCode, 0);
    QVERIFY(found.out.startsWith("богатый\t"));
    srv::PgConnection db = srv::PgConnection::connect(editor());
    importFixture(db, *m_fixture);
}

void TestServerStore::interruptedImportEndsOnTheServer() {
    // What the server does for an import whose tool is interrupted ends with it, whatever it was doing: here
    // a statement of it waits (on a lock held on the table it must drop) as long as an index build may run.
    srv::PgConnection holder = srv::PgConnection::connect(admin());
    holder.execScript("SET ROLE sorbek_editor; CREATE TABLE acr_wt_ru_next (); RESET ROLE");
    holder.execScript("BEGIN; LOCK TABLE acr_wt_ru_next IN ACCESS SHARE MODE");
    QTemporaryDir dir;
    const QString source = dir.path() + "/tj-ru.tsv";
    StoreFixture::writeTsv(source, {{"нав", "новый"}});
    QProcess import;
    import.start(QStringLiteral(SORBEK_TOOL),
                 {"import", "--store", QString::fromStdString(editor()), "--replace", "--tj-ru", source});
    QVERIFY(import.waitForStarted());
    const QString waiting =
        "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = to_regclass('acr_wt_ru_next')";
    QTRY_VERIFY_WITH_TIMEOUT(adminCount(waiting) == 1, 30000);
    import.terminate();
    QVERIFY(import.waitForFinished(30000));
    QCOMPARE(import.exitCode(), 128 + SIGTERM);
    QCOMPARE(import.readAllStandardError(),
             QByteArray("sorbek-tool import: interrupted; nothing was changed (the store is as it was)\n"));
    QTRY_VERIFY_WITH_TIMEOUT(
        adminCount("SELECT count(*) FROM pg_stat_activity WHERE usename = 'editor1'") == 0, 15000);
    holder.execScript("ROLLBACK; DROP TABLE acr_wt_ru_next");
    QCOMPARE(adminCount("SELECT count(*) FROM acr_wt_ru"), qint64(kRu.size()));
}

QTEST_GUILESS_MAIN(TestServerStore)
#include "test_serverstore.moc"
