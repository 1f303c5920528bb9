// Search inside articles: the folded word text the article index holds, the query made from what a user
// types (every word a folded word prefix, all of them required), and the ranked search itself. Plain C++ on
// the engine wrapper, shared by the builder, the check, the window and the command-line lookup. User text
// only ever reaches the engine as a bound MATCH argument built of quoted folded words: it can carry no
// operator of the full-text syntax and no SQL.
#pragma once

#include "store/core/database.h"
#include "store/core/tablenames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::fulltext {

// The article index of a table: a contentless full-text table whose columns hold the first lines of the
// article, one each, and in the last column the lines after them, so a search can tell on which line an
// entry matched without reading the article. A row's id is indexDocid(code, words): the engine hands rows
// out in id order, so the matches of a query arrive shortest article first and the search can stop once it
// holds enough of the best.
constexpr const char *indexTable(DictTable table) {
    return table == DictTable::TajikRussian ? "acr_wt_ru_fts" : "acr_wt_tj_fts";
}
inline constexpr int kLineColumns = 3;
inline constexpr int kColumns = kLineColumns + 1;
using IndexColumns = std::array<std::string, kColumns>;

// The words found in a great many articles (the part-of-speech labels, say). A word prefix that takes in
// one of them would make the engine read that word's whole list of entries before giving the first match,
// so the index holds each of them behind kFrequentMark, where no prefix of a typed word reaches, and a query
// names them one by one as whole words, which the engine reads only as far as it needs. The table lists them,
// one folded word per row; it is written with the index, and a store without it has no usable index.
constexpr const char *frequentTable(DictTable table) {
    return table == DictTable::TajikRussian ? "acr_wt_ru_fts_frequent" : "acr_wt_tj_fts_frequent";
}
// U+00B7, never part of a folded word (it parts words), yet a word unit to the engine's tokenizer.
inline constexpr std::string_view kFrequentMark = "\xC2\xB7";

// Row ids: the article's length in words above, its code below.
inline constexpr int kCodeBits = 32;
inline constexpr std::int64_t kMaxIndexedCode = (std::int64_t(1) << kCodeBits) - 1;
constexpr std::int64_t indexDocid(std::int64_t code, std::int64_t words) {
    return (words << kCodeBits) | code;
}
constexpr std::int64_t codeOfDocid(std::int64_t docid) {
    return docid & kMaxIndexedCode;
}
constexpr std::int64_t wordsOfDocid(std::int64_t docid) {
    return docid >> kCodeBits;
}

// The statement that creates a table's index (empty), under another name when one is given.
std::string createIndexSql(DictTable table, std::string_view name = {});
// The statement that adds a row to an index: ?1 the row id, then one value for each column.
std::string insertIndexSql(std::string_view name);

// The number of words in index columns, as the engine counts them.
std::int64_t wordCount(const IndexColumns &columns);

// The article's lines as the card shows them: CR, LF and CR LF each end a line.
std::vector<std::u16string_view> articleLines(std::u16string_view article);

// Whether a UTF-16 unit belongs to a word: ASCII letters and digits, and everything beyond ASCII except
// the blanks, punctuation and symbols of Latin-1 and of the general punctuation and symbol blocks.
bool isWordUnit(char16_t unit);

// The folded words of a text as UTF-8, separated by single blanks: what the index holds for it.
std::string foldedWords(std::u16string_view text);

// The index columns of an article (stored bytes read by the store's rule).
IndexColumns indexColumns(std::u16string_view article);
// The same from the stored bytes: indexColumns(decodeStoredText(stored)).
IndexColumns indexColumnsOfStored(std::string_view stored);

// The distinct folded words of a query, in the order typed; empty when it holds no word.
std::vector<std::u16string> queryWords(std::u16string_view query);

// The longest word, in UTF-8 bytes, that the article index holds on either engine: the server's index type
// holds none longer, so a query for one finds nothing on both.
inline constexpr std::size_t kLongestIndexedWord = 2045;
// The most words a query may hold to find anything: an article holding every one of more is not to be
// expected, and the search's cost grows with the words (the server's query type cannot hold many more).
inline constexpr std::size_t kMostQueryWords = 100;
// Whether a query of these words (queryWords) can find anything: at least one, at most kMostQueryWords,
// none longer than kLongestIndexedWord. Both engines answer "nothing found" to any other.
bool searchableQuery(const std::vector<std::u16string> &words);

// The MATCH argument for the words: each one quoted and marked as a prefix, all required; a word also
// matches, as alternatives, the frequent words (sorted, as the frequent table lists them) it is a prefix of.
std::string matchExpression(const std::vector<std::u16string> &words,
                            const std::vector<std::string> &frequent = {});

// A run of a line to emphasise, in UTF-16 units.
struct Span {
    std::size_t begin = 0;
    std::size_t length = 0;
    bool operator==(const Span &) const = default;
};

// The words of the line whose folded form begins with one of the folded query words.
std::vector<Span> matchedWords(std::u16string_view line, const std::vector<std::u16string> &words);

// Which line of the article to show for the words: the first that holds all of them, else the first that
// holds any; -1 when none does.
int matchingLine(const std::vector<std::u16string_view> &lines, const std::vector<std::u16string> &words);

struct Hit {
    std::int64_t code = 0;
    std::u16string headword; // as the reader sees it
    std::u16string line;     // the article line that matched, without blanks around it
    int lineIndex = -1;      // its index among the article's lines
    std::vector<Span> emphasis;
    // The article's stored bytes, read with the headword: an answer never joins one dictionary's headword
    // to another's article (an import may replace the table between two statements).
    std::string article;
};

// Entries counted at most: past this many the count stops, and the search with it once it holds the best.
inline constexpr std::int64_t kCountLimit = 1000;

struct Result {
    bool noIndex = false;     // the store was made before articles were indexed: nothing was searched
    std::vector<Hit> hits;    // best first, at most the limit asked for
    std::int64_t matches = 0; // entries that hold all the words (at most kCountLimit when moreMatches)
    bool moreMatches = false; // more than `matches` entries hold them; how many more was not counted
};

// The ranked search in one table. The database must outlive this object. Throws EngineError.
class Search {
public:
    Search(Database &db, DictTable table);

    // Whether the store holds the table's article index (the index and its list of frequent words).
    bool hasIndex();

    // Entries whose article holds every word of the query as the beginning of a word, folded. Ranked: the
    // entry whose first matching line comes earlier first (lines after the first kLineColumns count as one),
    // then the shorter article (in words), then the lower code. A query without a word finds nothing.
    // Entries are counted up to kCountLimit.
    Result find(std::u16string_view query, std::size_t limit);

private:
    // At most this many entries are read to look for the other words in their articles.
    static constexpr std::size_t kFewEntries = 100;

    const std::vector<std::string> &frequentWords();
    std::optional<Hit> readHit(std::int64_t code, const std::vector<std::u16string> &words,
                               std::u16string *article);
    bool findAmongFew(const std::vector<std::u16string> &words, std::size_t limit, Result &result);

    Database *m_db;
    DictTable m_table;
    int m_hasIndex = -1;
    bool m_frequentRead = false;
    std::vector<std::string> m_frequent; // sorted
    Statement m_row;                     // an entry by its code
};

} // namespace store::fulltext
