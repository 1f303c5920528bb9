#include "store/server/serversearch.h"

#include "store/core/articlemarkup.h"
#include "store/core/storedtext.h"
#include "text/unicodecase.h"
#include "text/utf8.h"

namespace store::server {

namespace {

std::string withTableName(std::string_view pattern, std::string_view name) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 3) == "%T%") {
            out += name;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string withTable(std::string_view pattern, DictTable table) {
    return withTableName(pattern, tableName(table));
}

// A tsquery of the words, each a quoted prefix, joined by the operator.
std::string tsQuery(const std::vector<std::u16string> &words, const char *joiner) {
    std::string query;
    for (const std::u16string &word : words) {
        if (!query.empty())
            query += joiner;
        query += '\'';
        for (const char c : text::utf16ToUtf8(word)) {
            if (c == '\'' || c == '\\')
                query += c == '\'' ? '\'' : '\\';
            query += c;
        }
        query += "':*";
    }
    return query;
}

std::optional<std::string> optionalArticle(const PgResult &result, int row, int column) {
    if (result.isNull(row, column) || result.bytes(row, column).empty())
        return std::nullopt;
    return std::string(result.bytes(row, column));
}

// A bigint[] parameter in the array's text form.
std::string integerArray(const std::vector<std::int64_t> &values) {
    std::string out = "{";
    for (const std::int64_t v : values) {
        if (out.size() > 1)
            out += ',';
        out += std::to_string(v);
    }
    return out + '}';
}

// The index of near spellings and the word list on the server: the keys in one statement, the rows a batch
// at a time, since every statement costs a round trip.
class ServerNearReader : public NearIndexReader {
public:
    ServerNearReader(PgConnection &db, DictTable table) : m_db(db), m_table(table) {}

    void readPostings(const std::vector<std::int64_t> &keys,
                      const std::function<void(std::int64_t, std::string_view)> &take) override {
        const std::string array = integerArray(keys);
        const PgResult rows = m_db.exec(withTable("SELECT key, postings FROM %T%_near "
                                                  "WHERE key = ANY($1::bigint[])",
                                                  m_table),
                                        {PgParam(array.c_str())});
        for (int r = 0; r < rows.rows(); ++r)
            take(rows.int64(r, 0), rows.bytes(r, 1));
    }
    void readRows(const std::vector<std::int64_t> &positions,
                  const std::function<void(std::int64_t, std::string_view, std::int64_t, std::string_view)>
                      &take) override {
        const std::string array = integerArray(positions);
        const PgResult rows = m_db.exec(withTable("SELECT pos, wrd, code, fold FROM %T%_list "
                                                  "WHERE pos = ANY($1::bigint[]) "
                                                  "AND wrd IS NOT NULL AND fold IS NOT NULL",
                                                  m_table),
                                        {PgParam(array.c_str())});
        // In the order asked for, whatever order the server gave them in.
        for (const std::int64_t position : positions)
            for (int r = 0; r < rows.rows(); ++r)
                if (rows.int64(r, 0) == position)
                    take(position, rows.bytes(r, 1), rows.int64(r, 2), rows.bytes(r, 3));
    }
    std::size_t rowBatch() const override { return 16; }

private:
    PgConnection &m_db;
    DictTable m_table;
};

} // namespace

std::string articleSearchSql(std::string_view table) {
    // The rank of the file store's search: the first line (column) holding all the words, else the first
    // holding any, then the shorter article in words, then the lower code; headword and article in the same
    // statement. The matches are ranked and counted in the article index alone and only the best joined with
    // their entries: words most articles hold (the part-of-speech labels) match most of the table.
    // No quote in it: the server's function puts it in a string.
    return withTableName("SELECT best.code, t.wrd, t.text, best.matches FROM ("
                         "SELECT f.code, f.tokens, count(*) OVER () AS matches, "
                         "CASE WHEN f.c0 @@ $1::tsquery THEN 0 WHEN f.c1 @@ $1::tsquery THEN 1 "
                         "WHEN f.c2 @@ $1::tsquery THEN 2 WHEN f.c3 @@ $1::tsquery THEN 3 "
                         "WHEN f.c0 @@ $2::tsquery THEN 0 WHEN f.c1 @@ $2::tsquery THEN 1 "
                         "WHEN f.c2 @@ $2::tsquery THEN 2 ELSE 3 END AS line "
                         "FROM %T%_fts f WHERE (f.c0 || f.c1 || f.c2 || f.c3) @@ $1::tsquery "
                         "ORDER BY line, f.tokens, f.code LIMIT $3) best "
                         "JOIN %T% t ON t.code = best.code ORDER BY best.line, best.tokens, best.code",
                         table);
}

