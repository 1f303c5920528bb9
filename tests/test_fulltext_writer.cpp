// Our writer of the article index against the engine's own: the same rows indexed both ways (the engine
// inserting them and merging its runs into one, ours writing one segment in a single pass) give the same
// tables byte for byte, and the engine reads from both the same words with the same counts and the same
// matches (whole words, prefixes, phrases, two words, one column), down to the match details the search uses.
// Then on stores made by the builder: the index it writes now is the one the engine wrote before, verify
// finds it in step, and the search finds the same entries. The builder gathers the articles as it writes the
// rows: after an import that appends, refills or carries a table over, the index is the one its rows, read
// back, give.
#include "formats/tsvsource.h"
#include "store/building/fts4segment.h"
#include "store/building/fulltextindex.h"
#include "store/building/storebuilder.h"
#include "store/building/storecheck.h"
#include "store/core/database.h"
#include "store/core/fulltext.h"
#include "tests/support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace ft = store::fulltext;
namespace fts4 = store::fts4;

struct Row {
    std::int64_t docid = 0;
    std::array<std::string, ft::kColumns> columns; // as bound on insert
};
using Rows = std::vector<Row>;
using MakeRows = std::function<Rows()>;

// splitmix64, so that a seed gives the same rows everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }

private:
    std::uint64_t m_state;
};

std::string number(std::size_t n) {
    return std::to_string(n);
}

// A word of Cyrillic letters (two bytes each), short ones far more likely, a few very common.
std::string cyrillicWord(Random &random) {
    static const char *const letters[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к", "л", "м", "н",
                                          "о", "п", "р", "с", "т", "у", "ф", "х", "ҳ", "ҷ", "қ", "ӣ", "ӯ"};
    const std::size_t length = 1 + random.below(3) + (random.below(4) == 0 ? random.below(9) : 0);
    std::string word;
    for (std::size_t i = 0; i < length; ++i)
        word += letters[random.below(random.below(3) == 0 ? 5 : std::size(letters))];
    return word;
}

// Docids as the index gives them: the article's words above, its code below.
std::int64_t docidOf(std::int64_t code, const Row &row) {
    std::int64_t words = 0;
    for (const std::string &column : row.columns)
        for (std::size_t at = 0; at < column.size(); ++at)
            words += column[at] != ' ' && (at == 0 || column[at - 1] == ' ');
    return ft::indexDocid(code, words);
}

Rows sortedByDocid(Rows rows) {
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.docid < b.docid; });
    return rows;
}

Rows singleRow() {
    return {{7, {"вода вода река", "", "вода", "река вода море вода"}}};
}

// Empty columns, a row with words in its last column alone, one with every column empty, a negative docid
// (the engine's varints of a negative number take ten bytes), huge gaps between docids.
Rows fewRows() {
    return {{-5, {"минус", "", "", ""}},
            {0, {"", "", "", ""}},
            {1, {"а б", "б а", "", "а"}},
            {2, {"", "", "", "только в конце"}},
            {4294967297, {"а", "а а а", "в", ""}},
            {(std::int64_t(40) << 32) | 3, {"конец", "б", "", "а б в г д е"}}};
}

// What the columns never hold, but the engine's tokenizer reads its own way: ASCII capitals (lower-cased),
// punctuation and other ASCII signs inside a column (they part words), runs of blanks, the frequent-word mark
// (a word unit), a 0 byte (the text ends there), digits.
Rows tokenizerCases() {
    return {{1, {"Abc abc ABC", "x-y x?y  x--y", "\xC2\xB7вода вода \xC2\xB7Вода", "42 4x2 ab\tcd\n"}},
            {2, {"abc", "тире—внутри", std::string("до\0после нуля", 24), "\xC2\xB7\xC2\xB7 a.b.c"}},
            {3, {" ведущий", "конечный ", ",;:", "Z z"}}};
}

// One word in thousands of rows: its list far larger than a node, so it has a leaf of its own; words before
// and after it share leaves.
Rows longDoclist() {
    Rows rows;
    for (std::size_t i = 0; i < 3000; ++i) {
        Row row;
        row.columns = {"частое", i % 3 == 0 ? "частое редкое" + number(i) : "", "",
                       "частое а" + number(i % 50)};
        row.docid = std::int64_t(i) * 3 + 1;
        rows.push_back(row);
    }
    return rows;
}

