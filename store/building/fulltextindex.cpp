#include "store/building/fulltextindex.h"

#include "store/building/fts4segment.h"
#include "store/core/bytecoding.h"
#include "store/core/fulltext.h"
#include "store/core/storedtext.h"
#include "store/file/sqlite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace store {

namespace {

constexpr qint64 kProgressEvery = 4096;
constexpr std::size_t kFoldBatch = 8192;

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

// A table's frequent words (store/core/fulltext.h): those it holds once for every kFrequentShare indexed
// articles or more often, and never fewer than kFrequentAtLeast times.
constexpr std::int64_t kFrequentAtLeast = 64;
constexpr std::int64_t kFrequentShare = 64;

// The articles' index columns, kept until all are read: the engine takes rows in row id order (out of
// order, it writes out what it holds on every row), and a row's id depends on the article's length.
class PendingArticles {
public:
    void add(std::int64_t code, const fulltext::IndexColumns &columns) {
        Article article;
        article.docid = fulltext::indexDocid(code, fulltext::wordCount(columns));
        article.begin = m_text.size();
        for (int c = 0; c < fulltext::kColumns; ++c) {
            article.sizes[size_t(c)] = std::uint32_t(columns[size_t(c)].size());
            m_text += columns[size_t(c)];
        }
        m_articles.push_back(article);
    }
    void sortByDocid() {
        std::sort(m_articles.begin(), m_articles.end(),
                  [](const Article &a, const Article &b) { return a.docid < b.docid; });
    }
    std::size_t size() const { return m_articles.size(); }
    std::size_t textBytes() const { return m_text.size(); }
    std::int64_t docid(std::size_t i) const { return m_articles[i].docid; }
    std::string_view column(std::size_t i, int c) const {
        const Article &article = m_articles[i];
        std::size_t at = article.begin;
        for (int k = 0; k < c; ++k)
            at += article.sizes[size_t(k)];
        return std::string_view(m_text).substr(at, article.sizes[size_t(c)]);
    }
    // Every word of every column, in any order.
    template <typename Visit> void forEachWord(Visit visit) const {
        for (std::size_t i = 0; i < m_articles.size(); ++i)
            for (int c = 0; c < fulltext::kColumns; ++c)
                forEachToken(column(i, c), visit);
    }

private:
    struct Article {
        std::int64_t docid = 0;
        std::size_t begin = 0;
        std::array<std::uint32_t, fulltext::kColumns> sizes{};
    };
    std::vector<Article> m_articles;
    std::string m_text; // the columns of every article, words separated by blanks within a column
};

// The frequent words of the articles: candidates from a small sketch of approximate counts (never below
// the true count), then counted exactly. A table of a million articles holds millions of different words,
// too many to count each exactly in memory.
std::vector<std::string> frequentWords(const PendingArticles &articles, std::int64_t threshold) {
    // About a quarter as many cells as words (a word and its blank take some 16 bytes of Cyrillic): the
    // width decides only how many candidates are counted exactly, never which words are frequent.
    const std::size_t width = std::bit_ceil(std::max<std::size_t>(4096, articles.textBytes() / 64));
    std::vector<std::uint16_t> sketch(2 * width, 0);
    const auto cells = [&](std::string_view word) {
        const std::uint64_t h = fnv1a(word);
        return std::pair<std::size_t, std::size_t>(std::size_t(h) & (width - 1),
                                                   width + (std::size_t(h >> 32) & (width - 1)));
    };
    articles.forEachWord([&](std::string_view word) {
        const auto [a, b] = cells(word);
        for (const std::size_t slot : {a, b})
            if (sketch[slot] != 0xFFFF)
                ++sketch[slot];
    });
    std::unordered_map<std::string_view, std::int64_t> counts;
    articles.forEachWord([&](std::string_view word) {
        const auto [a, b] = cells(word);
        if (std::min(sketch[a], sketch[b]) >= threshold)
            ++counts[word];
    });
    std::vector<std::string> frequent;
    for (const auto &[word, count] : counts)
        if (count >= threshold)
            frequent.emplace_back(word);
    std::sort(frequent.begin(), frequent.end());
    return frequent;
}

// An index column as the index holds it: the frequent words behind their mark.
void markFrequent(std::string_view column, const std::unordered_set<std::string_view> &frequent,
                  std::string &out) {
    out.clear();
    forEachToken(column, [&](std::string_view word) {
        if (!out.empty())
            out += ' ';
        if (frequent.count(word))
            out += fulltext::kFrequentMark;
        out += word;
    });
}

std::vector<std::string> readFrequentWords(SqlDatabase &db, DictTable table) {
    std::vector<std::string> words;
    SqlStatement q = db.prepare(std::string("SELECT word FROM ") + fulltext::frequentTable(table));
    while (q.step()) {
        const QByteArray word = q.bytes(0);
        words.emplace_back(word.constData(), size_t(word.size()));
    }
    return words;
}

using Frequent = std::unordered_set<std::string_view>;
using RowDone = std::function<void(std::size_t row)>;

// The engine's own way, kept to compare ours with: every row inserted into an index in memory, the runs it
// writes merged into one ('optimize'), the index's tables copied into the store. Done in the store, every
// page of the runs merged away would pass through the cipher and stay behind as a free page.
void writeByEngine(SqlDatabase &db, DictTable table, const PendingArticles &articles,
                   const Frequent &frequent, const RowDone &rowDone) {
    const std::string scratch = "sorbek_building_fts";
    db.exec("DROP TABLE IF EXISTS temp." + scratch);
    db.exec(fulltext::createIndexSql(table, "temp." + scratch));
    try {
        Statement add = db.core().prepare(fulltext::insertIndexSql("temp." + scratch));
        std::array<std::string, fulltext::kColumns> marked;
        for (std::size_t i = 0; i < articles.size(); ++i) {
            add.bindInt(1, articles.docid(i));
            for (int c = 0; c < fulltext::kColumns; ++c) {
                markFrequent(articles.column(i, c), frequent, marked[size_t(c)]);
                add.bindText(c + 2, marked[size_t(c)]);
            }
            add.step();
            add.reset();
            rowDone(i);
        }
        // One run: a query then reads one list for each word instead of one per run.
        db.exec("INSERT INTO temp." + scratch + " (" + scratch + ") VALUES ('optimize')");

        const std::string index = fulltext::indexTable(table);
        db.exec(fulltext::createIndexSql(table));
        for (const char *part : {"_segments", "_segdir", "_docsize", "_stat"})
            db.exec("INSERT INTO main." + index + part + " SELECT * FROM temp." + scratch + part +
                    " ORDER BY 1");
    } catch (...) {
        db.exec("DROP TABLE IF EXISTS temp." + scratch);
        throw;
    }
    db.exec("DROP TABLE temp." + scratch);
}

// The page size of the store the index goes into: its nodes are made to fit a page.
int nodeSizeOf(SqlDatabase &db) {
    int pageSize = 4096;
    SqlStatement q = db.prepare("PRAGMA main.page_size");
    if (q.step())
        pageSize = int(q.int64(0));
    return fts4::nodeSizeForPage(pageSize);
}

// Ours: the same index made in one pass (store/building/fts4segment.h), in memory, then written once,
// block by block, into the tables the engine made for it. It is one segment, as the engine's 'optimize'
// leaves it, made of the blocks the engine would number first.
struct OwnIndex {
    std::unique_ptr<fts4::IndexBuilder> builder;
    fts4::Segment segment;
};

// The rows go into the builder; its finish() then makes the segment.
OwnIndex addOwnRows(const PendingArticles &articles, const Frequent &frequent, const RowDone &rowDone) {
    OwnIndex index;
    index.builder = std::make_unique<fts4::IndexBuilder>(fulltext::kColumns);
    std::array<std::string, fulltext::kColumns> marked;
    std::array<std::string_view, fulltext::kColumns> columns;
    for (std::size_t i = 0; i < articles.size(); ++i) {
        for (int c = 0; c < fulltext::kColumns; ++c) {
            markFrequent(articles.column(i, c), frequent, marked[size_t(c)]);
            columns[size_t(c)] = marked[size_t(c)];
        }
        index.builder->add(articles.docid(i), columns);
        rowDone(i);
    }
    return index;
}

void writeOwnTables(SqlDatabase &db, DictTable table, const OwnIndex &index) {
    db.exec(fulltext::createIndexSql(table));
    fts4::writeTables(db.core(), std::string("main.") + fulltext::indexTable(table), *index.builder,
                      index.segment);
}

// Sorts the articles by row id, as both writers take them, and gives their frequent words.
std::vector<std::string> sortAndFindFrequent(PendingArticles &articles) {
    articles.sortByDocid();
    return frequentWords(articles,
                         std::max(kFrequentAtLeast, std::int64_t(articles.size()) / kFrequentShare));
}

// Whatever index the table had goes, the one written now is the whole of it; its frequent words first.
void replaceFrequentTable(SqlDatabase &db, DictTable table, const std::vector<std::string> &frequent) {
    db.exec(std::string("DROP TABLE IF EXISTS main.") + fulltext::indexTable(table));
    db.exec(std::string("DROP TABLE IF EXISTS main.") + fulltext::frequentTable(table));
    db.exec(std::string("CREATE TABLE ") + fulltext::frequentTable(table) +
            " (word TEXT PRIMARY KEY) WITHOUT ROWID");
    try {
        Statement add = db.core().prepare(std::string("INSERT INTO ") + fulltext::frequentTable(table) +
                                          " (word) VALUES (?1)");
        for (const std::string &word : frequent) {
            add.bindText(1, word);
            add.step();
            add.reset();
        }
    } catch (const EngineError &e) {
        throw StoreError(e);
    }
}

// A code beyond what a row id holds beside the article's length.
void checkIndexedCode(DictTable table, qint64 code) {
    if (code < 0 || code > fulltext::kMaxIndexedCode)
        throw StoreError(1, QStringLiteral("%1: code %2 is beyond what the article index can hold")
                                .arg(QLatin1String(tableName(table)))
                                .arg(code));
}

fulltext::IndexColumns foldArticle(std::string_view stored) {
    return fulltext::indexColumnsOfStored(stored);
}

// Rows whose article holds no word have no row in the index.
void addIndexed(PendingArticles &articles, qint64 code, const fulltext::IndexColumns &indexed) {
    if (std::any_of(indexed.begin(), indexed.end(), [](const std::string &c) { return !c.empty(); }))
        articles.add(code, indexed);
}

// Writes the index of the articles, in place of any index the table had. `written` hears (articles done,
// articles in all) now and then.
void writeIndex(SqlDatabase &db, DictTable table, PendingArticles &articles, IndexWriter writer,
                const std::function<void(qint64 done, qint64 all)> &written) {
    const std::vector<std::string> frequent = sortAndFindFrequent(articles);
    replaceFrequentTable(db, table, frequent);
    const Frequent frequentSet(frequent.begin(), frequent.end());
    const auto all = qint64(articles.size());
    const auto rowDone = [&](std::size_t i) {
        if ((i + 1) % kProgressEvery == 0)
            written(qint64(i + 1), all);
    };
    try {
        if (writer == IndexWriter::Engine) {
            writeByEngine(db, table, articles, frequentSet, rowDone);
        } else {
            OwnIndex index = addOwnRows(articles, frequentSet, rowDone);
            index.segment = index.builder->finish(nodeSizeOf(db));
            writeOwnTables(db, table, index);
        }
    } catch (const EngineError &e) {
        throw StoreError(e);
    }
}

} // namespace

