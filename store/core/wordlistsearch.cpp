#include "store/core/wordlistsearch.h"

#include "store/core/letterfold.h"
#include "store/core/storedtext.h"

#include <algorithm>

namespace store {

namespace {
// Leaves a kept statement ready for its next run however the search ends.
struct Rewind {
    Statement &statement;
    ~Rewind() { statement.reset(); }
};

// The word list's order: bytes (shorter first on a common beginning), then code.
bool hitLess(const HeadwordHit &a, const HeadwordHit &b) {
    if (const int c = a.bytes.compare(b.bytes); c != 0)
        return c < 0;
    return a.code < b.code;
}

bool matches(std::string_view headword, std::string_view key, Match match) {
    return match == Match::Exact ? headword == key : headword.starts_with(key);
}
} // namespace

WordListSearch::WordListSearch(Database &db, DictTable table, ListState state) : m_db(&db), m_table(table) {
    if (state == ListState::Current)
        m_listCurrent = true;
}

Statement &WordListSearch::prepared(Statement &statement, const char *pattern) {
    if (!statement.isValid())
        statement = m_db->prepare(sql(pattern, m_table));
    return statement;
}

bool WordListSearch::usesWordList() {
    if (!m_listCurrent) {
        try {
            Statement q = m_db->prepare("SELECT valid FROM sorbek_lists WHERE name = ?1");
            q.bindText(1, tableName(m_table));
            m_listCurrent = q.step() && q.int64(0) == 1;
        } catch (const EngineError &) {
            m_listCurrent = false; // no list bookkeeping at all: the table is all there is
        }
    }
    return *m_listCurrent;
}

std::vector<HeadwordHit> WordListSearch::find(std::string_view key, Match match, std::int64_t limit) {
    std::vector<HeadwordHit> hits;
    if (limit <= 0)
        return hits;
    if (usesWordList()) {
        // Rows that begin with the key stand together from the first one not below it; the index on wrd
        // (whose entries end in pos) gives them in list order.
        Statement &q =
            match == Match::Exact
                ? prepared(m_exactQuery, "SELECT wrd, code, pos FROM %LIST% WHERE wrd = ?1 ORDER BY wrd, pos")
                : prepared(m_prefixQuery,
                           "SELECT wrd, code, pos FROM %LIST% WHERE wrd >= ?1 ORDER BY wrd, pos");
        const Rewind rewind{q};
        q.bindBlob(1, key);
        while (std::int64_t(hits.size()) < limit && q.step()) {
            const std::string_view bytes = q.bytes(0);
            if (!matches(bytes, key, match))
                break;
            hits.push_back({std::string(bytes), q.int64(1), q.int64(2)});
        }
        return hits;
    }

    // The table itself, unsorted: every row whose stored bytes begin with the key is a candidate (a headword
    // as read is a beginning of its stored bytes), then the reading rule decides and the list order is
    // restored.
    Statement q = m_db->prepare(
        sql("SELECT wrd, code FROM %TABLE% WHERE wrd IS NOT NULL AND substr(CAST(wrd AS BLOB), 1, ?2) = ?1",
            m_table));
    q.bindBlob(1, key);
    q.bindInt(2, std::int64_t(key.size()));
    while (q.step()) {
        const std::string_view bytes = characterValue(q.bytes(0));
        if (matches(bytes, key, match))
            hits.push_back({std::string(bytes), q.int64(1)});
    }
    if (std::int64_t(hits.size()) > limit) {
        std::partial_sort(hits.begin(), hits.begin() + limit, hits.end(), hitLess);
        hits.resize(size_t(limit));
    } else {
        std::sort(hits.begin(), hits.end(), hitLess);
    }
    return hits;
}

bool WordListSearch::foldsLetters() {
    if (!usesWordList())
        return true;
    if (!m_listFolds) {
        try {
            m_db->prepare(sql("SELECT fold FROM %LIST% LIMIT 0", m_table));
            m_listFolds = true;
        } catch (const EngineError &) {
            // Only a list that is there without the column is one written before folded keys; a list that is
            // not there at all is a damaged store, which the search itself reports.
            try {
                m_db->prepare(sql("SELECT wrd FROM %LIST% LIMIT 0", m_table));
                m_listFolds = false;
            } catch (const EngineError &) {
                m_listFolds = true;
            }
        }
    }
    return *m_listFolds;
}

std::vector<HeadwordHit> WordListSearch::findFolded(std::string_view foldedKey, Match match,
                                                    std::int64_t limit) {
    std::vector<HeadwordHit> hits;
    if (limit <= 0 || !foldsLetters())
        return hits;
    if (usesWordList()) {
        // The index on fold ends in pos, so equal folded forms come in list order.
        Statement &q = match == Match::Exact
                           ? prepared(m_foldedExactQuery,
                                      "SELECT wrd, code, pos FROM %LIST% WHERE fold = ?1 ORDER BY fold, pos")
                           : prepared(m_foldedPrefixQuery, "SELECT wrd, code, pos, fold FROM %LIST% "
                                                           "WHERE fold >= ?1 ORDER BY fold, pos");
        const Rewind rewind{q};
        q.bindBlob(1, foldedKey);
        while (std::int64_t(hits.size()) < limit && q.step()) {
            if (match == Match::Prefix && !q.bytes(3).starts_with(foldedKey))
                break;
            hits.push_back({std::string(q.bytes(0)), q.int64(1), q.int64(2)});
        }
        return hits;
    }

    // The table itself: every headword folded here, then the same order.
    struct Folded {
        std::string form;
        HeadwordHit hit;
    };
    std::vector<Folded> found;
    Statement q = m_db->prepare(sql("SELECT wrd, code FROM %TABLE% WHERE wrd IS NOT NULL", m_table));
    while (q.step()) {
        const std::string_view bytes = characterValue(q.bytes(0));
        std::string form = foldStoredHeadword(bytes);
        if (!form.empty() && matches(form, foldedKey, match))
            found.push_back({std::move(form), {std::string(bytes), q.int64(1)}});
    }
    const auto less = [](const Folded &a, const Folded &b) {
        if (const int c = a.form.compare(b.form); c != 0)
            return c < 0;
        return hitLess(a.hit, b.hit);
    };
    if (std::int64_t(found.size()) > limit) {
        std::partial_sort(found.begin(), found.begin() + limit, found.end(), less);
        found.resize(size_t(limit));
    } else {
        std::sort(found.begin(), found.end(), less);
    }
    for (Folded &f : found)
        hits.push_back(std::move(f.hit));
    return hits;
}

std::optional<std::int64_t> WordListSearch::positionOfCode(std::int64_t code) {
    Statement &q = prepared(m_codeQuery, "SELECT pos FROM %LIST% WHERE code = ?1 ORDER BY pos LIMIT 1");
    const Rewind rewind{q};
    q.bindInt(1, code);
    if (!q.step())
        return std::nullopt;
    return q.int64(0);
}

std::optional<std::string> WordListSearch::article(std::int64_t code) {
    Statement q = m_db->prepare(sql("SELECT text FROM %TABLE% WHERE code = ?1", m_table));
    q.bindInt(1, code);
    if (!q.step() || q.isNull(0) || q.bytes(0).empty())
        return std::nullopt;
    return std::string(q.bytes(0));
}

} // namespace store