// Thousands of articles of made-up words over all four columns, some words common (the frequent ones behind
// their mark, as the builder writes them), docids as the index makes them: many leaves and their parents.
Rows randomArticles() {
    Random random(20261217);
    Rows rows;
    for (std::int64_t code = 1; code <= 4000; ++code) {
        Row row;
        const std::size_t lines = random.below(7);
        for (std::size_t line = 0; line < lines; ++line) {
            std::string &column = row.columns[std::min<std::size_t>(line, ft::kLineColumns)];
            const std::size_t words = 1 + random.below(8);
            for (std::size_t w = 0; w < words; ++w) {
                if (!column.empty())
                    column += ' ';
                if (random.below(10) == 0)
                    column += ft::kFrequentMark;
                column += cyrillicWord(random);
            }
        }
        row.docid = docidOf(code, row);
        rows.push_back(row);
    }
    return sortedByDocid(rows);
}

// Long terms in families of eight, a family's terms sharing their first 604 bytes and no other family's: a
// family takes more than a leaf, so most leaves part inside one and the interior nodes keep separators of
// some 600 bytes that share next to nothing with their neighbours, a handful a node, and the tree grows
// several levels.
Rows longPrefixes() {
    Rows rows;
    std::size_t term = 0;
    for (std::size_t i = 0; i < 150; ++i) {
        Row row;
        for (std::size_t k = 0; k < 8; ++k, ++term) {
            std::string &column = row.columns[k % ft::kColumns];
            if (!column.empty())
                column += ' ';
            std::string suffix = number(term % 8);
            while (suffix.size() < 600)
                suffix += number(term * 7919 % 100003);
            column += number(1000 + term / 8) + std::string(600, 'p') + suffix;
        }
        row.docid = std::int64_t(i) + 1;
        rows.push_back(row);
    }
    return rows;
}

// A term longer than a node, alone and beside others.
Rows hugeTerm() {
    const std::string huge(5000, 'h');
    return {{1, {"a " + huge + " b", huge, "", ""}}, {2, {huge + "x", "", "", huge}}};
}

std::string describe(store::Statement &q, int columns) {
    std::string row;
    for (int c = 0; c < columns; ++c) {
        if (q.isNull(c))
            row += "null";
        else if (q.isInteger(c))
            row += "int " + std::to_string(q.int64(c));
        else
            row += "bytes " + std::string(q.bytes(c));
        row += " | ";
    }
    return row;
}

std::vector<std::string> rowsOf(store::Database &db, const std::string &sql, const std::string &bound = {}) {
    store::Statement q = db.prepare(sql);
    if (!bound.empty())
        q.bindText(1, bound);
    std::vector<std::string> rows;
    const int columns = q.columnCount();
    while (q.step())
        rows.push_back(describe(q, columns));
    return rows;
}

QByteArray printable(const std::string &s) {
    QByteArray out = QByteArray::fromStdString(s.substr(0, 300)).toPercentEncoding(" |");
    return s.size() > 300 ? out + "…" : out;
}

// Empty when equal, else where they part.
QByteArray difference(const std::vector<std::string> &ours, const std::vector<std::string> &engine) {
    if (ours == engine)
        return {};
    for (std::size_t i = 0; i < std::min(ours.size(), engine.size()); ++i)
        if (ours[i] != engine[i])
            return "row " + QByteArray::number(qulonglong(i)) + ": ours " + printable(ours[i]) +
                   "\n engine " + printable(engine[i]);
    return "ours " + QByteArray::number(qulonglong(ours.size())) + " rows, the engine's " +
           QByteArray::number(qulonglong(engine.size()));
}

#define COMPARE_ROWS(ours, engine)                                                                           \
    do {                                                                                                     \
        const QByteArray diff = difference(ours, engine);                                                    \
        QVERIFY2(diff.isEmpty(), diff.constData());                                                          \
    } while (false)

