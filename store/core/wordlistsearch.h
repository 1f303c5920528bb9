// The searches in one dictionary table that the search box, the translate command and the command-line
// lookup make: headwords by prefix or whole, in word-list order, the list position of a code, and the
// article of a code. They read the table's sorted word list (one index seek), or, where the list is out of
// date and the caller may not rebuild it, the table itself (the same answers, slower). Never writes.
#pragma once

#include "store/core/database.h"
#include "store/core/tablenames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A matching headword: its bytes as the reader sees them (trailing blanks dropped, cut at a zero byte), the
// code of its row, and its position in the word list (-1 when the table itself was read).
struct HeadwordHit {
    std::string bytes;
    std::int64_t code = 0;
    std::int64_t position = -1;
    bool isNull = false; // a null headword (its bytes are empty)
};

enum class Match {
    Prefix, // headwords that begin with the key
    Exact,  // headwords equal to the key
};

class WordListSearch {
public:
    enum class ListState {
        Current, // the caller has made the list current (rebuilt in the store, or privately for this run)
        Check,   // the list is used while the store marks it current
    };

    // The database must outlive this object.
    WordListSearch(Database &db, DictTable table, ListState state);

    // False when the table's word list is out of date or missing; searches then read the table itself.
    bool usesWordList();

    // Headwords that match the key bytes, in word-list order (bytes, then code), at most `limit` of them.
    // Null headwords match nothing.
    std::vector<HeadwordHit> find(std::string_view key, Match match, std::int64_t limit);

    // False when the word list is current but has no folded keys (a store written before them): there is
    // then no search by folded letters. A list out of date is passed over for the table, folded here.
    bool foldsLetters();

    // Headwords whose folded form (letterfold.h, as UTF-8) matches the folded key bytes, smallest folded
    // form first, equal ones in word-list order; at most `limit`. Nothing when foldsLetters() is false.
    std::vector<HeadwordHit> findFolded(std::string_view foldedKey, Match match, std::int64_t limit);

    // The first position in the word list whose row has this code.
    std::optional<std::int64_t> positionOfCode(std::int64_t code);

    // The stored bytes of the article of the row with this code; nullopt for a null or empty article and for
    // a code that no row has.
    std::optional<std::string> article(std::int64_t code);

private:
    Statement &prepared(Statement &statement, const char *pattern);

    Database *m_db;
    DictTable m_table;
    std::optional<bool> m_listCurrent;
    std::optional<bool> m_listFolds;
    Statement m_prefixQuery;
    Statement m_exactQuery;
    Statement m_codeQuery;
    Statement m_foldedPrefixQuery;
    Statement m_foldedExactQuery;
};

} // namespace store
