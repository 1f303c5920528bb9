// sorbek-bench-server: the store on a PostgreSQL server against the file store, on the same sources.
//
//   sorbek-bench-server keystrokes CONNINFO STORE KEYFILE TSV [WORDS]
//       Types WORDS headwords of the TSV (tj-ru) letter by letter; every keystroke is the search box's rule
//       (one index seek per look). Prints the median and p99 per keystroke for each engine, and the time from
//       nothing to the first answer (connect or open, then one search).
//   sorbek-bench-server load CONNINFO|file STORE KEYFILE TSV CLIENTS SECONDS
//       CLIENTS processes, each with its own connection (or its own open of the store file), look up random
//       headwords (the search box's rule, then the article) for SECONDS; prints lookups per second, p50/p99
//       latency and errors.
//   sorbek-bench-server suggest CONNINFO STORE KEYFILE TSV [WORDS]
//       Misspells WORDS headwords of the TSV (their middle letter replaced) and asks each engine for the
//       suggestions of near spellings; prints the median and p99 per suggestion for each, and how many
//       answers differ between the two (must be 0).
//   sorbek-bench-server fulltext CONNINFO STORE KEYFILE [ROUNDS [LIMIT]]
//       Searches inside articles, ROUNDS queries of each kind (words of the store's own articles, whole and
//       their first letters, and the labels most articles hold), LIMIT entries a query (default 20), in both
//       tables; prints the median and p99 per kind for each engine, and how many answers differ (must be 0).
#include "bench/benchstore.h"
#include "store/core/database.h"
#include "store/core/fulltext.h"
#include "store/core/letterfold.h"
#include "store/core/searchbox.h"
#include "store/core/secretfile.h"
#include "store/core/storedtext.h"
#include "store/core/suggestions.h"
#include "store/core/tablenames.h"
#include "store/core/wordlistsearch.h"
#include "store/server/serversearch.h"
#include "store/server/serverstore.h"
#include "text/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Reads the text before the first tab of each line, shuffles it and keeps at most `want` words. A
// seed fixed by the caller gives the same words on a repeated run over the same file, so both
// engines can be compared on equal input. A file with fewer words than `want` yields all of them.
std::vector<std::string> headwordsOf(const std::string &tsv, size_t want, std::uint64_t seed) {
    std::ifstream in(tsv);
    std::vector<std::string> all;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // Lines without a tab or with nothing before it are dropped. No word in the result is
        // empty, and suggest() relies on that when it replaces a middle letter.
        if (tab != std::string::npos && tab > 0)
            all.push_back(line.substr(0, tab));
    }
    std::mt19937_64 random(seed);
    std::shuffle(all.begin(), all.end(), random);
    if (all.size() > want)
        all.resize(want);
    return all;
}

// Takes the samples by value because it sorts them; the caller's vector keeps its order.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is p times the size, rounded down and held below the size. With 10 samples, p =
    // 0.5 gives index 5, the sixth smallest, and p = 0.99 gives index 9, the largest. For p = 1
    // the cap keeps the index inside the vector.
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// One engine behind the search box's rule: find(key) is one seek, article(code) one fetch.
struct Engine {
    // The flag chooses between the two kinds of search: false seeks the key as given, true seeks
    // it among the folded spellings. An empty result means that no headword begins with the key.
    std::function<std::optional<store::HeadwordHit>(std::string_view, bool folded)> first;
    std::function<std::optional<std::string>(std::int64_t)> article;
};

// Runs the rule in store::findAsTyped with this engine's seek behind it, so both engines go
// through the same sequence of looks and their times can be compared.
std::optional<store::HeadwordHit> typedLookup(Engine &engine, const std::u16string &typed) {
    std::optional<store::HeadwordHit> hit;
    const auto key = [](std::u16string_view t) {
        return store::encodeStoredKey(t, store::kHeadwordFieldSize, true);
    };
    // Each callback stores its outcome in `hit` and reports whether it found something. A miss
    // overwrites `hit` with nullopt, so when every look misses the function returns nullopt and
    // not a stale entry.
    store::findAsTyped(
        typed, [&](std::u16string_view t) { return (hit = engine.first(key(t), false)).has_value(); }, false,
        [&](std::u16string_view f) { return (hit = engine.first(key(f), true)).has_value(); });
    return hit;
}