void indexByEngine(store::Database &db, const std::string &name, const Rows &rows) {
    db.exec(ft::createIndexSql(store::DictTable::TajikRussian, "temp." + name));
    db.exec("BEGIN");
    store::Statement add = db.prepare(ft::insertIndexSql("temp." + name));
    for (const Row &row : rows) {
        add.bindInt(1, row.docid);
        for (int c = 0; c < ft::kColumns; ++c)
            add.bindText(c + 2, row.columns[std::size_t(c)]);
        add.step();
        add.reset();
    }
    db.exec("INSERT INTO temp." + name + " (" + name + ") VALUES ('optimize')");
    db.exec("COMMIT");
}

// Our segment of the rows, its terms gathered on `threads` threads; the totals row after its blocks.
std::vector<std::string> segmentOf(const Rows &rows, int threads, int nodeSize, std::int64_t firstBlock) {
    fts4::IndexBuilder builder(ft::kColumns, threads);
    for (const Row &row : rows) {
        const std::array<std::string_view, ft::kColumns> columns{row.columns[0], row.columns[1],
                                                                 row.columns[2], row.columns[3]};
        builder.add(row.docid, columns);
    }
    fts4::Segment segment = builder.finish(nodeSize, firstBlock);
    std::vector<std::string> out = std::move(segment.blocks);
    out.push_back(segment.root);
    out.push_back(std::to_string(segment.startBlock) + ' ' + std::to_string(segment.leavesEndBlock) + ' ' +
                  segment.endBlockValue());
    out.push_back(builder.statValue());
    return out;
}

void indexOurs(store::Database &db, const std::string &name, const Rows &rows, std::int64_t firstBlock) {
    db.exec(ft::createIndexSql(store::DictTable::TajikRussian, "temp." + name));
    store::Statement page = db.prepare("PRAGMA temp.page_size");
    QVERIFY(page.step());
    fts4::IndexBuilder builder(ft::kColumns);
    for (const Row &row : rows) {
        const std::array<std::string_view, ft::kColumns> columns{row.columns[0], row.columns[1],
                                                                 row.columns[2], row.columns[3]};
        builder.add(row.docid, columns);
    }
    const fts4::Segment segment = builder.finish(fts4::nodeSizeForPage(int(page.int64(0))), firstBlock);
    fts4::writeTables(db, "temp." + name, builder, segment);
}

// The engine's word list of an index: term, column, rows, occurrences.
std::vector<std::string> auxRows(store::Database &db, const std::string &name) {
    db.exec("CREATE VIRTUAL TABLE temp." + name + "_words USING fts4aux(temp, " + name + ")");
    std::vector<std::string> rows =
        rowsOf(db, "SELECT term, col, documents, occurrences FROM temp." + name + "_words");
    db.exec("DROP TABLE temp." + name + "_words");
    return rows;
}

// Queries of the words the rows hold: each whole, as a prefix of its first letters, in one column, two words
// together and as a phrase, with the match details the search reads (and those that use the rows' sizes and
// the totals).
std::vector<std::string> queries(const Rows &rows) {
    std::vector<std::string> words;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows.size(); i += 1 + rows.size() / 40)
        for (const std::string &column : rows[i].columns) {
            std::size_t at = 0;
            while (at < column.size() && words.size() < 400) {
                const std::size_t end = std::min(column.find(' ', at), column.size());
                std::string word = column.substr(at, end - at);
                if (!word.empty() && word.find('\0') == std::string::npos &&
                    word.find('"') == std::string::npos && seen.insert(word).second)
                    words.push_back(word);
                at = end + 1;
            }
        }
    std::vector<std::string> out{"\"zz*\"", "\"б*\"", "\"\xC2\xB7*\""};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        out.push_back('"' + word + '"');
        out.push_back('"' + word.substr(0, std::min<std::size_t>(word.size(), 2)) + "*\"");
        out.push_back('"' + word.substr(0, std::min<std::size_t>(word.size(), 4)) + "*\"");
        out.push_back("rest:\"" + word + '"');
        out.push_back("line2:\"" + word.substr(0, 2) + "*\"");
        if (i + 1 < words.size()) {
            out.push_back('"' + word + "\" \"" + words[i + 1] + '"');
            out.push_back('"' + word + ' ' + words[i + 1] + '"');
        }
    }
    return out;
}

