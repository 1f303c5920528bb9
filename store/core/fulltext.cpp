#include "store/core/fulltext.h"

#include "store/core/articlemarkup.h"
#include "store/core/letterfold.h"
#include "store/core/storedtext.h"
#include "text/unicodecase.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace store::fulltext {

namespace {

bool isCombiningMark(char16_t unit) {
    return unit >= 0x0300 && unit <= 0x036F;
}

// The text folded as the headword search folds it, stress and other combining marks dropped (a dictionary
// marks stress inside words: "вода́"), every unit that is not part of a word a blank. Unit for unit in
// step with the text, but for the dropped marks.
std::u16string searchForm(std::u16string_view text) {
    std::u16string folded = foldLetters(text);
    std::u16string out;
    out.reserve(folded.size());
    for (const char16_t unit : folded) {
        if (isCombiningMark(unit))
            continue;
        out += isWordUnit(unit) ? unit : u' ';
    }
    return out;
}

// The words of a text in search form, each once, in order of first appearance.
std::vector<std::u16string> wordsOf(std::u16string_view formed) {
    std::vector<std::u16string> words;
    std::unordered_set<std::u16string_view> seen; // a pasted page holds many thousand words
    std::size_t at = 0;
    while (at < formed.size()) {
        if (formed[at] == u' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(formed.find(u' ', at), formed.size());
        const std::u16string_view word = formed.substr(at, end - at);
        if (seen.insert(word).second)
            words.emplace_back(word);
        at = end;
    }
    return words;
}

// Calls visit(begin, end, folded) for every word of the line: its span in the line's own units and its
// search form.
template <typename Visit> void forEachWord(std::u16string_view line, Visit visit) {
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && !isWordUnit(line[at]) && !isCombiningMark(line[at]))
            ++at;
        std::size_t end = at;
        while (end < line.size() && (isWordUnit(line[end]) || isCombiningMark(line[end])))
            ++end;
        if (end > at) {
            const std::u16string folded = searchForm(line.substr(at, end - at));
            if (!folded.empty())
                visit(at, end, folded);
        }
        at = end;
    }
}

bool beginsWithAny(std::u16string_view folded, const std::vector<std::u16string> &words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::u16string &word) { return folded.starts_with(word); });
}

std::uint32_t readUint32(const unsigned char *at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value); // matchinfo gives native-order unsigned 32-bit integers
    return value;
}