// The store file and a search over it. `db` is declared before `search`, so the search is
// destroyed first, while the database it was built on still exists.
struct FileEngine {
    store::Database db;
    std::optional<store::WordListSearch> search;
    FileEngine(const std::string &storePath, const std::string &keyFile) {
        std::string error;
        std::optional<std::string> password = store::readSecretLine(keyFile, &error);
        // An unreadable key file is raised as an EngineError, so callers handle it in the same
        // catch as a store that fails to open.
        if (!password)
            throw store::EngineError(1, error);
        db =
            store::openStore(storePath, *password, store::Database::Mode::ReadOnly, store::kStoreUserDefault);
        // `search` is optional because it can be built only after `db` has been opened in this
        // constructor body.
        search.emplace(db, store::DictTable::TajikRussian, store::WordListSearch::ListState::Check);
    }
    // The returned functions hold a pointer to this object. It must stay alive and at the same
    // address for as long as the Engine or a copy of it is used.
    Engine engine() {
        return {[this](std::string_view key, bool folded) -> std::optional<store::HeadwordHit> {
                    // One hit is asked for, so the front element is the whole answer and the time
                    // measured is that of a single seek.
                    auto hits = folded ? search->findFolded(key, store::Match::Prefix, 1)
                                       : search->find(key, store::Match::Prefix, 1);
                    if (hits.empty())
                        return std::nullopt;
                    return hits.front();
                },
                [this](std::int64_t code) { return search->article(code); }};
    }
};

// The counterpart of FileEngine on a server connection. As there, the connection is declared first
// so that it outlives the search built on it.
struct ServerEngine {
    store::server::PgConnection db;
    std::optional<store::server::ServerSearch> search;
    explicit ServerEngine(const std::string &conninfo) : db(store::server::openServerStore(conninfo)) {
        search.emplace(db, store::DictTable::TajikRussian);
    }
    // Same shape as FileEngine::engine(), which lets keystrokes() and loadClient() run identical
    // code for both stores. The functions point to this object, so it must outlive them.
    Engine engine() {
        return {[this](std::string_view key, bool folded) -> std::optional<store::HeadwordHit> {
                    auto hits = folded ? search->findFolded(key, store::Match::Prefix, 1)
                                       : search->find(key, store::Match::Prefix, 1);
                    if (hits.empty())
                        return std::nullopt;
                    return hits.front();
                },
                [this](std::int64_t code) { return search->article(code); }};
    }
};

// Times one lookup for each beginning of each word: a word of five letters adds five samples.
// Copying the Engine parameter copies its functions, which still refer to the caller's engine
// object.
void keystrokes(Engine engine, const std::vector<std::string> &words, const char *name) {
    std::vector<double> times;
    for (const std::string &word : words) {
        // Converted before cutting, because a Cyrillic letter takes two bytes in UTF-8 and a cut
        // by bytes could split it. In UTF-16 it is one unit, so each step adds one letter.
        const std::u16string whole = text::utf8ToUtf16(word);
        for (size_t n = 1; n <= whole.size(); ++n) {
            const auto start = Clock::now();
            typedLookup(engine, whole.substr(0, n));
            times.push_back(ms(Clock::now() - start));
        }
    }
    std::printf("%-10s keystrokes %zu  median %.3f ms  p99 %.3f ms\n", name, times.size(),
                percentile(times, 0.5), percentile(times, 0.99));
}