std::vector<std::string> matches(store::Database &db, const std::string &name,
                                 const std::vector<std::string> &all) {
    std::vector<std::string> out;
    for (const std::string &expression : all) {
        out.push_back("query " + expression);
        for (std::string &row : rowsOf(db,
                                       "SELECT docid, matchinfo(" + name + ", 'pcnalxyb') FROM temp." + name +
                                           " WHERE " + name + " MATCH ?1 ORDER BY docid",
                                       expression))
            out.push_back(std::move(row));
    }
    return out;
}

std::vector<std::string> shadow(store::Database &db, const std::string &table, const char *part) {
    return rowsOf(db, "SELECT * FROM " + table + part + " ORDER BY 1");
}

} // namespace

Q_DECLARE_METATYPE(MakeRows)

class TestFullTextWriter : public QObject {
    Q_OBJECT
private slots:
    void sameIndexAsTheEngine_data();
    void sameIndexAsTheEngine();
    void rowsOutOfOrderRefused();
    void builderWritesTheEngineIndex_data();
    void builderWritesTheEngineIndex();
    void importedIndexIsTheTablesIndex_data();
    void importedIndexIsTheTablesIndex();
    void importGivenUpWhileIndexing_data();
    void importGivenUpWhileIndexing();
};

void TestFullTextWriter::sameIndexAsTheEngine_data() {
    QTest::addColumn<MakeRows>("make");
    QTest::addColumn<int>("pageSize"); // of the database the two indexes are made in; 0: the engine's own
    QTest::addColumn<int>("height");   // of the root, at least: the fixture reaches that far
    QTest::newRow("no rows") << MakeRows([] { return Rows{}; }) << 0 << -1;
    QTest::newRow("single row") << MakeRows(singleRow) << 0 << 0;
    QTest::newRow("few rows, empty columns") << MakeRows(fewRows) << 0 << 0;
    QTest::newRow("the tokenizer's own rules") << MakeRows(tokenizerCases) << 0 << 0;
    QTest::newRow("a list longer than a node") << MakeRows(longDoclist) << 0 << 1;
    QTest::newRow("thousands of random articles") << MakeRows(randomArticles) << 0 << 1;
    QTest::newRow("long shared prefixes, a tall tree") << MakeRows(longPrefixes) << 0 << 3;
    QTest::newRow("a term longer than a node") << MakeRows(hugeTerm) << 0 << 2;
    // Smaller nodes: many more of them, so that some fill to the very last byte the engine allows.
    QTest::newRow("random articles, 512-byte pages") << MakeRows(randomArticles) << 512 << 2;
    QTest::newRow("random articles, 1024-byte pages") << MakeRows(randomArticles) << 1024 << 2;
    QTest::newRow("long shared prefixes, 1024-byte pages") << MakeRows(longPrefixes) << 1024 << 3;
    QTest::newRow("a list longer than a node, 512-byte pages") << MakeRows(longDoclist) << 512 << 1;
}

