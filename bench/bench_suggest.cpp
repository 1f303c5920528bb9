// sorbek-bench-suggest: suggestion latency inside one process, on a store made by the builder, with no
// start-up or window in the figures (suggest-cli.sh times the whole command-line lookup beside sdcv).
//   sorbek-bench-suggest time DIR [PER_KIND]    misspellings of headwords taken from the store's own word
//                                               list, by kind: short (3–5 letters) and long (6 or more), each
//                                               with one letter replaced, and with a letter replaced and
//                                               another dropped; median, p99 and max per kind, and how often
//                                               the headword itself was among the suggestions
//   sorbek-bench-suggest check DIR [COUNT]      the index's answer against a pass over the whole table for
//                                               COUNT misspellings of each kind; exits 1 on any difference
//   sorbek-bench-suggest explain DIR tj-ru|ru-tj TEXT   what the suggestions for TEXT read
//   sorbek-bench-suggest near DIR               the index's rows, bytes and pages per table, and the time to
//                                               make its rows again from the word list's folded keys (the
//                                               builder's work without the writing)
// DIR holds DBase/sorbek.ADD and sorbek.key, as bench/common.sh prepares them. Both tables are used.
#include "bench/benchstore.h"
#include "store/core/database.h"
#include "store/core/letterfold.h"
#include "store/core/secretfile.h"
#include "store/core/storedtext.h"
#include "store/core/suggestions.h"
#include "store/core/tablenames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using bench::openBenchStore;
using bench::percentile;

namespace {

// This thread's processor time in milliseconds: on a machine shared with other work, the wall time of a
// few milliseconds includes whole slices spent waiting for a core; the two side by side tell them apart.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Typo {
    std::u16string typed;
    std::string headword; // the stored bytes it was made from
};

struct Kind {
    const char *name;
    std::size_t shortest, longest; // folded letters of the headword
    int edits;
    std::vector<Typo> typos;
};

// Headwords spread evenly over the word list, one word (no blank) of a length in the kind's range; the
// letter at the middle replaced by ъ (a letter the generated headwords never have), and for two edits the
// last letter dropped too.
void sample(store::Database &db, store::DictTable table, std::vector<Kind> &kinds, std::size_t perKind) {
    std::int64_t rows = 0;
    {
        store::Statement q = db.prepare(store::sql("SELECT count(*) FROM %LIST%", table));
        if (q.step())
            rows = q.int64(0);
    }
    const std::int64_t step = std::max<std::int64_t>(1, rows / std::int64_t(perKind * 40));
    store::Statement q = db.prepare(store::sql("SELECT wrd, fold FROM %LIST% WHERE pos % ?1 = 7", table));
    q.bindInt(1, step);
    while (q.step()) {
        if (q.isNull(0) || q.isNull(1))
            continue;
        const std::u16string folded = store::decodeStoredText(q.bytes(1));
        if (folded.find(u' ') != std::u16string::npos)
            continue;
        for (Kind &kind : kinds) {
            if (folded.size() < kind.shortest || folded.size() > kind.longest || kind.typos.size() >= perKind)
                continue;
            std::u16string typed = folded;
            typed[typed.size() / 2] = u'ъ';
            if (kind.edits == 2)
                typed.pop_back();
            kind.typos.push_back({typed, std::string(q.bytes(0))});
        }
    }
}

std::vector<Kind> kindsFor(store::Database &db, store::DictTable table, std::size_t perKind) {
    std::vector<Kind> kinds{{"short, 1 edit", 3, 5, 1, {}},
                            {"short, 2 edits", 3, 5, 2, {}},
                            {"long, 1 edit", 6, 40, 1, {}},
                            {"long, 2 edits", 6, 40, 2, {}}};
    sample(db, table, kinds, perKind);
    return kinds;
}

