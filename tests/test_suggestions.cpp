// Suggestions on stores made by our builder: which headwords, in which order, from the index and from the
// table itself alike; the folded search's order; and an import that adds to a table keeps both in step.
#include "store/building/storebuilder.h"
#include "store/building/storecheck.h"
#include "store/building/tsvsource.h"
#include "store/core/suggestions.h"
#include "store/core/wordlistsearch.h"
#include "tests/support/storefixture.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Tajik headwords (direction tj-ru); "об" twice.
const Entries kTjRu = {{"китоб", "книга"},
                       {"китобхона", "библиотека"},
                       {"китобӣ", "книжный"},
                       {"китобҳо", "книги"},
                       {"китобдор", "библиотекарь"},
                       {"китобча", "книжка"},
                       {"китобе", "какая-то книга"},
                       {"ҷавоб", "ответ"},
                       {"хӯрдан", "есть"},
                       {"қалам", "карандаш"},
                       {"об", "вода"},
                       {"об", "ещё вода"},
                       {"обод", "благоустроенный"},
                       {"қӯл", "рука"},
                       {"қулла", "вершина"},
                       {"ҳӯш", "разум"},
                       {"хӯш", "колос"}};
const Entries kRuTj = {{"вода", "об"}, {"ёлка", "арча"}, {"книга", "китоб"}};

std::u16string u16(const QString &s) {
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

QStringList suggested(store::Database &db, store::DictTable table, bool fromIndex, const QString &typed) {
    QStringList words;
    for (const store::Suggestion &s : store::suggestHeadwords(db, table, fromIndex, u16(typed)))
        words << QString::fromStdString(s.bytes);
    return words;
}
} // namespace

class TestSuggestions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void closest_data();
    void closest();
    void foldedSearchOrder_data();
    void foldedSearchOrder();
    void storeWithoutTheIndexSuggestsNothing();
    void appendKeepsTheIndexInStep();

private:
    std::unique_ptr<StoreFixture> m_store;
};

void TestSuggestions::initTestCase() {
    m_store = std::make_unique<StoreFixture>(kTjRu, kRuTj);
}

void TestSuggestions::cleanupTestCase() {
    m_store.reset();
}

void TestSuggestions::closest_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("one edit, then two") << "tj-ru"
                                        << "китаб" << QStringList{"китоб", "китобе", "китобӣ"};
    QTest::newRow("two edits only") << "tj-ru"
                                    << "кетаб" << QStringList{"китоб"};
    QTest::newRow("more than five: fewest edits, then list order")
        << "tj-ru"
        << "китобо" << QStringList{"китоб", "китобе", "китобҳо", "китобӣ", "китобдор"};
    QTest::newRow("folded forms: a Tajik letter typed plain is no edit") << "tj-ru"
                                                                         << "чавоб" << QStringList{"ҷавоб"};
    QTest::newRow("capitals fold too") << "tj-ru"
                                       << "КАЛАН" << QStringList{"қалам"};
    QTest::newRow("a headword that occurs twice is offered once") << "tj-ru"
                                                                  << "обб" << QStringList{"об", "обод"};
    QTest::newRow("ё in Russian headwords") << "ru-tj"
                                            << "елки" << QStringList{"ёлка"};
    QTest::newRow("the current direction only") << "tj-ru"
                                                << "вада" << QStringList{};
    QTest::newRow("the same text in its direction") << "ru-tj"
                                                    << "вада" << QStringList{"вода"};
    QTest::newRow("none within two edits") << "tj-ru"
                                           << "зебо" << QStringList{};
    QTest::newRow("blank text: none") << "tj-ru"
                                      << "  " << QStringList{};
}

void TestSuggestions::closest() {
    QFETCH(QString, direction);
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    const auto table = direction == "tj-ru" ? store::DictTable::TajikRussian : store::DictTable::RussianTajik;
    store::SqlDatabase db = m_store->openRaw();
    QVERIFY(store::hasNearIndex(db.core(), table));
    QCOMPARE(suggested(db.core(), table, true, typed), words);
    // The table read headword by headword gives the same answer as the index.
    QCOMPARE(suggested(db.core(), table, false, typed), words);
}