void TestFullTextWriter::sameIndexAsTheEngine() {
    QFETCH(MakeRows, make);
    QFETCH(int, pageSize);
    QFETCH(int, height);
    const Rows rows = make();
    StoreFixture fx({{"a", "b"}}, {{"c", "d"}});
    store::SqlDatabase raw = fx.openRaw();
    store::Database &db = raw.core();
    if (pageSize > 0) {
        // Before anything is made in the temporary database, which takes its page size then.
        db.exec("PRAGMA temp.page_size = " + std::to_string(pageSize));
        db.exec("CREATE TABLE temp.first (a)");
        store::Statement page = db.prepare("PRAGMA temp.page_size");
        QVERIFY(page.step());
        QCOMPARE(int(page.int64(0)), pageSize);
    }

    indexByEngine(db, "engine", rows);
    std::int64_t firstBlock = 1;
    {
        store::Statement dir = db.prepare("SELECT level, idx, start_block, root FROM temp.engine_segdir");
        if (height < 0) {
            QVERIFY(!dir.step()); // no words, no segment
        } else {
            QVERIFY(dir.step());
            QCOMPARE(dir.int64(1), qint64(0));
            if (dir.int64(2) > 0)
                firstBlock = dir.int64(2);
            const int reached = static_cast<unsigned char>(dir.bytes(3).at(0));
            QVERIFY2(reached >= height,
                     qPrintable(QStringLiteral("the root's height is only %1").arg(reached)));
            QVERIFY(!dir.step()); // one segment
        }
    }
    indexOurs(db, "ours", rows, firstBlock);
    if (QTest::currentTestFailed())
        return;

    // Byte for byte. The engine's merged segment may sit at a higher level, by the merges on its way.
    COMPARE_ROWS(shadow(db, "temp.ours", "_segments"), shadow(db, "temp.engine", "_segments"));
    const std::string dirColumns = "SELECT idx, start_block, leaves_end_block, end_block, root FROM ";
    COMPARE_ROWS(rowsOf(db, dirColumns + "temp.ours_segdir"), rowsOf(db, dirColumns + "temp.engine_segdir"));
    COMPARE_ROWS(shadow(db, "temp.ours", "_docsize"), shadow(db, "temp.engine", "_docsize"));
    COMPARE_ROWS(shadow(db, "temp.ours", "_stat"), shadow(db, "temp.engine", "_stat"));

    // What the engine reads from them.
    const std::vector<std::string> words = auxRows(db, "ours");
    COMPARE_ROWS(words, auxRows(db, "engine"));
    QCOMPARE(words.empty(), rows.empty());
    const std::vector<std::string> all = queries(rows);
    const std::vector<std::string> found = matches(db, "ours", all);
    COMPARE_ROWS(found, matches(db, "engine", all));
    // The queries do find rows: most whole words at least.
    std::size_t wholeWords = 0, wordsFound = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i].starts_with("query \"") && found[i].ends_with("\"") &&
            found[i].find_first_of(" *", 6) == std::string::npos) {
            ++wholeWords;
            wordsFound += i + 1 < found.size() && !found[i + 1].starts_with("query ");
        }
    QVERIFY2(wordsFound * 4 >= wholeWords * 3,
             qPrintable(QStringLiteral("%1 of %2").arg(wordsFound).arg(wholeWords)));

    // However many threads gather the terms, the segment is the same.
    {
        store::Statement page = db.prepare("PRAGMA temp.page_size");
        QVERIFY(page.step());
        const int nodeSize = fts4::nodeSizeForPage(int(page.int64(0)));
        const std::vector<std::string> two = segmentOf(rows, 2, nodeSize, firstBlock);
        COMPARE_ROWS(segmentOf(rows, 1, nodeSize, firstBlock), two);
        COMPARE_ROWS(segmentOf(rows, 3, nodeSize, firstBlock), two);
    }

    // The engine takes our segment as its own: it merges it with rows added later as with one of its own.
    for (const std::string name : {"ours", "engine"}) {
        db.exec("INSERT INTO temp." + name + " (docid, line1) VALUES (9223372036854775000, 'поздно а б')");
        db.exec("INSERT INTO temp." + name + " (" + name + ") VALUES ('optimize')");
    }
    COMPARE_ROWS(auxRows(db, "ours"), auxRows(db, "engine"));
    COMPARE_ROWS(matches(db, "ours", all), matches(db, "engine", all));
}

void TestFullTextWriter::rowsOutOfOrderRefused() {
    fts4::IndexBuilder builder(1);
    const std::array<std::string_view, 1> column{"слово"};
    builder.add(5, column);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, builder.add(5, column));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, builder.add(4, column));
    builder.add(6, column);
    QCOMPARE(builder.rows(), std::size_t(2));
}

void TestFullTextWriter::builderWritesTheEngineIndex_data() {
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("searched");
    QTest::newRow("a few entries") << Entries{{"китоб",
                                               "сущ.\\n1. книга\\n2. письмо\\n\\tкитоби дарсӣ — учебник"},
                                              {"дарсӣ", "учебный\\nкитоби дарсӣ — учебник"},
                                              {"холӣ", "—"},
                                              {"об", "вода, Вода́ и ВОДА"}}
                                   << QStringList{"учеб", "китоби дарсӣ", "вода", "п"};
    // Words in more than one article in 64: the index holds them behind their mark.
    Entries many;
    for (int code = 1; code <= 700; ++code) {
        QByteArray article = "сущ. слово" + QByteArray::number(code % 97) + "\\nпример";
        for (int k = 0; k < code % 9; ++k)
            article += " текст" + QByteArray::number(k * code % 13);
        if (code % 5 == 0)
            article += "\\n\\n\\nдалее " + QByteArray::number(code) + "\\nещё строка";
        many.append({"заглавие" + QByteArray::number(code), article});
    }
    QTest::newRow("frequent words, long articles")
        << many << QStringList{"сущ", "пример текст1", "слово5", "ещё", "далее 35", "т"};
}

