// The searches of the store on a server, with the answers of the file store's (wordlistsearch.h,
// fulltext.h): headwords by prefix or whole in word-list order, by folded letters, rows by rank for the
// window's word list, the article of a code, and the ranked search inside articles. Each search is one
// statement, so an import that replaces a table in the meantime gives it the old dictionary or the new one,
// never parts of both. Throws EngineError (kStoreBusy when the server has gone away).
#pragma once

#include "store/core/dictionarystore.h"
#include "store/core/fulltext.h"
#include "store/core/suggestions.h"
#include "store/core/wordlistsearch.h"
#include "store/server/pgconnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::server {

// The ranked search inside a direction's articles: $1 the tsquery of every word, $2 of any, $3 the most
// entries; code, headword, article and the count of matches, best first. `table` is the direction's table
// name (the server's function gives a format() placeholder).
std::string articleSearchSql(std::string_view table);

// Found entries with their articles come as store::HeadwordEntry, read in the same statement.
using store::HeadwordEntry;

class ServerSearch {
public:
    // The connection must outlive this object.
    ServerSearch(PgConnection &db, DictTable table);

    std::vector<HeadwordHit> find(std::string_view key, Match match, std::int64_t limit);
    std::vector<HeadwordEntry> findWithArticles(std::string_view key, Match match, std::int64_t limit);
    std::vector<HeadwordHit> findFolded(std::string_view foldedKey, Match match, std::int64_t limit);
    std::vector<HeadwordEntry> findFoldedWithArticles(std::string_view foldedKey, Match match,
                                                      std::int64_t limit);

    // Rows of the word list from a rank on, at most `count` of them (the window reads the list in blocks).
    std::vector<HeadwordHit> rowsAt(std::int64_t position, std::int64_t count);
    std::int64_t rowCount();
    std::optional<std::int64_t> positionOfCode(std::int64_t code);
    std::optional<std::string> article(std::int64_t code);

    // The file store's ranked search inside articles (fulltext::Search::find), with the same answers.
    fulltext::Result findInArticles(std::u16string_view query, std::size_t limit);

    // The file store's suggestions of near spellings (suggestions.h), with the same answers. None when the
    // dictionary on the server has no index of them (imported by an earlier version): hasNearIndex tells.
    std::vector<Suggestion> suggest(std::u16string_view typed, std::size_t limit = kMaxSuggestions);
    bool hasNearIndex();

private:
    std::vector<HeadwordEntry> search(const char *column, std::string_view key, Match match,
                                      std::int64_t limit, bool articles);

    PgConnection *m_db;
    DictTable m_table;
};

// The smallest byte string above every string that begins with the key, or nullopt when there is none (an
// empty key, or one of 0xff bytes only): the upper end of a prefix search's range.
std::optional<std::string> prefixEnd(std::string_view key);

} // namespace store::server