// One load client: lookups until the time is up; latencies and errors into a file for the parent.
void loadClient(const std::string &conninfo, const std::string &storePath, const std::string &keyFile,
                const std::vector<std::string> &words, double seconds, unsigned seed,
                const std::string &out) {
    std::vector<float> times;
    long errors = 0;
    std::mt19937 random(seed);
    try {
        // Declared outside the branches because `engine` points into whichever of them is filled.
        // They are filled in place with emplace, so the address the functions captured stays
        // valid.
        std::optional<FileEngine> file;
        std::optional<ServerEngine> server;
        Engine engine;
        if (conninfo == "file") {
            file.emplace(storePath, keyFile);
            engine = file->engine();
        } else {
            server.emplace(conninfo);
            engine = server->engine();
        }
        // The time limit starts after the store is open or the connection made, so setup does not
        // eat into the measured seconds.
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            const std::string &word = words[random() % words.size()];
            const auto start = Clock::now();
            // An engine error in one lookup counts as one error and the client goes on. The time
            // of a failed lookup is still recorded below.
            try {
                const std::optional<store::HeadwordHit> hit = typedLookup(engine, text::utf8ToUtf16(word));
                // The words come from the dictionary source, so a word that is not found, or a hit
                // without an article, counts as an error. The article is fetched only after a hit.
                if (!hit || !engine.article(hit->code))
                    ++errors;
            } catch (const store::EngineError &) {
                ++errors;
            }
            times.push_back(float(ms(Clock::now() - start)));
        }
    } catch (const store::EngineError &e) {
        std::fprintf(stderr, "client: %s\n", e.what());
        // Reached when the store could not be opened or connected to. The large number sets this
        // apart from failed lookups in the sum: 2000003 would mean two clients that did not start
        // and three failed lookups.
        errors += 1000000;
    }
    std::ofstream o(out, std::ios::binary);
    // The file holds the error count as a raw long, then the latencies as raw floats up to its
    // end. load() reads them in this order and with these types, so both sides must change
    // together. It is written after a failed start too, which is how the parent learns of it.
    o.write(reinterpret_cast<const char *>(&errors), sizeof errors);
    o.write(reinterpret_cast<const char *>(times.data()), std::streamsize(times.size() * sizeof(float)));
}

int load(const std::string &conninfo, const std::string &storePath, const std::string &keyFile,
         const std::string &tsv, int clients, double seconds) {
    // Read before forking, so each child inherits the same list and spends none of its time on the
    // source file.
    const std::vector<std::string> words = headwordsOf(tsv, 20000, 7);
    // A writable array, because mkdtemp replaces the trailing X characters in place with the name
    // it chose.
    char dir[] = "/tmp/sorbek-load-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    std::vector<pid_t> children;
    for (int c = 0; c < clients; ++c) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child opens its own store or connection inside this call, after the fork, so
            // none is shared between processes. Seeds start at 1 and differ per client, which
            // gives each its own order of words.
            loadClient(conninfo, storePath, keyFile, words, seconds, unsigned(c + 1),
                       std::string(dir) + "/" + std::to_string(c));
            // Ends the child here, so it does not continue the loop and fork children of its own.
            // _Exit also skips flushing output buffers copied from the parent. The result file is
            // already closed, since its stream ended with loadClient().
            std::_Exit(0);
        }
        children.push_back(pid);
    }
    // The result files are read after all the children have ended, when they are complete.
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    std::vector<double> all;
    long errors = 0;
    for (int c = 0; c < clients; ++c) {
        const std::string path = std::string(dir) + "/" + std::to_string(c);
        std::ifstream in(path, std::ios::binary);
        long e = 0;
        in.read(reinterpret_cast<char *>(&e), sizeof e);
        errors += e;
        float t;
        while (in.read(reinterpret_cast<char *>(&t), sizeof t))
            all.push_back(t);
        // Each file is removed once read, because rmdir succeeds only on an empty directory.
        std::remove(path.c_str());
    }
    ::rmdir(dir);
    // The rate divides by the seconds asked for, not by a measured span.
    std::printf("%-10s clients %d  seconds %.0f  lookups %zu  per-second %.0f  p50 %.3f ms  p99 %.3f ms  "
                "errors %ld\n",
                conninfo == "file" ? "file" : "server", clients, seconds, all.size(),
                double(all.size()) / seconds, percentile(all, 0.5), percentile(all, 0.99), errors);
    return errors == 0 ? 0 : 1;
}

