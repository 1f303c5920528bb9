#include "store/building/fulltextindex.h"

#include "store/core/fulltext.h"
#include "store/core/storedtext.h"
#include "store/datamodule/sqlite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace store {

namespace {

constexpr qint64 kProgressEvery = 4096;

using Sizes = std::array<qint64, fulltext::kColumns>;

// The words of an index column, as the engine's simple tokenizer parts them: the column holds folded words
// separated by single blanks and nothing else.
template <typename Visit> void forEachToken(std::string_view column, Visit visit) {
    std::size_t at = 0;
    while (at < column.size()) {
        const std::size_t end = std::min(column.find(' ', at), column.size());
        if (end > at)
            visit(column.substr(at, end - at));
        at = end + 1;
    }
}

// Two independent 64-bit hashes of a word in a column (FNV-1a, then two different finishing mixes).
std::pair<std::uint64_t, std::uint64_t> wordHashes(std::string_view word, int column) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ std::uint64_t(column + 1);
    for (const char c : word) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    std::uint64_t a = h ^ (h >> 33);
    a *= 0xff51afd7ed558ccdull;
    a ^= a >> 33;
    std::uint64_t b = h + 0x9E3779B97F4A7C15ull;
    b = (b ^ (b >> 30)) * 0xBF58476D1CE4E5B9ull;
    b ^= b >> 31;
    return {a, b};
}

// The engine's varint: seven bits a byte, low bits first, the top bit set on every byte but the last.
std::vector<qint64> readVarints(std::string_view blob) {
    std::vector<qint64> values;
    std::uint64_t value = 0;
    int shift = 0;
    for (const char c : blob) {
        const auto byte = static_cast<unsigned char>(c);
        value |= std::uint64_t(byte & 0x7F) << shift;
        shift += 7;
        if (!(byte & 0x80) || shift > 63) {
            values.push_back(qint64(value));
            value = 0;
            shift = 0;
        }
    }
    return values;
}

// "code 4" or "codes 4, 7, …".
QString codes(const std::vector<qint64> &list, qint64 count) {
    QStringList shown;
    for (std::size_t i = 0; i < list.size() && i < 10; ++i)
        shown << QString::number(list[i]);
    if (count > qint64(shown.size()))
        shown << QStringLiteral("…");
    return (count == 1 ? QStringLiteral("code ") : QStringLiteral("codes ")) +
           shown.join(QStringLiteral(", "));
}

QString counted(qint64 n, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Found codes, a few kept for the report.
struct CodeFinding {
    qint64 count = 0;
    std::vector<qint64> examples;
    void add(qint64 code) {
        if (++count <= 10)
            examples.push_back(code);
    }
};

} // namespace

void writeFullTextIndex(SqlDatabase &db, DictTable table,
                        const std::function<void(qint64, qint64)> &progress) {
    db.exec(fulltext::createIndexSql(table));
    qint64 total = 0;
    {
        SqlStatement count = db.prepare(QByteArray("SELECT count(*) FROM ") + tableName(table));
        if (count.step())
            total = count.int64(0);
    }
    SqlStatement add = db.prepare(fulltext::insertIndexSql(table));

    SqlStatement rows = db.prepare(QByteArray("SELECT code, text FROM ") + tableName(table));
    qint64 done = 0;
    while (rows.step()) {
        const QByteArray text = rows.bytes(1);
        const fulltext::IndexColumns indexed =
            fulltext::indexColumns(decodeStoredText(std::string_view(text.constData(), size_t(text.size()))));
        if (std::any_of(indexed.begin(), indexed.end(), [](const std::string &c) { return !c.empty(); })) {
            add.bind(1, rows.int64(0));
            for (int c = 0; c < fulltext::kColumns; ++c)
                add.bindBlob(c + 2, QByteArray::fromStdString(indexed[size_t(c)]));
            add.step();
            add.reset();
        }
        if (++done % kProgressEvery == 0 && progress)
            progress(done, total);
    }
    // One segment: a query then reads one run of each word's entries instead of one per merge level.
    const QByteArray optimize = QByteArray("INSERT INTO ") + fulltext::indexTable(table) + "(" +
                                fulltext::indexTable(table) + ") VALUES ('optimize')";
    db.exec(optimize);
    if (progress)
        progress(total, total);
}

bool isFullTextObject(const QString &name) {
    for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik}) {
        const QString index = QLatin1String(fulltext::indexTable(table));
        if (name == index || name.startsWith(index + QLatin1Char('_')))
            return true;
    }
    return false;
}