void writeFullTextIndex(SqlDatabase &db, DictTable table, const std::function<void(qint64, qint64)> &progress,
                        IndexWriter writer) {
    qint64 total = 0;
    {
        SqlStatement count = db.prepare(QByteArray("SELECT count(*) FROM ") + tableName(table));
        if (count.step())
            total = count.int64(0);
    }
    // Reading the articles is half the work, writing the index the other half.
    const auto report = [&](qint64 done) {
        if (progress)
            progress(done, 2 * total);
    };

    // The articles are read in batches and folded into their index columns on two threads, the folding
    // being most of the reading's work.
    PendingArticles articles;
    {
        SqlStatement rows = db.prepare(QByteArray("SELECT code, text FROM ") + tableName(table));
        std::vector<qint64> codes;
        std::vector<QByteArray> texts;
        std::vector<fulltext::IndexColumns> folded;
        const auto fold = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                folded[i] = foldArticle(std::string_view(texts[i].constData(), size_t(texts[i].size())));
        };
        qint64 done = 0;
        bool more = true;
        while (more) {
            codes.clear();
            texts.clear();
            while (codes.size() < kFoldBatch && (more = rows.step())) {
                const qint64 code = rows.int64(0);
                checkIndexedCode(table, code);
                codes.push_back(code);
                texts.push_back(rows.bytes(1));
            }
            folded.assign(codes.size(), {});
            const std::size_t half = codes.size() / 2;
            std::future<void> other = std::async(std::launch::async, fold, half, codes.size());
            fold(0, half);
            other.get();
            for (std::size_t i = 0; i < codes.size(); ++i)
                addIndexed(articles, codes[i], folded[i]);
            done += qint64(codes.size());
            report(done);
        }
    }
    writeIndex(db, table, articles, writer,
               [&](qint64 done, qint64 all) { report(total + done * total / std::max<qint64>(1, all)); });
    report(2 * total);
}

