// Pieces the in-process benchmarks share: opening a prepared benchmark store, and reading a spread of times.
#pragma once

#include "store/core/database.h"
#include "store/core/secretfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

} // namespace bench