// indexColumns(decodeStoredText(stored)) in one pass over the bytes, with no UTF-16 copy and no string per
// line, for the articles whose every unit folds to one unit on its own: an import folds every article, and
// the long way was most of its work. nullopt for the others (a surrogate, U+0130, bytes that are not UTF-8
// by the store's rule), which go the long way.
std::optional<IndexColumns> indexColumnsDirect(std::string_view stored) {
    const std::array<char16_t, 0x10000> &folded = foldedUnits();
    const auto *p = reinterpret_cast<const unsigned char *>(stored.data());
    const std::size_t n = stored.size();
    IndexColumns columns;
    std::size_t line = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < n;) {
        char16_t unit = p[i];
        if (unit < 0x80) {
            ++i;
        } else if (unit >= 0xC2 && unit <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            unit = char16_t(((unit & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (unit >= 0xE0 && unit <= 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                   (p[i + 2] & 0xC0) == 0x80) {
            unit = char16_t(((unit & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            return std::nullopt;
        }
        if (unit == u'\r' || unit == u'\n') {
            if (unit == u'\r' && i < n && p[i] == '\n')
                ++i;
            ++line;
            inWord = false;
            continue;
        }
        const char16_t form = folded[unit];
        if (form == text::kNotOneUnit && unit != text::kNotOneUnit)
            return std::nullopt;
        if (isCombiningMark(form))
            continue;
        if (!isWordUnit(form)) {
            inWord = false;
            continue;
        }
        std::string &column = columns[std::min<std::size_t>(line, kLineColumns)];
        if (!inWord && !column.empty())
            column += ' ';
        inWord = true;
        appendStoredUnit(column, form); // never a surrogate here, so this is UTF-8
    }
    return columns;
}

} // namespace

namespace {
std::string columnList() {
    std::string columns;
    for (int i = 0; i < kLineColumns; ++i)
        columns += "line" + std::to_string(i + 1) + ", ";
    return columns + "rest";
}
} // namespace

std::string createIndexSql(DictTable table, std::string_view name) {
    return "CREATE VIRTUAL TABLE " + std::string(name.empty() ? indexTable(table) : name) +
           " USING fts4(content=\"\", " + columnList() + ")";
}

std::string insertIndexSql(std::string_view name) {
    std::string values = "?1";
    for (int c = 0; c < kColumns; ++c)
        values += ", ?" + std::to_string(c + 2);
    return "INSERT INTO " + std::string(name) + " (docid, " + columnList() + ") VALUES (" + values + ")";
}

std::int64_t wordCount(const IndexColumns &columns) {
    std::int64_t words = 0;
    for (const std::string &column : columns)
        if (!column.empty())
            words += std::int64_t(std::count(column.begin(), column.end(), ' ')) + 1;
    return words;
}

bool isWordUnit(char16_t unit) {
    if (unit < 0x80)
        return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
               (unit >= u'A' && unit <= u'Z');
    if (unit <= 0xBF || unit == 0xD7 || unit == 0xF7)
        return false; // C1 controls, no-break space, « » § ° and the other Latin-1 signs
    if (unit >= 0x2000 && unit <= 0x2BFF)
        return false; // general punctuation (dashes, quotes, …), currency, letterlike (№), arrows, symbols
    if (unit >= 0x3000 && unit <= 0x303F)
        return false;
    if ((unit >= 0xFE10 && unit <= 0xFE6F) || (unit >= 0xFF01 && unit <= 0xFF0F) ||
        (unit >= 0xFF1A && unit <= 0xFF20) || (unit >= 0xFF3B && unit <= 0xFF40) ||
        (unit >= 0xFF5B && unit <= 0xFF65))
        return false;
    return unit != 0xFEFF && unit < 0xFFF0;
}

std::vector<std::u16string_view> articleLines(std::u16string_view article) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < article.size(); ++i) {
        if (article[i] != u'\r' && article[i] != u'\n')
            continue;
        lines.push_back(article.substr(start, i - start));
        if (article[i] == u'\r' && i + 1 < article.size() && article[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(article.substr(start));
    return lines;
}

std::string foldedWords(std::u16string_view text) {
    // searchForm with the blanks between words made one, in one pass.
    const std::u16string folded = foldLetters(text);
    std::u16string joined;
    joined.reserve(folded.size());
    for (const char16_t unit : folded) {
        if (isCombiningMark(unit))
            continue;
        if (isWordUnit(unit))
            joined += unit;
        else if (!joined.empty() && joined.back() != u' ')
            joined += u' ';
    }
    if (!joined.empty() && joined.back() == u' ')
        joined.pop_back();
    return text::utf16ToUtf8(joined);
}

IndexColumns indexColumns(std::u16string_view article) {
    IndexColumns columns;
    const std::vector<std::u16string_view> lines = articleLines(article);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string words = foldedWords(lines[i]);
        if (words.empty())
            continue;
        std::string &column = columns[std::min<std::size_t>(i, kLineColumns)];
        if (!column.empty())
            column += ' ';
        column += words;
    }
    return columns;
}

IndexColumns indexColumnsOfStored(std::string_view stored) {
    // An article with markup is searched by its text, not its tags.
    if (markup::isMarked(stored))
        return indexColumnsOfStored(markup::plainText(stored));
    if (std::optional<IndexColumns> columns = indexColumnsDirect(stored))
        return std::move(*columns);
    return indexColumns(decodeStoredText(stored));
}

std::vector<std::u16string> queryWords(std::u16string_view query) {
    return wordsOf(searchForm(query));
}

bool searchableQuery(const std::vector<std::u16string> &words) {
    if (words.empty() || words.size() > kMostQueryWords)
        return false;
    return std::all_of(words.begin(), words.end(), [](const std::u16string &word) {
        return text::utf16ToUtf8(word).size() <= kLongestIndexedWord;
    });
}

std::string matchExpression(const std::vector<std::u16string> &words,
                            const std::vector<std::string> &frequent) {
    // A word holds no quote, blank, star or other ASCII sign (they all part words), so quoting cannot be
    // broken out of, and a quoted OR, NEAR or NOT is a word to look for, not an operator. OR binds closer
    // than the blank between words, so each word's alternatives stay together.
    std::string expression;
    for (const std::u16string &word : words) {
        if (!expression.empty())
            expression += ' ';
        const std::string prefix = text::utf16ToUtf8(word);
        expression += '"' + prefix + "*\"";
        for (auto it = std::lower_bound(frequent.begin(), frequent.end(), prefix);
             it != frequent.end() && it->starts_with(prefix); ++it)
            expression += " OR \"" + std::string(kFrequentMark) + *it + '"';
    }
    return expression;
}

std::vector<Span> matchedWords(std::u16string_view line, const std::vector<std::u16string> &words) {
    std::vector<Span> spans;
    forEachWord(line, [&](std::size_t begin, std::size_t end, const std::u16string &folded) {
        if (beginsWithAny(folded, words))
            spans.push_back({begin, end - begin});
    });
    return spans;
}

int matchingLine(const std::vector<std::u16string_view> &lines, const std::vector<std::u16string> &words) {
    int firstAny = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<bool> found(words.size(), false);
        forEachWord(lines[i], [&](std::size_t, std::size_t, const std::u16string &folded) {
            for (std::size_t w = 0; w < words.size(); ++w)
                if (folded.starts_with(words[w]))
                    found[w] = true;
        });
        const bool any = std::find(found.begin(), found.end(), true) != found.end();
        if (!words.empty() && std::find(found.begin(), found.end(), false) == found.end())
            return int(i);
        if (any && firstAny < 0)
            firstAny = int(i);
    }
    return firstAny;
}

Search::Search(Database &db, DictTable table) : m_db(&db), m_table(table) {}

bool Search::hasIndex() {
    if (m_hasIndex < 0) {
        Statement q =
            m_db->prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?1, ?2)");
        q.bindText(1, indexTable(m_table));
        q.bindText(2, frequentTable(m_table));
        m_hasIndex = q.step() && q.int64(0) == 2 ? 1 : 0;
    }
    return m_hasIndex == 1;
}

const std::vector<std::string> &Search::frequentWords() {
    if (!m_frequentRead) {
        Statement q =
            m_db->prepare(std::string("SELECT word FROM ") + frequentTable(m_table) + " ORDER BY word");
        while (q.step())
            m_frequent.emplace_back(q.bytes(0));
        m_frequentRead = true;
    }
    return m_frequent;
}

namespace {

// The line an entry ranks by, from the columns holding each word: the first holding all of them, else the
// first holding any (kLineColumns for the rest of the article).
int rankedLine(const std::vector<std::uint32_t> &columnsOfWord) {
    std::uint32_t all = (1u << kColumns) - 1, any = 0;
    for (const std::uint32_t columns : columnsOfWord) {
        all &= columns;
        any |= columns;
    }
    const std::uint32_t bits = all != 0 ? all : any;
    for (int c = 0; c < kColumns; ++c)
        if (bits & (1u << c))
            return c;
    return kLineColumns;
}

} // namespace

// An entry of the table, read by its code, as the list shows it.
std::optional<Hit> Search::readHit(std::int64_t code, const std::vector<std::u16string> &words,
                                   std::u16string *article) {
    if (!m_row.isValid())
        m_row = m_db->prepare(sql("SELECT wrd, text FROM %TABLE% WHERE code = ?1", m_table));
    m_row.bindInt(1, code);
    if (!m_row.step()) {
        m_row.reset();
        return std::nullopt; // indexed, but the row is gone: an index out of step, which the check reports
    }
    Hit hit;
    hit.code = code;
    hit.headword = decodeStoredText(characterValue(m_row.bytes(0)));
    hit.article = std::string(m_row.bytes(1));
    std::u16string text = decodeStoredText(markup::plainText(hit.article));
    m_row.reset();
    const std::vector<std::u16string_view> lines = articleLines(text);
    hit.lineIndex = matchingLine(lines, words);
    if (hit.lineIndex >= 0) {
        // Shown without the indent or blanks around it (a tab sets off an example in many articles).
        hit.line = std::u16string(text::trimmed(lines[std::size_t(hit.lineIndex)]));
        hit.emphasis = matchedWords(hit.line, words);
    }
    if (article)
        *article = std::move(text);
    return hit;
}

// When one word is found in few entries, those entries' articles are read and the other words looked for in
// them, as the index would find them: a word that begins thousands of others (a short prefix) or a frequent
// word is then never looked up in the index, whose list for it the engine would read whole or far along.
bool Search::findAmongFew(const std::vector<std::u16string> &words, std::size_t limit, Result &result) {
    std::size_t probe = 0;
    for (std::size_t w = 1; w < words.size(); ++w)
        if (words[w].size() > words[probe].size())
            probe = w;
    const std::string name = indexTable(m_table);
    Statement q =
        m_db->prepare("SELECT docid FROM " + name + " WHERE " + name + " MATCH ?1 ORDER BY docid LIMIT ?2");
    q.bindText(1, matchExpression({words[probe]}, frequentWords()));
    q.bindInt(2, std::int64_t(kFewEntries) + 1);
    std::vector<std::int64_t> docids;
    while (q.step())
        docids.push_back(q.int64(0));
    if (docids.size() > kFewEntries)
        return false;

    struct Found {
        int line;
        std::int64_t docid;
        Hit hit;
    };
    std::vector<Found> found;
    std::vector<std::uint32_t> columnsOfWord(words.size());
    std::u16string article;
    for (const std::int64_t docid : docids) {
        std::optional<Hit> hit = readHit(codeOfDocid(docid), words, &article);
        if (!hit)
            continue;
        std::fill(columnsOfWord.begin(), columnsOfWord.end(), 0u);
        const std::vector<std::u16string_view> lines = articleLines(article);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::uint32_t column = 1u << std::min<std::size_t>(i, kLineColumns);
            forEachWord(lines[i], [&](std::size_t, std::size_t, const std::u16string &folded) {
                for (std::size_t w = 0; w < words.size(); ++w)
                    if (folded.starts_with(words[w]))
                        columnsOfWord[w] |= column;
            });
        }
        if (std::find(columnsOfWord.begin(), columnsOfWord.end(), 0u) != columnsOfWord.end())
            continue;
        found.push_back({rankedLine(columnsOfWord), docid, std::move(*hit)});
    }
    result.matches = std::int64_t(found.size());
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.line != b.line ? a.line < b.line : a.docid < b.docid;
    });
    for (std::size_t i = 0; i < found.size() && i < limit; ++i)
        result.hits.push_back(std::move(found[i].hit));
    return true;
}

