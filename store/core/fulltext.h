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
#include <string>
#include <string_view>
#include <vector>

namespace store::fulltext {

// The article index of a table: a contentless full-text table whose row id is the entry's code. Its first
// columns hold the first lines of the article, one each, the last column the lines after them, so a search
// can tell on which line an entry matched without reading the article.
constexpr const char *indexTable(DictTable table) {
    return table == DictTable::TajikRussian ? "acr_wt_ru_fts" : "acr_wt_tj_fts";
}
inline constexpr int kLineColumns = 3;
inline constexpr int kColumns = kLineColumns + 1;
using IndexColumns = std::array<std::string, kColumns>;

// The statement that creates a table's index (empty), and the one that adds a row to it: ?1 the entry's
// code, then one value for each column.
std::string createIndexSql(DictTable table);
std::string insertIndexSql(DictTable table);

// The article's lines as the card shows them: CR, LF and CR LF each end a line.
std::vector<std::u16string_view> articleLines(std::u16string_view article);

// Whether a UTF-16 unit belongs to a word: ASCII letters and digits, and everything beyond ASCII except
// the blanks, punctuation and symbols of Latin-1 and of the general punctuation and symbol blocks.
bool isWordUnit(char16_t unit);

// The folded words of a text as UTF-8, separated by single blanks: what the index holds for it.
std::string foldedWords(std::u16string_view text);

// The index columns of an article (stored bytes read by the store's rule).
IndexColumns indexColumns(std::u16string_view article);

// The distinct folded words of a query, in the order typed; empty when it holds no word.
std::vector<std::u16string> queryWords(std::u16string_view query);

// The MATCH argument for the words: each one quoted and marked as a prefix, all required.
std::string matchExpression(const std::vector<std::u16string> &words);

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
};

struct Result {
    bool noIndex = false;     // the store was made before articles were indexed: nothing was searched
    std::vector<Hit> hits;    // best first, at most the limit asked for
    std::int64_t matches = 0; // entries that hold all the words
};

// The ranked search in one table. The database must outlive this object. Throws EngineError.
class Search {
public:
    Search(Database &db, DictTable table);

    // Whether the store holds the table's article index.
    bool hasIndex();

    // Entries whose article holds every word of the query as the beginning of a word, folded. Ranked: the
    // entry whose first matching line comes earlier first (lines after the first kLineColumns count as one),
    // then the shorter article (in words), then the lower code. A query without a word finds nothing.
    Result find(std::u16string_view query, std::size_t limit);

private:
    Database *m_db;
    DictTable m_table;
    int m_hasIndex = -1;
};

} // namespace store::fulltext
