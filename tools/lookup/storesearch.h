// Read-only searches in a store for the lean command-line lookup, straight on the engine's C interface (no
// Qt, so the process starts in a few milliseconds): which headwords match a key, in word-list order, and the
// article of a row. Uses a table's sorted word list while it is current, else the table itself (same
// answers, slower); never writes to the file.
#pragma once

#include "store/core/tablenames.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace lookup {

// A failure with a connect code (store/storecodes.h) or the engine's own code, and the engine's text.
class SearchError : public std::runtime_error {
public:
    SearchError(int code, const std::string &text) : std::runtime_error(text), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// A matching headword: its bytes as the reader sees them (trailing blanks dropped, cut at a zero byte) and
// the code of its row.
struct HeadwordHit {
    std::string bytes;
    std::int64_t code = 0;
};

enum class Match {
    Prefix, // headwords that begin with the key
    Exact,  // headwords equal to the key
};

class StoreSearch {
public:
    // Throws SearchError kStoreNotFound unless the path names a regular file.
    static void requireFile(const std::string &storePath);

    // Opens the store file read-only and unlocks it. Throws SearchError: kStoreNotFound (no such file, or it
    // cannot be opened), kBadLogin (the password does not unlock it), kStoreBusy (locked by another process),
    // or the engine's own code and text.
    static StoreSearch open(const std::string &storePath, std::string_view password);

    // As the program connects: the user must exist (else kBadLogin) and not be blocked (else kUserBlocked).
    void requireUser(const char *userName);

    // False when the table's word list is out of date or missing; searches then read the table itself.
    bool usesWordList(store::DictTable table);

    // Headwords that match the key bytes, in word-list order (bytes, then code), at most `limit` of them.
    // Null headwords match nothing.
    std::vector<HeadwordHit> find(store::DictTable table, std::string_view key, Match match,
                                  std::int64_t limit);

    // The stored bytes of the article of the row with this code; nullopt for a null or empty article and for
    // a code that no row has.
    std::optional<std::string> article(store::DictTable table, std::int64_t code);

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };
    explicit StoreSearch(std::unique_ptr<sqlite3, Closer> db) : m_db(std::move(db)) {}

    std::unique_ptr<sqlite3, Closer> m_db;
    std::array<std::optional<bool>, 2> m_listCurrent;
};

} // namespace lookup
