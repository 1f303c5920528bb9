#include "tools/lookup/storesearch.h"

#include "store/core/engine.h"
#include "store/core/storecodes.h"
#include "store/core/storedtext.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace lookup {

namespace {

struct Finalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};

// One prepared statement; every failure becomes a SearchError with the engine's code and text.
class Statement {
public:
    Statement(sqlite3 *db, const std::string &sql) : m_db(db) {
        sqlite3_stmt *raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr);
        m_stmt.reset(raw);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    void bindBlob(int index, std::string_view bytes) {
        // An empty key is still a value (a blob of no bytes), never null.
        check(sqlite3_bind_blob(m_stmt.get(), index, bytes.empty() ? "" : bytes.data(), int(bytes.size()),
                                SQLITE_STATIC));
    }
    void bindInt(int index, std::int64_t value) { check(sqlite3_bind_int64(m_stmt.get(), index, value)); }
    void bindText(int index, const char *text) {
        check(sqlite3_bind_text(m_stmt.get(), index, text, -1, SQLITE_STATIC));
    }
    bool step() {
        const int rc = sqlite3_step(m_stmt.get());
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt.get(), column); }
    std::string_view bytes(int column) const {
        const void *data = sqlite3_column_blob(m_stmt.get(), column);
        const int size = sqlite3_column_bytes(m_stmt.get(), column);
        return data ? std::string_view(static_cast<const char *>(data), size_t(size)) : std::string_view();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            fail(rc);
    }
    [[noreturn]] void fail(int rc) { throw SearchError(rc & 0xff, sqlite3_errmsg(m_db)); }

    sqlite3 *m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
};

std::string sql(const char *pattern, store::DictTable table) {
    std::string text = pattern;
    for (const auto &[mark, name] : {std::pair{std::string_view("%TABLE%"), store::tableName(table)},
                                     std::pair{std::string_view("%LIST%"), store::wordListTable(table)}}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), name);
    }
    return text;
}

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

void StoreSearch::Closer::operator()(sqlite3 *db) const {
    sqlite3_close_v2(db);
}

void StoreSearch::requireFile(const std::string &storePath) {
    struct stat info {};
    if (::stat(storePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw SearchError(store::kStoreNotFound, "The data dictionary " + storePath + " does not exist");
}

StoreSearch StoreSearch::open(const std::string &storePath, std::string_view password) {
    store::configureEngineOnce();
    requireFile(storePath);
    sqlite3 *raw = nullptr;
    const int rc =
        sqlite3_open_v2(storePath.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN)
            throw SearchError(store::kStoreNotFound,
                              "The data dictionary " + storePath + " cannot be opened");
        throw SearchError(rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    }
    int unlock = store::unlockConnection(raw, password);
    // Any other failure to read the first page (a lock held too long) shows here, with its own code.
    if (unlock == SQLITE_OK)
        unlock = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (unlock != SQLITE_OK)
        throw SearchError(store::openFailureCode(unlock & 0xff), sqlite3_errmsg(raw));
    return StoreSearch(std::move(db));
}

void StoreSearch::requireUser(const char *userName) {
    Statement user(m_db.get(), "SELECT blocked FROM Users WHERE name = ?1");
    user.bindText(1, userName);
    if (!user.step())
        throw SearchError(store::kBadLogin, std::string("Unknown user ") + userName);
    if (user.integer(0) != 0)
        throw SearchError(store::kUserBlocked, std::string("User ") + userName + " is blocked");
}

bool StoreSearch::usesWordList(store::DictTable table) {
    std::optional<bool> &known = m_listCurrent[table == store::DictTable::Ru ? 0 : 1];
    if (!known) {
        try {
            Statement q(m_db.get(), "SELECT valid FROM sorbek_lists WHERE name = ?1");
            q.bindText(1, store::tableName(table));
            known = q.step() && q.integer(0) == 1;
        } catch (const SearchError &) {
            known = false; // no list bookkeeping at all: the table is all there is
        }
    }
    return *known;
}

std::vector<HeadwordHit> StoreSearch::find(store::DictTable table, std::string_view key, Match match,
                                           std::int64_t limit) {
    std::vector<HeadwordHit> hits;
    if (limit <= 0)
        return hits;
    if (usesWordList(table)) {
        // Rows that begin with the key stand together from the first one not below it; the index on wrd
        // (whose entries end in pos) gives them in list order.
        Statement q(m_db.get(), sql(match == Match::Exact
                                        ? "SELECT wrd, code FROM %LIST% WHERE wrd = ?1 ORDER BY wrd, pos"
                                        : "SELECT wrd, code FROM %LIST% WHERE wrd >= ?1 ORDER BY wrd, pos",
                                    table));
        q.bindBlob(1, key);
        while (std::int64_t(hits.size()) < limit && q.step()) {
            const std::string_view bytes = q.bytes(0);
            if (!matches(bytes, key, match))
                break;
            hits.push_back({std::string(bytes), q.integer(1)});
        }
        return hits;
    }

    // The table itself, unsorted: every row whose stored bytes begin with the key is a candidate (a headword
    // as read is a beginning of its stored bytes), then the reading rule decides and the list order is
    // restored.
    Statement q(
        m_db.get(),
        sql("SELECT wrd, code FROM %TABLE% WHERE wrd IS NOT NULL AND substr(CAST(wrd AS BLOB), 1, ?2) = ?1",
            table));
    q.bindBlob(1, key);
    q.bindInt(2, std::int64_t(key.size()));
    while (q.step()) {
        const std::string_view bytes = store::characterValue(q.bytes(0));
        if (matches(bytes, key, match))
            hits.push_back({std::string(bytes), q.integer(1)});
    }
    if (std::int64_t(hits.size()) > limit) {
        std::partial_sort(hits.begin(), hits.begin() + limit, hits.end(), hitLess);
        hits.resize(size_t(limit));
    } else {
        std::sort(hits.begin(), hits.end(), hitLess);
    }
    return hits;
}

std::optional<std::string> StoreSearch::article(store::DictTable table, std::int64_t code) {
    Statement q(m_db.get(), sql("SELECT text FROM %TABLE% WHERE code = ?1", table));
    q.bindInt(1, code);
    if (!q.step() || q.isNull(0) || q.bytes(0).empty())
        return std::nullopt;
    return std::string(q.bytes(0));
}

} // namespace lookup