Result Search::find(std::u16string_view query, std::size_t limit) {
    Result result;
    if (!hasIndex()) {
        result.noIndex = true;
        return result;
    }
    const std::vector<std::u16string> words = queryWords(query);
    if (!searchableQuery(words) || limit == 0)
        return result;
    if (words.size() > 1 && findAmongFew(words, limit, result))
        return result;

    // Which word each phrase of the expression stands for: the word's prefix, then its frequent words.
    const std::vector<std::string> &frequent = frequentWords();
    std::vector<std::size_t> wordOfPhrase;
    for (std::size_t w = 0; w < words.size(); ++w) {
        wordOfPhrase.push_back(w);
        const std::string prefix = text::utf16ToUtf8(words[w]);
        for (auto it = std::lower_bound(frequent.begin(), frequent.end(), prefix);
             it != frequent.end() && it->starts_with(prefix); ++it)
            wordOfPhrase.push_back(w);
    }

    // 'b': for each phrase, a bit per column holding it. Rows come in row id order: within each line the
    // best come first.
    const std::string name = indexTable(m_table);
    Statement q = m_db->prepare("SELECT docid, matchinfo(" + name + ", 'b') FROM " + name + " WHERE " + name +
                                " MATCH ?1 ORDER BY docid");
    q.bindText(1, matchExpression(words, frequent));
    std::array<std::vector<std::int64_t>, kColumns> byLine; // row ids, the first `limit` of each line
    std::vector<std::uint32_t> columnsOfWord(words.size());
    while (q.step()) {
        const std::string_view info = q.bytes(1);
        if (info.size() < wordOfPhrase.size() * sizeof(std::uint32_t))
            continue;
        const auto *at = reinterpret_cast<const unsigned char *>(info.data());
        std::fill(columnsOfWord.begin(), columnsOfWord.end(), 0u);
        for (std::size_t p = 0; p < wordOfPhrase.size(); ++p)
            columnsOfWord[wordOfPhrase[p]] |= readUint32(at + p * 4);
        const int line = rankedLine(columnsOfWord);
        if (result.matches == kCountLimit) {
            result.moreMatches = true;
            // The first line's best are in hand, so no later row can take a place.
            if (byLine[0].size() >= limit)
                break;
        } else {
            ++result.matches;
        }
        if (byLine[std::size_t(line)].size() < limit)
            byLine[std::size_t(line)].push_back(q.int64(0));
    }

    for (const std::vector<std::int64_t> &docids : byLine)
        for (const std::int64_t docid : docids) {
            if (result.hits.size() >= limit)
                break;
            if (std::optional<Hit> hit = readHit(codeOfDocid(docid), words, nullptr))
                result.hits.push_back(std::move(*hit));
        }
    return result;
}

} // namespace store::fulltext
