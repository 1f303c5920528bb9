#include "store/core/fulltext.h"

#include "store/core/letterfold.h"
#include "store/core/storedtext.h"
#include "text/unicodecase.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstring>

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
    std::size_t at = 0;
    while (at < formed.size()) {
        if (formed[at] == u' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(formed.find(u' ', at), formed.size());
        std::u16string word(formed.substr(at, end - at));
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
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

struct Candidate {
    std::int64_t code;
    int line;            // 0 … kLineColumns: the first column holding all the words, else any
    std::int64_t tokens; // words in the whole article
};

} // namespace

namespace {
std::string columnList() {
    std::string columns;
    for (int i = 0; i < kLineColumns; ++i)
        columns += "line" + std::to_string(i + 1) + ", ";
    return columns + "rest";
}
} // namespace

std::string createIndexSql(DictTable table) {
    return std::string("CREATE VIRTUAL TABLE ") + indexTable(table) + " USING fts4(content=\"\", " +
           columnList() + ")";
}

std::string insertIndexSql(DictTable table) {
    std::string values = "?1";
    for (int c = 0; c < kColumns; ++c)
        values += ", ?" + std::to_string(c + 2);
    return std::string("INSERT INTO ") + indexTable(table) + " (docid, " + columnList() + ") VALUES (" +
           values + ")";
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
    const std::u16string formed = searchForm(text);
    std::u16string joined;
    joined.reserve(formed.size());
    for (const char16_t unit : formed) {
        if (unit == u' ' && (joined.empty() || joined.back() == u' '))
            continue;
        joined += unit;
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

std::vector<std::u16string> queryWords(std::u16string_view query) {
    return wordsOf(searchForm(query));
}

std::string matchExpression(const std::vector<std::u16string> &words) {
    // A word holds no quote, blank, star or other ASCII sign (they all part words), so quoting cannot be
    // broken out of, and a quoted OR, NEAR or NOT is a word to look for, not an operator.
    std::string expression;
    for (const std::u16string &word : words) {
        if (!expression.empty())
            expression += ' ';
        expression += '"' + text::utf16ToUtf8(word) + "*\"";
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
        Statement q = m_db->prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        q.bindText(1, indexTable(m_table));
        m_hasIndex = q.step() ? 1 : 0;
    }
    return m_hasIndex == 1;
}

Result Search::find(std::u16string_view query, std::size_t limit) {
    Result result;
    if (!hasIndex()) {
        result.noIndex = true;
        return result;
    }
    const std::vector<std::u16string> words = queryWords(query);
    if (words.empty())
        return result;

    // 'b': for each word, a bit per column holding it; 'l': each column's length in words.
    Statement q =
        m_db->prepare(std::string("SELECT docid, matchinfo(") + indexTable(m_table) + ", 'bl') FROM " +
                      indexTable(m_table) + " WHERE " + indexTable(m_table) + " MATCH ?1");
    q.bindText(1, matchExpression(words));
    std::vector<Candidate> candidates;
    while (q.step()) {
        const std::string_view info = q.bytes(1);
        const std::size_t expected = (words.size() + kColumns) * sizeof(std::uint32_t);
        if (info.size() < expected)
            continue;
        const auto *at = reinterpret_cast<const unsigned char *>(info.data());
        std::uint32_t all = (1u << kColumns) - 1, any = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::uint32_t columns = readUint32(at + w * 4);
            all &= columns;
            any |= columns;
        }
        const std::uint32_t bits = all != 0 ? all : any;
        int line = kLineColumns;
        for (int c = 0; c < kColumns; ++c)
            if (bits & (1u << c)) {
                line = c;
                break;
            }
        std::int64_t tokens = 0;
        for (int c = 0; c < kColumns; ++c)
            tokens += readUint32(at + (words.size() + std::size_t(c)) * 4);
        candidates.push_back({q.int64(0), line, tokens});
    }
    result.matches = std::int64_t(candidates.size());
    const auto better = [](const Candidate &a, const Candidate &b) {
        if (a.line != b.line)
            return a.line < b.line;
        if (a.tokens != b.tokens)
            return a.tokens < b.tokens;
        return a.code < b.code;
    };
    const std::size_t kept = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(kept), candidates.end(),
                      better);
    candidates.resize(kept);

    Statement row = m_db->prepare(sql("SELECT wrd, text FROM %TABLE% WHERE code = ?1", m_table));
    for (const Candidate &candidate : candidates) {
        row.bindInt(1, candidate.code);
        if (!row.step()) {
            row.reset();
            continue; // indexed, but the row is gone: an index out of step, which the check reports
        }
        Hit hit;
        hit.code = candidate.code;
        hit.headword = decodeStoredText(characterValue(row.bytes(0)));
        const std::u16string article = decodeStoredText(row.bytes(1));
        row.reset();
        const std::vector<std::u16string_view> lines = articleLines(article);
        hit.lineIndex = matchingLine(lines, words);
        if (hit.lineIndex >= 0) {
            // Shown without the indent or blanks around it (a tab sets off an example in many articles).
            hit.line = std::u16string(text::trimmed(lines[std::size_t(hit.lineIndex)]));
            hit.emphasis = matchedWords(hit.line, words);
        }
        result.hits.push_back(std::move(hit));
    }
    return result;
}

} // namespace store::fulltext