// The rows' articles travel to the folding thread in batches of their bytes, one buffer a batch.
struct ArticleGatherer::Work {
    struct Batch {
        std::vector<qint64> codes;
        std::string bytes;             // the articles one after another
        std::vector<std::size_t> ends; // where each ends in bytes
    };

    explicit Work(DictTable t) : table(t) {}

    // Folds a batch and adds its articles; on whichever thread has the time.
    void fold(const Batch &batch) {
        std::vector<fulltext::IndexColumns> folded(batch.codes.size());
        std::size_t begin = 0;
        for (std::size_t i = 0; i < batch.codes.size(); ++i) {
            folded[i] = foldArticle(std::string_view(batch.bytes).substr(begin, batch.ends[i] - begin));
            begin = batch.ends[i];
        }
        const std::lock_guard lock(articlesMutex);
        for (std::size_t i = 0; i < batch.codes.size(); ++i)
            addIndexed(articles, batch.codes[i], folded[i]);
    }

    void folder() {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !queued.empty() || ending; });
                if (queued.empty())
                    return;
                batch = std::move(queued.front());
                queued.pop_front();
                queuedBytes -= batch.bytes.size();
            }
            try {
                fold(batch);
            } catch (...) {
                const std::lock_guard lock(mutex);
                failure = std::current_exception();
                return;
            }
        }
    }

    // Hands a full batch to the folding thread. The folding may fall behind while the rows are written
    // (what is left is folded while the word list is written); when it is far behind, the writing of the
    // rows waits and this thread folds the batch itself.
    void submit(Batch &&batch) {
        {
            const std::lock_guard lock(mutex);
            if (failure)
                std::rethrow_exception(failure);
            if (queuedBytes < kQueuedBytes) {
                queuedBytes += batch.bytes.size();
                queued.push_back(std::move(batch));
                wake.notify_one();
                return;
            }
        }
        fold(batch);
    }

    // The rest of the folding, on this thread and the folding thread, then the index made in memory.
    void prepare(int nodeSize) {
        {
            std::unique_lock lock(mutex);
            if (!filling.codes.empty()) {
                queuedBytes += filling.bytes.size();
                queued.push_back(std::exchange(filling, {}));
            }
            ending = true;
            wake.notify_all();
            while (!queued.empty() && !failure) {
                Batch batch = std::move(queued.front());
                queued.pop_front();
                queuedBytes -= batch.bytes.size();
                lock.unlock();
                fold(batch);
                lock.lock();
            }
        }
        thread.join();
        if (failure)
            std::rethrow_exception(failure);

        frequent = sortAndFindFrequent(articles);
        const Frequent frequentSet(frequent.begin(), frequent.end());
        // An import given up (a user's cancel, a failure) waits for this thread: it stops early.
        struct Abandoned {};
        try {
            index = addOwnRows(articles, frequentSet, [this](std::size_t i) {
                if (i % kProgressEvery == 0 && abandoned)
                    throw Abandoned();
            });
        } catch (const Abandoned &) {
            return;
        }
        // The builder keeps its own copy of the words.
        articles = PendingArticles();
        if (!abandoned)
            index.segment = index.builder->finish(nodeSize);
    }

    static constexpr std::size_t kQueuedBytes = std::size_t(128) << 20;

    DictTable table;
    qint64 rows = 0;
    Batch filling;
    std::mutex mutex; // guards queued, queuedBytes, ending, failure
    std::condition_variable wake;
    std::deque<Batch> queued;
    std::size_t queuedBytes = 0;
    bool ending = false;
    std::exception_ptr failure;
    std::mutex articlesMutex;
    PendingArticles articles;
    std::thread thread; // the folding thread

    std::atomic<bool> abandoned = false;
    std::future<void> preparing;
    std::vector<std::string> frequent;
    OwnIndex index;
};