void TestSuggestions::foldedSearchOrder_data() {
    QTest::addColumn<QString>("folded");
    QTest::addColumn<QStringList>("found");
    // "қулла" comes before "қӯл" in list order, but "кул" is the smaller folded form.
    QTest::newRow("smallest folded form first") << "ку" << QStringList{"қӯл", "қулла"};
    QTest::newRow("equal folded forms in list order") << "хуш" << QStringList{"хӯш", "ҳӯш"};
    QTest::newRow("nothing") << "кух" << QStringList{};
}

void TestSuggestions::foldedSearchOrder() {
    QFETCH(QString, folded);
    QFETCH(QStringList, found);
    store::SqlDatabase db = m_store->openRaw();
    const QByteArray key = folded.toUtf8();
    for (const auto state :
         {store::WordListSearch::ListState::Check, store::WordListSearch::ListState::Current}) {
        store::WordListSearch search(db.core(), store::DictTable::TajikRussian, state);
        QVERIFY(search.foldsLetters());
        QStringList words;
        for (const store::HeadwordHit &hit : search.findFolded(
                 std::string_view(key.constData(), size_t(key.size())), store::Match::Prefix, 10))
            words << QString::fromStdString(hit.bytes);
        QCOMPARE(words, found);
    }
    // The table itself, as lookup reads it while the list is out of date: the same order.
    m_store->exec("UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_ru'");
    {
        store::WordListSearch stale(db.core(), store::DictTable::TajikRussian,
                                    store::WordListSearch::ListState::Check);
        QVERIFY(!stale.usesWordList());
        QStringList words;
        for (const store::HeadwordHit &hit : stale.findFolded(
                 std::string_view(key.constData(), size_t(key.size())), store::Match::Prefix, 10))
            words << QString::fromStdString(hit.bytes);
        QCOMPARE(words, found);
    }
    m_store->exec("UPDATE sorbek_lists SET valid = 1 WHERE name = 'acr_wt_ru'");
}

void TestSuggestions::storeWithoutTheIndexSuggestsNothing() {
    // A store written before the index: nothing suggested, nothing found by folding, and nothing fails.
    StoreFixture old(kTjRu, kRuTj);
    old.dropFoldedKeys("acr_wt_ru");
    store::SqlDatabase db = old.openRaw();
    QVERIFY(!store::hasNearIndex(db.core(), store::DictTable::TajikRussian));
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, "китаб"), QStringList{});
    store::WordListSearch search(db.core(), store::DictTable::TajikRussian,
                                 store::WordListSearch::ListState::Check);
    QVERIFY(search.usesWordList());
    QVERIFY(!search.foldsLetters());
    QVERIFY(search.findFolded("чав", store::Match::Prefix, 1).empty());
    // The other table keeps its index.
    QCOMPARE(suggested(db.core(), store::DictTable::RussianTajik, true, "елки"), QStringList{"ёлка"});
}

void TestSuggestions::appendKeepsTheIndexInStep() {
    StoreFixture fx(kTjRu, kRuTj);
    const QString more =
        StoreFixture::writeTsv(fx.dir() + "more.tsv", {{"мактаб", "школа"}, {"ҷавобгар", "ответчик"}});
    store::ImportOptions options;
    options.targetDirectory = fx.dbfPath();
    options.keyFile = fx.keyFile();
    options.existing = store::ExistingStore::Append;
    options.tajikRussianSources.push_back(
        std::make_unique<store::TsvSource>(more, store::TsvSource::Options{}));
    store::importStore(std::move(options));

    store::SqlDatabase db = fx.openRaw();
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, "мактап"), QStringList{"мактаб"});
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, "чавобгар"), QStringList{"ҷавобгар"});
    // Old headwords are still where the index says.
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, "китаб"),
             (QStringList{"китоб", "китобе", "китобӣ"}));
    // verify finds the list, its folded keys and the index current (the fixture's own duplicate "об" aside).
    const store::CheckReport report = store::checkStore(db);
    QCOMPARE(report.problems.size(), 1);
    QVERIFY2(report.problems.front().contains("occurs more than once"), qPrintable(report.problems.front()));
    QCOMPARE(report.lines.filter(QRegularExpression("^  near spellings: current, \\d+ keys$")).size(), 2);
}

QTEST_GUILESS_MAIN(TestSuggestions)
#include "test_suggestions.moc"
