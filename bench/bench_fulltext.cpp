// sorbek-bench-fulltext: the costs of search inside articles on a store made by the builder.
//   sorbek-bench-fulltext query DIR [ROUNDS [LIMIT]]
//                                              two-word queries of words taken from the store's own articles:
//                                              whole words, their first four letters, frequent words;
//                                              median, p99 and max per kind (wall and processor), with
//                                              the entries each matched; LIMIT entries a query (default
//                                              20, the lookup's default; the window asks for 200)
//   sorbek-bench-fulltext pages DIR            the store's pages, free pages, and the index's share
//   sorbek-bench-fulltext import DIR TJRU RUTJ builds a store in DIR/import from the two TSV sources with the
//                                              real importer and times each stage (reading, word list, index)
// DIR holds DBase/sorbek.ADD and sorbek.key, as bench/common.sh prepares them.
#include "bench/benchstore.h"
#include "formats/tsvsource.h"
#include "store/building/storebuilder.h"
#include "store/core/database.h"
#include "store/core/fulltext.h"
#include "store/core/secretfile.h"
#include "store/core/storedtext.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using bench::openBenchStore;
using bench::percentile;

namespace {

namespace ft = store::fulltext;

int query(const std::string &dir, int rounds, std::size_t limit) {
    store::Database db = openBenchStore(dir);
    for (store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        const std::map<std::string, std::vector<std::u16string>> kinds =
            bench::fullTextQueries(db, table, rounds);
        ft::Search search(db, table);
        search.find(u"прогрев", 20); // the first query reads the schema
        std::printf("%s, at most %zu entries a query\n", store::tableName(table), limit);
        for (const auto &[kind, queries] : kinds) {
            std::vector<double> ms, cpuMs;
            std::vector<double> matches;
            int uncounted = 0;
            std::u16string slowest;
            for (const std::u16string &q : queries) {
                const std::clock_t cpuStart = std::clock();
                const auto start = std::chrono::steady_clock::now();
                const ft::Result r = search.find(q, limit);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                cpuMs.push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
                if (cpuMs.back() >= *std::max_element(cpuMs.begin(), cpuMs.end()))
                    slowest = q;
                matches.push_back(double(r.matches));
                uncounted += r.moreMatches ? 1 : 0;
            }
            std::printf(
                "  %-30s n=%-4zu median %8.2f ms  p99 %8.2f ms  max %8.2f ms  entries matched: median %.0f "
                "max %.0f%s\n",
                kind.c_str(), ms.size(), percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0),
                percentile(matches, 0.5), percentile(matches, 1.0),
                uncounted > 0 ? (" (" + std::to_string(uncounted) + " more than that, not counted)").c_str()
                              : "");
            // Processor time: on a shared machine the wall clock also counts the time others had the cores.
            std::printf("  %-30s processor: median %8.2f ms  p99 %8.2f ms  max %8.2f ms (\"%s\")\n", "",
                        percentile(cpuMs, 0.5), percentile(cpuMs, 0.99), percentile(cpuMs, 1.0),
                        QString::fromStdU16String(slowest).toUtf8().constData());
        }
    }
    return 0;
}

std::int64_t pragma(store::Database &db, const char *sql) {
    store::Statement q = db.prepare(sql);
    return q.step() ? q.int64(0) : -1;
}