void TestFullTextWriter::builderWritesTheEngineIndex() {
    QFETCH(Entries, entries);
    QFETCH(QStringList, searched);
    StoreFixture fx(entries, {{"c", "d"}});
    store::SqlDatabase db = fx.openRaw();
    const store::DictTable table = store::DictTable::TajikRussian;
    const std::string index = std::string("main.") + ft::indexTable(table);

    const auto snapshot = [&] {
        std::vector<std::string> all;
        for (const char *part : {"_segments", "_segdir", "_docsize", "_stat"})
            for (std::string &row : shadow(db.core(), index, part))
                all.push_back(part + (" " + row));
        for (std::string &row :
             rowsOf(db.core(), std::string("SELECT word FROM ") + ft::frequentTable(table)))
            all.push_back("frequent " + row);
        for (const QString &query : searched) {
            const std::u16string typed(reinterpret_cast<const char16_t *>(query.utf16()),
                                       size_t(query.size()));
            const ft::Result result = ft::Search(db.core(), table).find(typed, 50);
            all.push_back(query.toStdString() + ": " + std::to_string(result.matches));
            for (const ft::Hit &hit : result.hits)
                all.push_back(std::to_string(hit.code) + " line " + std::to_string(hit.lineIndex));
        }
        return all;
    };
    const std::vector<std::string> ours = snapshot();
    QCOMPARE(store::checkStore(db).problems, QStringList());

    db.exec("BEGIN");
    store::writeFullTextIndex(db, table, {}, store::IndexWriter::Engine);
    db.exec("COMMIT");
    COMPARE_ROWS(ours, snapshot());
    QVERIFY(std::count_if(ours.begin(), ours.end(),
                          [](const std::string &s) { return s.starts_with("_segdir"); }) == 1);
}

// A table's article index as the store holds it: the engine's tables behind it and the frequent words.
std::vector<std::string> indexRows(store::SqlDatabase &db, store::DictTable table) {
    const std::string index = std::string("main.") + ft::indexTable(table);
    std::vector<std::string> all;
    for (const char *part : {"_segments", "_segdir", "_docsize", "_stat"})
        for (std::string &row : shadow(db.core(), index, part))
            all.push_back(part + (" " + row));
    for (std::string &row : rowsOf(db.core(), std::string("SELECT word FROM ") + ft::frequentTable(table)))
        all.push_back("frequent " + row);
    return all;
}

// Articles in which "общее" is frequent or not by how many of them there are (a word is frequent from 64
// articles on in a table this small), beside rows whose article holds no word or is missing.
Entries withCommonWord(const QByteArray &prefix, int count, int common) {
    Entries entries;
    for (int i = 0; i < count; ++i) {
        QByteArray article = "сущ. " + prefix + QByteArray::number(i % 37) + "\\nпример " + prefix;
        if (i < common)
            article += " общее";
        entries.append(
            {prefix + "-заглавие" + QByteArray::number(i), i % 50 == 7 ? QByteArray("—") : article});
    }
    entries.append({prefix + "-без статьи", QByteArray()});
    return entries;
}

void TestFullTextWriter::importedIndexIsTheTablesIndex_data() {
    QTest::addColumn<int>("existing"); // store::ExistingStore
    QTest::addColumn<bool>("tajikRussianRead");
    QTest::addColumn<bool>("russianTajikRead");
    // The old rows' "общее" and the new ones' make it frequent only together.
    QTest::newRow("appended") << int(store::ExistingStore::Append) << true << true;
    QTest::newRow("refilled") << int(store::ExistingStore::Replace) << true << true;
    QTest::newRow("one table carried over, one refilled")
        << int(store::ExistingStore::Replace) << false << true;
    QTest::newRow("one table carried over, one appended to")
        << int(store::ExistingStore::Append) << true << false;
}