int suggest(const std::string &conninfo, const std::string &storePath, const std::string &keyFile,
            const std::string &tsv, size_t count) {
    std::vector<std::u16string> typos;
    for (const std::string &word : headwordsOf(tsv, count, 3)) {
        std::u16string typo = text::utf8ToUtf16(word);
        // For a word of five letters this is index 2, the third letter. The reference writes
        // straight into `typo`.
        char16_t &middle = typo[typo.size() / 2];
        // A middle letter that is already ы becomes ъ instead, so the word is changed in either
        // case.
        middle = middle == u'ы' ? u'ъ' : u'ы';
        typos.push_back(std::move(typo));
    }
    // Both stores are opened before the loop, so the times hold the suggestions alone.
    FileEngine file(storePath, keyFile);
    ServerEngine server(conninfo);
    std::vector<double> fileTimes, serverTimes;
    size_t differ = 0, offered = 0;
    for (const std::u16string &typo : typos) {
        auto start = Clock::now();
        const std::vector<store::Suggestion> fromFile =
            store::suggestHeadwords(file.db, store::DictTable::TajikRussian, true, typo);
        fileTimes.push_back(ms(Clock::now() - start));
        start = Clock::now();
        const std::vector<store::Suggestion> fromServer = server.search->suggest(typo);
        serverTimes.push_back(ms(Clock::now() - start));
        // Counts the file store's answers; a difference on the server side shows up in `differ`.
        offered += fromFile.empty() ? 0 : 1;
        const auto same = [](const store::Suggestion &a, const store::Suggestion &b) {
            return a.bytes == b.bytes && a.code == b.code && a.edits == b.edits;
        };
        // Comparing with both end iterators makes answers of unequal length differ, and the order
        // of the suggestions counts too.
        if (!std::equal(fromFile.begin(), fromFile.end(), fromServer.begin(), fromServer.end(), same))
            ++differ;
    }
    std::printf("file       suggestions %zu  median %.3f ms  p99 %.3f ms\n", typos.size(),
                percentile(fileTimes, 0.5), percentile(fileTimes, 0.99));
    std::printf("server     suggestions %zu  median %.3f ms  p99 %.3f ms\n", typos.size(),
                percentile(serverTimes, 0.5), percentile(serverTimes, 0.99));
    std::printf("answers with suggestions %zu, answers that differ %zu\n", offered, differ);
    return differ == 0 ? 0 : 1;
}

// The same entries in the same order, and the same count where the file store counted them all.
bool sameHits(const store::fulltext::Result &file, const store::fulltext::Result &server) {
    const auto sameCode = [](const store::fulltext::Hit &a, const store::fulltext::Hit &b) {
        return a.code == b.code && a.lineIndex == b.lineIndex;
    };
    // The server's total is compared only when `moreMatches` is false. If the file store reports
    // more matches, equal hits are enough.
    return std::equal(file.hits.begin(), file.hits.end(), server.hits.begin(), server.hits.end(), sameCode) &&
           (file.moreMatches || file.matches == server.matches);
}