ArticleGatherer::ArticleGatherer(DictTable table) : m_work(std::make_unique<Work>(table)) {
    m_work->thread = std::thread([work = m_work.get()] { work->folder(); });
}

ArticleGatherer::~ArticleGatherer() {
    if (!m_work)
        return;
    Work &work = *m_work;
    work.abandoned = true;
    {
        const std::lock_guard lock(work.mutex);
        work.ending = true;
        work.queued.clear();
    }
    work.wake.notify_all();
    if (work.preparing.valid())
        work.preparing.wait();
    if (work.thread.joinable())
        work.thread.join();
}

void ArticleGatherer::add(qint64 code, const QByteArray *text) {
    Work &work = *m_work;
    checkIndexedCode(work.table, code);
    work.filling.codes.push_back(code);
    if (text)
        work.filling.bytes.append(text->constData(), size_t(text->size()));
    work.filling.ends.push_back(work.filling.bytes.size());
    ++work.rows;
    if (work.filling.codes.size() == kFoldBatch)
        work.submit(std::exchange(work.filling, {}));
}

void ArticleGatherer::prepareIndex(SqlDatabase &db) {
    Work &work = *m_work;
    if (work.preparing.valid())
        return;
    work.preparing =
        std::async(std::launch::async, [&work, nodeSize = nodeSizeOf(db)] { work.prepare(nodeSize); });
}