int pages(const std::string &dir) {
    store::Database db = openBenchStore(dir);
    const std::int64_t pageSize = pragma(db, "PRAGMA page_size");
    std::printf(
        "pages %lld, free %lld, page size %lld\n", static_cast<long long>(pragma(db, "PRAGMA page_count")),
        static_cast<long long>(pragma(db, "PRAGMA freelist_count")), static_cast<long long>(pageSize));
    // What the article indexes hold (the bytes of their rows, without the pages' own overhead), and the
    // store without them.
    const std::int64_t storeBytes = pragma(db, "PRAGMA page_count") * pageSize;
    std::int64_t indexBytes = 0;
    for (store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        const std::string name = ft::indexTable(table);
        for (const std::string &sql :
             {"SELECT sum(length(block)) + 8 * count(*) FROM " + name + "_segments",
              "SELECT sum(length(root)) + 40 * count(*) FROM " + name + "_segdir",
              "SELECT sum(length(size)) + 8 * count(*) FROM " + name + "_docsize",
              std::string("SELECT sum(length(word)) FROM ") + ft::frequentTable(table)})
            indexBytes += std::max<std::int64_t>(0, pragma(db, sql.c_str()));
    }
    std::printf("store %.1f MB, of it the article indexes about %.1f MB: without them about %.1f MB (the "
                "indexes add %.0f%%)\n",
                double(storeBytes) / 1e6, double(indexBytes) / 1e6, double(storeBytes - indexBytes) / 1e6,
                100.0 * double(indexBytes) / double(std::max<std::int64_t>(1, storeBytes - indexBytes)));
    return 0;
}

int import(const std::string &dir, const QString &tjRu, const QString &ruTj) {
    store::ImportOptions options;
    options.targetDirectory = QString::fromStdString(dir) + QStringLiteral("/import");
    QDir(options.targetDirectory).removeRecursively();
    options.keyFile = QString::fromStdString(dir) + QStringLiteral("/import.key");
    QFile::remove(options.keyFile);
    options.tajikRussianSources.push_back(
        std::make_unique<store::TsvSource>(tjRu, store::TsvSource::Options{}));
    options.russianTajikSources.push_back(
        std::make_unique<store::TsvSource>(ruTj, store::TsvSource::Options{}));
    // Processor time besides the wall clock: on a machine shared with other work the wall clock says more
    // about the others than about the import.
    const auto cpuSeconds = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
    std::map<int, double> stageSeconds, stageCpu;
    int stage = -1;
    double since = 0, cpuSince = cpuSeconds();
    const double cpuStart = cpuSince;
    options.progress = [&](const store::ImportProgress &p) {
        if (int(p.stage) != stage) {
            const double cpu = cpuSeconds();
            if (stage >= 0) {
                stageSeconds[stage] += p.seconds - since;
                stageCpu[stage] += cpu - cpuSince;
            }
            stage = int(p.stage);
            since = p.seconds;
            cpuSince = cpu;
        }
    };
    const store::ImportResult result = store::importStore(std::move(options));
    stageSeconds[stage] += result.seconds - since;
    stageCpu[stage] += cpuSeconds() - cpuSince;
    const double cpuAll = cpuSeconds() - cpuStart;
    const char *names[] = {"copying", "reading", "word list", "article index"};
    std::printf("import of %lld + %lld rows: %.2f s in all, processor %.2f s\n",
                static_cast<long long>(result.tajikRussianRows),
                static_cast<long long>(result.russianTajikRows), result.seconds, cpuAll);
    for (const auto &[s, seconds] : stageSeconds)
        std::printf("  %-14s %8.2f s  processor %8.2f s\n", names[s], seconds, stageCpu[s]);
    const int indexing = int(store::ImportProgress::Stage::Indexing);
    const double index = stageSeconds[indexing], indexCpu = stageCpu[indexing];
    // The articles are folded, and the index made in memory, beside the reading and the word list: the index
    // stage is what is left after them, and what the index costs is the whole import's time against an
    // import without it.
    std::printf("  without the index stage %.2f s; the index stage adds %.0f%%\n", result.seconds - index,
                100.0 * index / std::max(0.001, result.seconds - index));
    std::printf("  processor time without the index stage %.2f s; the index stage adds %.0f%%\n",
                cpuAll - indexCpu, 100.0 * indexCpu / std::max(0.001, cpuAll - indexCpu));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    try {
        if (mode == "query")
            return query(argv[2], argc > 3 ? std::atoi(argv[3]) : 200,
                         argc > 4 ? std::size_t(std::max(1, std::atoi(argv[4]))) : 20);
        if (mode == "pages")
            return pages(argv[2]);
        if (mode == "import" && argc > 4)
            return import(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: sorbek-bench-fulltext query DIR [ROUNDS [LIMIT]] | pages DIR | import DIR TJRU RUTJ\n");
    return 2;
}