int fullText(const std::string &conninfo, const std::string &storePath, const std::string &keyFile,
             int rounds, size_t limit) {
    FileEngine file(storePath, keyFile);
    ServerEngine server(conninfo);
    size_t asked = 0, differ = 0;
    for (const store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik}) {
        store::fulltext::Search fileSearch(file.db, table);
        // A search is bound to one table, and the one inside ServerEngine is bound to
        // Tajik–Russian. Each table therefore gets its own search over the shared connection.
        store::server::ServerSearch serverSearch(server.db, table);
        fileSearch.find(u"прогрев", limit); // the first query reads the schema
        serverSearch.findInArticles(u"прогрев", limit);
        std::printf("%s, at most %zu entries a query\n", store::tableName(table), limit);
        // The queries are drawn once from the file store and put to both engines, so each pair of
        // answers belongs to the same text.
        for (const auto &[kind, queries] : bench::fullTextQueries(file.db, table, rounds)) {
            std::vector<double> fileTimes, serverTimes;
            for (const std::u16string &query : queries) {
                auto start = Clock::now();
                const store::fulltext::Result fromFile = fileSearch.find(query, limit);
                fileTimes.push_back(ms(Clock::now() - start));
                start = Clock::now();
                const store::fulltext::Result fromServer = serverSearch.findInArticles(query, limit);
                serverTimes.push_back(ms(Clock::now() - start));
                ++asked;
                // The answers are compared after both clocks have stopped, so the check adds
                // nothing to either time.
                differ += sameHits(fromFile, fromServer) ? 0 : 1;
            }
            std::printf("  %-30s n=%-4zu file median %7.2f ms  p99 %7.2f ms   server median %7.2f ms  p99 "
                        "%7.2f ms\n",
                        kind.c_str(), queries.size(), percentile(fileTimes, 0.5), percentile(fileTimes, 0.99),
                        percentile(serverTimes, 0.5), percentile(serverTimes, 0.99));
        }
    }
    std::printf("full-text queries %zu, answers that differ %zu\n", asked, differ);
    return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        // The count includes the program name and the mode, so 6 means that CONNINFO, STORE,
        // KEYFILE and TSV are all present.
        if (mode == "keystrokes" && argc >= 6) {
            const std::vector<std::string> words =
                headwordsOf(argv[5], argc > 6 ? size_t(std::atol(argv[6])) : 500, 1);
            // Started after the words are read, so the first figure covers opening the store and
            // one lookup, not the reading of the source.
            auto start = Clock::now();
            {
                // The inner block closes the file store before the clock is started again for the
                // server.
                FileEngine file(argv[3], argv[4]);
                Engine e = file.engine();
                typedLookup(e, text::utf8ToUtf16(words.front()));
                std::printf("file       open and first lookup %.2f ms\n", ms(Clock::now() - start));
                keystrokes(e, words, "file");
            }
            start = Clock::now();
            ServerEngine server(argv[2]);
            Engine e = server.engine();
            typedLookup(e, text::utf8ToUtf16(words.front()));
            std::printf("server     connect and first lookup %.2f ms\n", ms(Clock::now() - start));
            keystrokes(e, words, "server");
            return 0;
        }
        if (mode == "suggest" && argc >= 6)
            return suggest(argv[2], argv[3], argv[4], argv[5], argc > 6 ? size_t(std::atol(argv[6])) : 500);
        if (mode == "fulltext" && argc >= 5)
            return fullText(argv[2], argv[3], argv[4], argc > 5 ? std::atoi(argv[5]) : 200,
                            argc > 6 ? size_t(std::atol(argv[6])) : 20);
        if (mode == "load" && argc >= 8)
            return load(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]), std::atof(argv[7]));
    } catch (const store::EngineError &e) {
        // Errors from opening, connecting or searching that the modes let through end here with
        // status 1, the same status as differing answers or failed lookups.
        std::fprintf(stderr, "sorbek-bench-server: %s\n", e.what());
        return 1;
    }
    // An unknown mode, no mode or too few arguments fall through to here. Status 2 tells wrong
    // usage from a failed run.
    std::fputs("usage: sorbek-bench-server keystrokes CONNINFO STORE KEYFILE TSV [WORDS]\n"
               "       sorbek-bench-server load CONNINFO|file STORE KEYFILE TSV CLIENTS SECONDS\n"
               "       sorbek-bench-server suggest CONNINFO STORE KEYFILE TSV [WORDS]\n"
               "       sorbek-bench-server fulltext CONNINFO STORE KEYFILE [ROUNDS [LIMIT]]\n",
               stderr);
    return 2;
}