int timeSuggestions(const std::string &dir, std::size_t perKind) {
    store::Database db = openBenchStore(dir);
    for (const store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        std::printf("%s\n", store::tableName(table));
        // The engine's first reading of the schema, not a suggestion's cost.
        store::suggestHeadwords(db, table, true, u"аъ");
        for (const Kind &kind : kindsFor(db, table, perKind)) {
            std::vector<double> ms, cpu;
            std::vector<std::pair<double, const Typo *>> slowest;
            std::size_t offered = 0, itself = 0;
            // Each word once: what one word reads is not in the engine's cache for the next, as in use.
            for (const Typo &t : kind.typos) {
                const auto t0 = std::chrono::steady_clock::now();
                const double c0 = threadMs();
                const std::vector<store::Suggestion> found =
                    store::suggestHeadwords(db, table, true, t.typed);
                cpu.push_back(threadMs() - c0);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                slowest.emplace_back(cpu.back(), &t);
                offered += found.empty() ? 0 : 1;
                itself += std::any_of(found.begin(), found.end(),
                                      [&](const store::Suggestion &s) { return s.bytes == t.headword; });
            }
            if (ms.empty())
                continue;
            std::printf("  %-16s %4zu words  median %7.3f ms  p99 %7.3f ms  max %7.3f ms  offered %zu, the "
                        "headword itself %zu\n",
                        kind.name, ms.size(), percentile(ms, 0.5), percentile(ms, 0.99),
                        *std::max_element(ms.begin(), ms.end()), offered, itself);
            const auto worst = std::max_element(slowest.begin(), slowest.end());
            std::printf("  %-16s processor time: median %7.3f ms  p99 %7.3f ms  max %7.3f ms (%s)\n", "",
                        percentile(cpu, 0.5), percentile(cpu, 0.99), worst->first,
                        store::encodeStoredKey(worst->second->typed, 200, false).c_str());
        }
    }
    return 0;
}

int checkSuggestions(const std::string &dir, std::size_t perKind) {
    store::Database db = openBenchStore(dir);
    int differences = 0, compared = 0;
    for (const store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        for (const Kind &kind : kindsFor(db, table, perKind)) {
            for (const Typo &t : kind.typos) {
                const auto fromIndex = store::suggestHeadwords(db, table, true, t.typed);
                const auto fromTable = store::suggestHeadwords(db, table, false, t.typed);
                ++compared;
                bool same = fromIndex.size() == fromTable.size();
                for (std::size_t i = 0; same && i < fromIndex.size(); ++i)
                    same =
                        fromIndex[i].bytes == fromTable[i].bytes && fromIndex[i].edits == fromTable[i].edits;
                if (!same) {
                    ++differences;
                    std::printf("%s: %s: the index and the table differ\n", store::tableName(table),
                                store::encodeStoredKey(t.typed, t.typed.size() * 3, false).c_str());
                }
            }
        }
    }
    std::printf("%d of %d misspellings answered alike by the index and the table\n", compared - differences,
                compared);
    return differences == 0 ? 0 : 1;
}

