// Pieces the in-process benchmarks share: opening a prepared benchmark store, and reading a spread of times.
#pragma once

#include "store/core/database.h"
#include "store/core/fulltext.h"
#include "store/core/secretfile.h"
#include "store/core/storedtext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The store bench/common.sh prepares in DIR (DBase/sorbek.ADD with its key beside it), read-only; a key that
// cannot be read ends the benchmark with its reason.
inline store::Database openBenchStore(const std::string &dir) {
    std::string error;
    std::optional<std::string> password = store::readSecretLine(dir + "/sorbek.key", &error);
    if (!password) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    return store::openStore(dir + "/DBase/sorbek.ADD", *password, store::Database::Mode::ReadOnly);
}

// The value at fraction P (0..1) of the sorted samples, the nearest rank.
inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// Words of at least `minLetters` letters from every 997th article of the table, two of each, deterministic.
inline std::vector<std::u16string> sampleWords(store::Database &db, store::DictTable table, int count,
                                               size_t minLetters) {
    std::vector<std::u16string> words;
    store::Statement q = db.prepare(store::sql("SELECT text FROM %TABLE% WHERE code % 997 = 1", table));
    while (q.step() && int(words.size()) < count) {
        const std::u16string article = store::decodeStoredText(q.bytes(0));
        const std::vector<std::u16string> all = store::fulltext::queryWords(article);
        // Two words of the same article: the last, and the middle one (not always the part-of-speech label).
        const std::u16string &last = all.back();
        const std::u16string &middle = all[all.size() / 2];
        if (&last != &middle && last.size() >= minLetters && middle.size() >= minLetters &&
            middle[0] > u'9') {
            words.push_back(last);
            words.push_back(middle);
        }
    }
    return words;
}

// Searches inside articles by kind, `rounds` of each but the last kind: two words of the store's own
// articles, whole and their first letters, and the labels every article begins with (the worst case: most
// entries match).
inline std::map<std::string, std::vector<std::u16string>>
fullTextQueries(store::Database &db, store::DictTable table, int rounds) {
    const std::vector<std::u16string> words = sampleWords(db, table, 2 * rounds, 5);
    std::map<std::string, std::vector<std::u16string>> kinds;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        kinds["two whole words"].push_back(words[i] + u" " + words[i + 1]);
        kinds["two 4-letter prefixes"].push_back(words[i].substr(0, 4) + u" " + words[i + 1].substr(0, 4));
        kinds["whole word + 3-letter prefix"].push_back(words[i] + u" " + words[i + 1].substr(0, 3));
    }
    if (table == store::DictTable::TajikRussian)
        kinds["frequent: сущ гл"] = {u"сущ гл"};
    else
        kinds["frequent: исм феъл"] = {u"исм феъл"};
    return kinds;
}

} // namespace bench