std::optional<std::string> prefixEnd(std::string_view key) {
    std::string end(key);
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xff)
        end.pop_back();
    if (end.empty())
        return std::nullopt;
    end.back() = char(static_cast<unsigned char>(end.back()) + 1);
    return end;
}

ServerSearch::ServerSearch(PgConnection &db, DictTable table) : m_db(&db), m_table(table) {}

std::vector<HeadwordEntry> ServerSearch::search(const char *column, std::string_view key, Match match,
                                                std::int64_t limit, bool articles) {
    std::vector<HeadwordEntry> entries;
    if (limit <= 0)
        return entries;
    const std::string col = std::string("l.") + column;
    std::string sql = articles ? "SELECT l.wrd, l.code, l.pos, t.text FROM %T%_list l "
                                 "LEFT JOIN %T% t ON t.code = l.code WHERE "
                               : "SELECT l.wrd, l.code, l.pos FROM %T%_list l WHERE ";
    // Rows that begin with the key stand together between it and the key's prefix end; the index on the
    // column (whose entries end in pos) gives them in list order.
    const std::optional<std::string> end = match == Match::Prefix ? prefixEnd(key) : std::nullopt;
    std::vector<PgParam> params{PgParam(key), PgParam(limit)};
    if (match == Match::Exact) {
        sql += col + " = $1";
    } else {
        sql += col + " >= $1";
        if (end) {
            sql += " AND " + col + " < $3";
            params.emplace_back(std::string_view(*end));
        }
    }
    sql += " ORDER BY " + col + ", l.pos LIMIT $2";
    const PgResult result = m_db->exec(withTable(sql, m_table), params);
    for (int row = 0; row < result.rows(); ++row) {
        HeadwordEntry entry;
        entry.hit = {std::string(result.bytes(row, 0)), result.int64(row, 1), result.int64(row, 2)};
        if (articles)
            entry.article = optionalArticle(result, row, 3);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {
std::vector<HeadwordHit> hitsOf(std::vector<HeadwordEntry> entries) {
    std::vector<HeadwordHit> hits;
    hits.reserve(entries.size());
    for (HeadwordEntry &e : entries)
        hits.push_back(std::move(e.hit));
    return hits;
}
} // namespace

std::vector<HeadwordHit> ServerSearch::find(std::string_view key, Match match, std::int64_t limit) {
    return hitsOf(search("wrd", key, match, limit, false));
}
std::vector<HeadwordEntry> ServerSearch::findWithArticles(std::string_view key, Match match,
                                                          std::int64_t limit) {
    return search("wrd", key, match, limit, true);
}
std::vector<HeadwordHit> ServerSearch::findFolded(std::string_view foldedKey, Match match,
                                                  std::int64_t limit) {
    return hitsOf(search("fold", foldedKey, match, limit, false));
}
std::vector<HeadwordEntry> ServerSearch::findFoldedWithArticles(std::string_view foldedKey, Match match,
                                                                std::int64_t limit) {
    return search("fold", foldedKey, match, limit, true);
}

std::vector<HeadwordHit> ServerSearch::rowsAt(std::int64_t position, std::int64_t count) {
    const PgResult result = m_db->exec(
        withTable("SELECT wrd, code, pos FROM %T%_list WHERE pos >= $1 ORDER BY pos LIMIT $2", m_table),
        {position, count});
    std::vector<HeadwordHit> hits;
    for (int row = 0; row < result.rows(); ++row)
        hits.push_back({std::string(result.bytes(row, 0)), result.int64(row, 1), result.int64(row, 2)});
    return hits;
}

std::int64_t ServerSearch::rowCount() {
    const PgResult result = m_db->exec("SELECT rows FROM sorbek_lists WHERE name = $1", {tableName(m_table)});
    return result.rows() > 0 ? result.int64(0, 0) : 0;
}

std::optional<std::int64_t> ServerSearch::positionOfCode(std::int64_t code) {
    const PgResult result = m_db->exec(
        withTable("SELECT pos FROM %T%_list WHERE code = $1 ORDER BY pos LIMIT 1", m_table), {code});
    if (result.rows() == 0)
        return std::nullopt;
    return result.int64(0, 0);
}

std::optional<std::string> ServerSearch::article(std::int64_t code) {
    const PgResult result = m_db->exec(withTable("SELECT text FROM %T% WHERE code = $1", m_table), {code});
    if (result.rows() == 0)
        return std::nullopt;
    return optionalArticle(result, 0, 0);
}

fulltext::Result ServerSearch::findInArticles(std::u16string_view query, std::size_t limit) {
    fulltext::Result result;
    const std::vector<std::u16string> words = fulltext::queryWords(query);
    if (!fulltext::searchableQuery(words) || limit == 0)
        return result;
    const std::string all = tsQuery(words, " & ");
    const std::string any = tsQuery(words, " | ");
    const std::vector<PgParam> params{all.c_str(), any.c_str(), std::int64_t(limit)};
    PgResult rows;
    try {
        // Readers may not read the article index itself (serverstore.cpp): the function searches it for a
        // login that is not blocked.
        rows = m_db->exec("SELECT code, wrd, text, matches FROM sorbek_find_in_articles($1, $2::tsquery, "
                          "$3::tsquery, $4)",
                          {tableName(m_table), all.c_str(), any.c_str(), std::int64_t(limit)});
    } catch (const PgError &e) {
        // A dictionary imported by an older version has no such function, and lets readers read the index.
        if (e.sqlState() != kUndefinedFunction)
            throw;
        rows = m_db->exec(articleSearchSql(tableName(m_table)), params);
    }
    for (int row = 0; row < rows.rows(); ++row) {
        result.matches = rows.int64(row, 3);
        fulltext::Hit hit;
        hit.code = rows.int64(row, 0);
        hit.headword = decodeStoredText(characterValue(rows.bytes(row, 1)));
        hit.article = rows.isNull(row, 2) ? std::string() : std::string(rows.bytes(row, 2));
        const std::u16string article = decodeStoredText(markup::plainText(hit.article));
        const std::vector<std::u16string_view> lines = fulltext::articleLines(article);
        hit.lineIndex = fulltext::matchingLine(lines, words);
        if (hit.lineIndex >= 0) {
            hit.line = std::u16string(text::trimmed(lines[std::size_t(hit.lineIndex)]));
            hit.emphasis = fulltext::matchedWords(hit.line, words);
        }
        result.hits.push_back(std::move(hit));
    }
    return result;
}

bool ServerSearch::hasNearIndex() {
    return m_db->exec("SELECT to_regclass($1) IS NOT NULL", {nearIndexTable(m_table)}, true).bytes(0, 0) ==
           "t";
}

std::vector<Suggestion> ServerSearch::suggest(std::u16string_view typed, std::size_t limit) {
    if (!hasNearIndex())
        return {};
    // The index and the list are read by several statements, so they hold their tables until the end: an
    // import's swap, which locks the index first, waits for them rather than giving them parts of two
    // dictionaries.
    m_db->execScript("BEGIN READ ONLY");
    struct EndRead {
        PgConnection &db;
        ~EndRead() {
            try {
                db.execScript("ROLLBACK");
            } catch (const EngineError &) {
                // A lost connection has ended the transaction already.
            }
        }
    } endRead{*m_db};
    ServerNearReader reader(*m_db, m_table);
    return suggestFromIndex(reader, typed, limit);
}

} // namespace store::server