// What a suggestion for one typed text reads: keys, postings by kind, and rows of the list left to read.
int explain(const std::string &dir, const std::string &direction, const std::string &typedUtf8) {
    store::Database db = openBenchStore(dir);
    const auto table = direction == "tj-ru" ? store::DictTable::TajikRussian : store::DictTable::RussianTajik;
    const std::u16string typed = store::foldLetters(store::decodeStoredText(typedUtf8));
    const store::NearQuery keys = store::nearQueryKeys(typed);
    store::Statement q = db.prepare(store::sql("SELECT postings FROM %NEAR% WHERE key = ?1", table));
    std::size_t beginning = 0, fits = 0, shortKept = 0, endPostings = 0, bytes = 0;
    std::vector<std::int64_t> longOnes, ends;
    for (std::size_t k = 0; k < keys.beginning.size(); ++k) {
        q.bindInt(1, keys.beginning[k]);
        if (q.step()) {
            bytes += q.bytes(0).size();
            for (const store::NearPosting &p : store::decodePostings(q.bytes(0))) {
                ++beginning;
                if (p.length != 255 && std::abs(p.length - int(typed.size())) > 2)
                    continue;
                ++fits;
                if (!store::formOf(p, keys.kept[k]).empty())
                    ++shortKept;
                else if (p.length > int(store::kNearPrefix))
                    longOnes.push_back(p.position);
            }
        }
        q.reset();
    }
    for (const std::int64_t key : keys.end) {
        q.bindInt(1, key);
        if (q.step()) {
            bytes += q.bytes(0).size();
            for (const store::NearPosting &p : store::decodePostings(q.bytes(0))) {
                ++endPostings;
                ends.push_back(p.position);
            }
        }
        q.reset();
    }
    std::sort(ends.begin(), ends.end());
    std::sort(longOnes.begin(), longOnes.end());
    longOnes.erase(std::unique(longOnes.begin(), longOnes.end()), longOnes.end());
    const auto read = std::count_if(longOnes.begin(), longOnes.end(), [&](std::int64_t position) {
        return std::binary_search(ends.begin(), ends.end(), position);
    });
    std::printf(
        "%zu keys of the beginning, %zu of the end, %zu bytes of postings; beginning postings %zu, of a "
        "length that fits %zu, short with their letters %zu; end postings %zu; long headwords to read "
        "%lld of %zu\n",
        keys.beginning.size(), keys.end.size(), bytes, beginning, fits, shortKept, endPostings,
        static_cast<long long>(read), longOnes.size());
    return 0;
}

std::int64_t scalar(store::Database &db, const std::string &statement) {
    store::Statement q = db.prepare(statement);
    return q.step() ? q.int64(0) : -1;
}

int nearCosts(const std::string &dir) {
    store::Database db = openBenchStore(dir);
    const std::int64_t pageSize = scalar(db, "PRAGMA page_size");
    std::printf("store: %lld pages of %lld bytes\n", static_cast<long long>(scalar(db, "PRAGMA page_count")),
                static_cast<long long>(pageSize));
    for (const store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        const std::int64_t rows = scalar(db, store::sql("SELECT count(*) FROM %NEAR%", table));
        const std::int64_t bytes = scalar(db, store::sql("SELECT sum(length(postings)) FROM %NEAR%", table));
        std::int64_t pages = -1;
        try {
            pages = scalar(db, "SELECT count(*) FROM dbstat WHERE name = '" +
                                   std::string(store::nearIndexTable(table)) + "'");
        } catch (const store::EngineError &) {
        }
        std::vector<std::u16string> forms;
        {
            store::Statement q = db.prepare(store::sql("SELECT fold FROM %LIST% ORDER BY pos", table));
            while (q.step())
                forms.push_back(q.isNull(0) ? std::u16string() : store::decodeStoredText(q.bytes(0)));
        }
        std::int64_t made = 0, madeBytes = 0;
        const auto t0 = std::chrono::steady_clock::now();
        store::forEachNearRow(
            std::int64_t(forms.size()),
            [&](std::int64_t position) { return std::u16string_view(forms[size_t(position)]); },
            [&](std::int64_t, std::string_view postings) {
                ++made;
                madeBytes += std::int64_t(postings.size());
            });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf(
            "%s: %zu headwords; index %lld rows, %lld bytes of postings, %s pages; made again: %lld rows, "
            "%lld bytes in %.2f s\n",
            store::tableName(table), forms.size(), static_cast<long long>(rows),
            static_cast<long long>(bytes), pages < 0 ? "? (no dbstat)" : std::to_string(pages).c_str(),
            static_cast<long long>(made), static_cast<long long>(madeBytes), seconds);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sorbek-bench-suggest time|check|near DIR [COUNT]\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string dir = argv[2];
    if (command == "time")
        return timeSuggestions(dir, argc > 3 ? std::size_t(std::atoi(argv[3])) : 200);
    if (command == "explain" && argc > 4)
        return explain(dir, argv[3], argv[4]);
    if (command == "near")
        return nearCosts(dir);
    if (command == "check")
        return checkSuggestions(dir, argc > 3 ? std::size_t(std::atoi(argv[3])) : 10);
    std::fprintf(stderr, "sorbek-bench-suggest: unknown command %s\n", command.c_str());
    return 2;
}
