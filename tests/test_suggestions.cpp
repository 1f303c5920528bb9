// Suggestions on stores made by our builder: which headwords, in which order, from the index and from the
// table itself alike (short headwords too, whose forms the index itself holds); the folded search's order;
// an index of another shape is not read; and an import that adds to a table keeps both in step.
#include "formats/tsvsource.h"
#include "store/building/storebuilder.h"
#include "store/building/storecheck.h"
#include "store/core/suggestions.h"
#include "store/core/wordlistsearch.h"
#include "tests/support/storefixture.h"

#include <QRegularExpression>
#include <QTest>

#include <random>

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

// Short headwords: one and two letters, three-letter neighbours, one made of every letter that folds, and
// Latin ones (letters the index does not keep in its postings, so their rows are read).
const Entries kShort = {{"о", "1"},      {"ӯ", "2"},   {"об", "3"},   {"ҳа", "4"},
                        {"кит", "5"},    {"кот", "6"}, {"кат", "7"},  {"тор", "8"},
                        {"ӯҷқӣҳғ", "9"}, {"ok", "10"}, {"taxi", "11"}};

std::u16string u16(const QString &s) {
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

QStringList suggested(store::Database &db, store::DictTable table, bool fromIndex, const QString &typed) {
    QStringList words;
    for (const store::Suggestion &s : store::suggestHeadwords(db, table, fromIndex, u16(typed)))
        words << QString::fromStdString(s.bytes);
    return words;
}

// Suggestions with their edits, "word:edits", as one line for a readable failure.
QString described(const std::vector<store::Suggestion> &suggestions) {
    QStringList parts;
    for (const store::Suggestion &s : suggestions)
        parts << QString::fromStdString(s.bytes) + ':' + QString::number(s.edits);
    return parts.join(' ');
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
    void shortWords_data();
    void shortWords();
    void indexAgreesWithTheTable();
    void storeWithoutTheIndexSuggestsNothing();
    void indexOfAnotherShapeIsNotRead();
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

void TestSuggestions::shortWords_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words");
    // к?т one edit away, then "ӯ" (folded "у") two away: a one-letter headword.
    QTest::newRow("three letters") << "кут" << QStringList{"кат", "кит", "кот", "ӯ"};
    // One letter typed: itself, then one edit, then two: the Latin "ok" first of those in list order.
    QTest::newRow("one letter") << "о" << QStringList{"о", "об", "ӯ", "ok", "кот"};
    // More within two edits than are offered: the first in list order.
    QTest::newRow("two letters, many at two edits") << "ха" << QStringList{"ҳа", "ok", "кат", "о", "об"};
    QTest::newRow("every folding letter, typed plain") << "УЧКИХГ" << QStringList{"ӯҷқӣҳғ"};
    QTest::newRow("every folding letter, one changed") << "учкихя" << QStringList{"ӯҷқӣҳғ"};
    QTest::newRow("every folding letter, one missing") << "чкихг" << QStringList{"ӯҷқӣҳғ"};
    QTest::newRow("Latin letters") << "tax" << QStringList{"taxi"};
}

void TestSuggestions::shortWords() {
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    StoreFixture fx(kShort, kRuTj);
    store::SqlDatabase db = fx.openRaw();
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, typed), words);
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, false, typed), words);
}

void TestSuggestions::indexAgreesWithTheTable() {
    // Many headwords over few letters, so that most texts have dozens within two edits and the order among
    // them decides: plain letters and the Tajik ones that fold to them, a capital now and then (another
    // headword, the same folded form), a Latin letter and a hyphen (kept out of the postings), repeats.
    const std::u16string letters = u"аиуочкхгтӯҷқӣҳғёеx-";
    std::mt19937 random(20261217);
    const auto below = [&random](std::size_t n) { return std::size_t(random() % n); };
    const auto word = [&](std::size_t length) {
        std::u16string w;
        for (std::size_t i = 0; i < length; ++i)
            w += letters[below(letters.size())];
        return w;
    };
    std::vector<std::u16string> headwords;
    Entries entries;
    for (int i = 0; i < 1500; ++i) {
        // Mostly short, where the postings hold the forms; some long, whose rows are read.
        std::u16string w = word(below(4) == 0 ? 7 + below(6) : 1 + below(6));
        if (below(10) == 0)
            w[0] = u'И';
        if (below(20) == 0 && !headwords.empty())
            w = headwords[below(headwords.size())];
        headwords.push_back(w);
        entries.append({QString::fromStdU16String(w).toUtf8(), QByteArray::number(i)});
    }
    StoreFixture fx(entries, kRuTj);
    store::SqlDatabase db = fx.openRaw();
    int compared = 0, offered = 0;
    for (int i = 0; i < 400; ++i) {
        std::u16string typed;
        if (i % 2 == 0) {
            // A headword with up to three edits.
            typed = headwords[below(headwords.size())];
            for (std::size_t e = below(4); e > 0; --e) {
                const std::size_t at = below(typed.size() + 1);
                const std::size_t kind = below(3);
                if (kind == 0)
                    typed.insert(typed.begin() + std::ptrdiff_t(at), letters[below(letters.size())]);
                else if (at < typed.size() && kind == 1 && typed.size() > 1)
                    typed.erase(typed.begin() + std::ptrdiff_t(at));
                else if (at < typed.size())
                    typed[at] = letters[below(letters.size())];
            }
        } else {
            typed = word(1 + below(9));
        }
        const auto fromIndex =
            store::suggestHeadwords(db.core(), store::DictTable::TajikRussian, true, typed);
        const auto fromTable =
            store::suggestHeadwords(db.core(), store::DictTable::TajikRussian, false, typed);
        QVERIFY2(described(fromIndex) == described(fromTable),
                 qPrintable(QString::fromStdU16String(typed) + ": index " + described(fromIndex) +
                            " / table " + described(fromTable)));
        ++compared;
        offered += fromIndex.size() == store::kMaxSuggestions ? 1 : 0;
    }
    // The texts must have been close enough to headwords for the order to matter.
    QVERIFY2(offered > 100, qPrintable(QString::number(offered)));
    QCOMPARE(compared, 400);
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

void TestSuggestions::indexOfAnotherShapeIsNotRead() {
    // An index whose postings are laid out otherwise (an earlier program's) would be misread: it is taken
    // for none, and verify says it does not match the word list.
    StoreFixture fx(kTjRu, kRuTj);
    store::SqlDatabase db = fx.openRaw();
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, "китаб"),
             (QStringList{"китоб", "китобе", "китобӣ"}));
    fx.exec("DELETE FROM acr_wt_ru_near WHERE key < 0");
    QVERIFY(!store::hasNearIndex(db.core(), store::DictTable::TajikRussian));
    QCOMPARE(suggested(db.core(), store::DictTable::TajikRussian, true, "китаб"), QStringList{});
    QVERIFY(store::hasNearIndex(db.core(), store::DictTable::RussianTajik));
    const store::CheckReport report = store::checkStore(db);
    QVERIFY(!report.problems.filter("missing from the index of near spellings").isEmpty());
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