void checkFullTextIndex(SqlDatabase &db, DictTable table, QStringList &lines, QStringList &problems) {
    const QString name = QLatin1String(tableName(table));
    const QByteArray index = fulltext::indexTable(table);
    if (!fulltext::Search(db.core(), table).hasIndex()) {
        lines << QStringLiteral("%1: no article index").arg(name);
        problems << QStringLiteral("%1: the store has no article index, so search in articles finds nothing "
                                   "(made before articles were indexed; import it again to add the index)")
                        .arg(name);
        return;
    }

    // What the articles give: each row's column sizes, and the checksums of its words.
    std::map<qint64, Sizes> expected;
    std::uint64_t occurrenceSum = 0, documentSum = 0;
    {
        SqlStatement rows = db.prepare(QByteArray("SELECT code, text FROM ") + tableName(table));
        std::vector<std::uint64_t> distinct;
        while (rows.step()) {
            const QByteArray text = rows.bytes(1);
            const fulltext::IndexColumns indexed = fulltext::indexColumns(
                decodeStoredText(std::string_view(text.constData(), size_t(text.size()))));
            Sizes sizes{};
            for (int c = 0; c < fulltext::kColumns; ++c) {
                distinct.clear();
                forEachToken(indexed[size_t(c)], [&](std::string_view word) {
                    const auto [a, b] = wordHashes(word, c);
                    occurrenceSum += a;
                    distinct.push_back(b);
                    ++sizes[size_t(c)];
                });
                std::sort(distinct.begin(), distinct.end());
                distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
                for (const std::uint64_t b : distinct)
                    documentSum += b;
            }
            if (std::any_of(sizes.begin(), sizes.end(), [](qint64 n) { return n > 0; }))
                expected.emplace(rows.int64(0), sizes);
        }
    }

    // What the index holds: the column sizes of each of its rows.
    CodeFinding missing, extra, differing;
    {
        SqlStatement sizes = db.prepare("SELECT docid, size FROM " + index + "_docsize ORDER BY docid");
        auto want = expected.begin();
        while (sizes.step()) {
            const qint64 code = sizes.int64(0);
            while (want != expected.end() && want->first < code)
                missing.add((want++)->first);
            if (want == expected.end() || want->first != code) {
                extra.add(code);
                continue;
            }
            const QByteArray blob = sizes.bytes(1);
            const std::vector<qint64> have =
                readVarints(std::string_view(blob.constData(), size_t(blob.size())));
            if (have.size() != want->second.size() ||
                !std::equal(have.begin(), have.end(), want->second.begin()))
                differing.add(code);
            ++want;
        }
        while (want != expected.end())
            missing.add((want++)->first);
    }

    // Every word of every row, summed over the index's own word list.
    std::uint64_t indexedOccurrences = 0, indexedDocuments = 0;
    {
        const QByteArray aux = "sorbek_check_" + index;
        db.exec("DROP TABLE IF EXISTS temp." + aux);
        db.exec("CREATE VIRTUAL TABLE temp." + aux + " USING fts4aux(main, " + index + ")");
        try {
            SqlStatement words = db.prepare("SELECT term, col, documents, occurrences FROM temp." + aux);
            while (words.step()) {
                if (!words.isInteger(1))
                    continue; // the row that sums over all columns
                const QByteArray word = words.bytes(0);
                const auto [a, b] =
                    wordHashes(std::string_view(word.constData(), size_t(word.size())), int(words.int64(1)));
                indexedOccurrences += a * std::uint64_t(words.int64(3));
                indexedDocuments += b * std::uint64_t(words.int64(2));
            }
        } catch (...) {
            db.exec("DROP TABLE IF EXISTS temp." + aux);
            throw;
        }
        db.exec("DROP TABLE temp." + aux);
    }

    const bool wordsAgree = indexedOccurrences == occurrenceSum && indexedDocuments == documentSum;
    lines << QStringLiteral("%1: article index of %2 rows%3")
                 .arg(name)
                 .arg(qint64(expected.size()) - missing.count)
                 .arg(missing.count + extra.count + differing.count == 0 && wordsAgree
                          ? QStringLiteral(", in step with the articles")
                          : QStringLiteral(", out of step with the articles"));
    if (missing.count > 0)
        problems << QStringLiteral("%1: article index: %2 not indexed (%3)")
                        .arg(name, counted(missing.count, "article", "articles"),
                             codes(missing.examples, missing.count));
    if (extra.count > 0)
        problems << QStringLiteral("%1: article index: %2 with no article (%3)")
                        .arg(name, counted(extra.count, "indexed entry", "indexed entries"),
                             codes(extra.examples, extra.count));
    if (differing.count > 0)
        problems << QStringLiteral("%1: article index: %2 with other words than the article holds (%3)")
                        .arg(name, counted(differing.count, "entry indexed", "entries indexed"),
                             codes(differing.examples, differing.count));
    if (!wordsAgree && missing.count + extra.count + differing.count == 0)
        problems << QStringLiteral("%1: article index: the indexed words differ from the articles' words")
                        .arg(name);
    if (missing.count + extra.count + differing.count > 0 || !wordsAgree)
        problems << QStringLiteral("%1: import the store again (sorbek-tool-store import) to rebuild the "
                                   "article index")
                        .arg(name);
}

} // namespace store