void TestFullTextWriter::importedIndexIsTheTablesIndex() {
    QFETCH(int, existing);
    QFETCH(bool, tajikRussianRead);
    QFETCH(bool, russianTajikRead);
    StoreFixture fx(withCommonWord("тадж", 300, 60), withCommonWord("рус", 200, 40));

    store::ImportOptions options;
    options.targetDirectory = fx.dbfPath();
    options.keyFile = fx.keyFile();
    options.existing = store::ExistingStore(existing);
    if (tajikRussianRead)
        options.tajikRussianSources.push_back(std::make_unique<store::TsvSource>(
            StoreFixture::writeTsv(fx.dir() + "tj-ru.tsv", withCommonWord("нов", 90, 10)),
            store::TsvSource::Options{}));
    if (russianTajikRead)
        options.russianTajikSources.push_back(std::make_unique<store::TsvSource>(
            StoreFixture::writeTsv(fx.dir() + "ru-tj.tsv", withCommonWord("новрус", 70, 30)),
            store::TsvSource::Options{}));
    store::importStore(std::move(options));

    store::SqlDatabase db = fx.openRaw();
    QCOMPARE(store::checkStore(db).problems, QStringList());
    for (const store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        const std::vector<std::string> imported = indexRows(db, table);
        QVERIFY(imported.size() > 4);
        db.exec("BEGIN");
        store::writeFullTextIndex(db, table);
        db.exec("COMMIT");
        COMPARE_ROWS(imported, indexRows(db, table));
    }
    // Appended to, the table holds "общее" 58 + 9 times; refilled, 9 times; carried over, 58 times.
    const std::vector<std::string> frequent = rowsOf(
        db.core(), std::string("SELECT word FROM ") + ft::frequentTable(store::DictTable::TajikRussian));
    const bool common = std::any_of(frequent.begin(), frequent.end(), [](const std::string &row) {
        return row.find("общее") != std::string::npos;
    });
    QCOMPARE(common, existing == int(store::ExistingStore::Append) && tajikRussianRead);
}

// The articles are folded and indexed on other threads while the rows and the word list are written: an
// import cancelled at any stage ends at once, with the store as it was, and the next import is whole.
void TestFullTextWriter::importGivenUpWhileIndexing_data() {
    QTest::addColumn<int>("stage"); // store::ImportProgress::Stage
    QTest::newRow("reading") << int(store::ImportProgress::Stage::Reading);
    QTest::newRow("word list") << int(store::ImportProgress::Stage::Sorting);
    QTest::newRow("article index") << int(store::ImportProgress::Stage::Indexing);
}

void TestFullTextWriter::importGivenUpWhileIndexing() {
    QFETCH(int, stage);
    StoreFixture fx(withCommonWord("тадж", 30, 10), withCommonWord("рус", 20, 5));
    QFile file(fx.storePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Enough rows for several batches of folding to be under way when the cancel comes.
    const QString source = StoreFixture::writeTsv(fx.dir() + "tj-ru.tsv", withCommonWord("нов", 30000, 100));

    const auto importing = [&](bool cancelled) {
        store::ImportOptions options;
        options.targetDirectory = fx.dbfPath();
        options.keyFile = fx.keyFile();
        options.existing = store::ExistingStore::Append;
        options.tajikRussianSources.push_back(
            std::make_unique<store::TsvSource>(source, store::TsvSource::Options{}));
        if (cancelled)
            options.progress = [stage](const store::ImportProgress &p) {
                if (int(p.stage) == stage && p.table == store::DictTable::TajikRussian && p.rows > 8192)
                    throw store::ImportCancelled();
            };
        return store::importStore(std::move(options));
    };
    QVERIFY_THROWS_EXCEPTION(store::ImportCancelled, importing(true));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll() == before, true);
    file.close();
    QCOMPARE(QDir(fx.dbfPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"sorbek.ADD"});

    QCOMPARE(importing(false).tajikRussianRows, qint64(31 + 30001));
    store::SqlDatabase db = fx.openRaw();
    QCOMPARE(store::checkStore(db).problems, QStringList());
}

QTEST_GUILESS_MAIN(TestFullTextWriter)
#include "test_fulltext_writer.moc"