void writeFullTextIndex(SqlDatabase &db, DictTable table, ArticleGatherer &gathered,
                        const std::function<void(qint64, qint64)> &progress) {
    ArticleGatherer::Work &work = *gathered.m_work;
    const qint64 total = work.rows;
    const auto report = [&](qint64 done) {
        if (progress)
            progress(done, total);
    };
    report(0);
    gathered.prepareIndex(db);
    work.preparing.get();
    // The writing is the smaller part of what is left by now.
    report(total * 3 / 4);

    replaceFrequentTable(db, table, work.frequent);
    try {
        writeOwnTables(db, table, work.index);
    } catch (const EngineError &e) {
        throw StoreError(e);
    }
    work.index = {};
    report(total);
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

    // What the articles give: each row's column sizes, and the checksums of its words as the index holds
    // them (frequent words marked, by the index's own list of them).
    const std::vector<std::string> frequentList = readFrequentWords(db, table);
    const std::unordered_set<std::string_view> frequent(frequentList.begin(), frequentList.end());
    std::map<qint64, Sizes> expected;
    std::uint64_t occurrenceSum = 0, documentSum = 0;
    {
        SqlStatement rows = db.prepare(QByteArray("SELECT code, text FROM ") + tableName(table));
        std::vector<std::uint64_t> distinct;
        std::string marked;
        while (rows.step()) {
            const QByteArray text = rows.bytes(1);
            const fulltext::IndexColumns indexed =
                fulltext::indexColumnsOfStored(std::string_view(text.constData(), size_t(text.size())));
            Sizes sizes{};
            for (int c = 0; c < fulltext::kColumns; ++c) {
                distinct.clear();
                markFrequent(indexed[size_t(c)], frequent, marked);
                forEachToken(marked, [&](std::string_view word) {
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

    // What the index holds: the column sizes of each of its rows, by the code in the row id.
    struct Indexed {
        qint64 code;
        qint64 docid;
        std::vector<qint64> sizes;
    };
    std::vector<Indexed> indexedRows;
    {
        SqlStatement sizes = db.prepare("SELECT docid, size FROM " + index + "_docsize");
        while (sizes.step()) {
            const QByteArray blob = sizes.bytes(1);
            const qint64 docid = sizes.int64(0);
            indexedRows.push_back({fulltext::codeOfDocid(docid), docid,
                                   readVarints(std::string_view(blob.constData(), size_t(blob.size())))});
        }
    }
    std::sort(indexedRows.begin(), indexedRows.end(),
              [](const Indexed &a, const Indexed &b) { return a.code < b.code; });
    CodeFinding missing, extra, differing;
    {
        auto want = expected.begin();
        for (std::size_t i = 0; i < indexedRows.size(); ++i) {
            const Indexed &have = indexedRows[i];
            // A second row for one code has no article of its own.
            if (i > 0 && indexedRows[i - 1].code == have.code) {
                extra.add(have.code);
                continue;
            }
            while (want != expected.end() && want->first < have.code)
                missing.add((want++)->first);
            if (want == expected.end() || want->first != have.code) {
                extra.add(have.code);
                continue;
            }
            // The row's id places it by the article's length: a wrong one puts it out of its rank.
            const qint64 words = std::accumulate(want->second.begin(), want->second.end(), qint64(0));
            if (have.docid != fulltext::indexDocid(have.code, words) ||
                have.sizes.size() != want->second.size() ||
                !std::equal(have.sizes.begin(), have.sizes.end(), want->second.begin()))
                differing.add(have.code);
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
