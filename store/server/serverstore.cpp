#include "store/server/serverstore.h"

#include "store/core/fulltext.h"
#include "store/core/handoffthread.h"
#include "store/core/letterfold.h"
#include "store/core/storecodes.h"
#include "store/core/storedtext.h"
#include "store/core/suggestions.h"
#include "store/server/serversearch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace store::server {

namespace {

// Sending rows in chunks of this size keeps memory flat and the socket busy.
constexpr size_t kCopyChunk = 1 << 20;

// Whether the session's login may read the dictionary: the login is session_user, since a client may SET
// ROLE (or send role=) to any group it is a member of, which changes current_user but not who logged in. The
// table is named with its schema: a login's own temporary table "users" would come first on the search path.
// Written into each policy as it stands (not as a function, which the server would call and plan anew in
// every statement): the server reads it once per statement, as an init plan.
constexpr const char *kLoginUnblocked =
    "(SELECT NOT EXISTS (SELECT 1 FROM public.users u WHERE u.name = session_user AND u.blocked))";

// A table's statements with %T% replaced by its name (only our fixed names ever reach SQL text), %S% by the
// suffix of the generation being built ("" for the live one), %P% by the half of the article index, and %U%
// by kLoginUnblocked.
std::string tableSql(std::string_view pattern, DictTable table, std::string_view suffix = {},
                     std::string_view half = {}) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 3) == "%T%") {
            out += tableName(table);
            i += 2;
        } else if (pattern.substr(i, 3) == "%S%") {
            out += suffix;
            i += 2;
        } else if (pattern.substr(i, 3) == "%P%") {
            out += half;
            i += 2;
        } else if (pattern.substr(i, 3) == "%U%") {
            out += kLoginUnblocked;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The rows, the word list by rank (its rows are the headwords as read, at rank pos in byte order, then
// code; fold their folded form, null when it folds to nothing), the article index (the folded words of
// the first lines, one column each, the rest in the last; tokens how many words in all, for ranking) and
// the index of near spellings (the file store's rows, suggestions.h).
constexpr const char *kTableSchema = R"SQL(
CREATE TABLE %T%%S% (code integer NOT NULL, wrd bytea, text bytea);
CREATE TABLE %T%_list%S% (pos bigint NOT NULL, wrd bytea, code integer NOT NULL, fold bytea);
CREATE TABLE %T%_fts%S% (code integer NOT NULL, c0 tsvector NOT NULL, c1 tsvector NOT NULL,
  c2 tsvector NOT NULL, c3 tsvector NOT NULL, tokens integer NOT NULL) PARTITION BY HASH (code);
CREATE TABLE %T%_fts%S%_0 PARTITION OF %T%_fts%S% FOR VALUES WITH (MODULUS 2, REMAINDER 0);
CREATE TABLE %T%_fts%S%_1 PARTITION OF %T%_fts%S% FOR VALUES WITH (MODULUS 2, REMAINDER 1);
CREATE TABLE %T%_near%S% (key bigint NOT NULL, postings bytea NOT NULL);
)SQL";

// Built after the rows are in: one sorted pass each, much faster than keeping them up to date row by row.
// The article index's own (its GIN takes longer than all the others together, on one processor) are built
// apart, a half of the index (a partition, by a hash of the code) on a connection of its own, while the
// others are built on the first: the halves' GINs are built at once.
constexpr const char *kListIndexes = R"SQL(
ALTER TABLE %T%%S% ADD CONSTRAINT %T%%S%_pkey PRIMARY KEY (code);
ALTER TABLE %T%_list%S% ADD CONSTRAINT %T%_list%S%_pkey PRIMARY KEY (pos);
CREATE INDEX %T%_list%S%_wrd ON %T%_list%S% (wrd, pos);
CREATE INDEX %T%_list%S%_fold ON %T%_list%S% (fold, pos);
CREATE INDEX %T%_list%S%_code ON %T%_list%S% (code, pos);
ALTER TABLE %T%_near%S% ADD CONSTRAINT %T%_near%S%_pkey PRIMARY KEY (key);
)SQL";
// Each half's, %P% the half ("0" or "1").
constexpr const char *kArticleIndexes = R"SQL(
ALTER TABLE %T%_fts%S%_%P% ADD CONSTRAINT %T%_fts%S%_%P%_pkey PRIMARY KEY (code);
CREATE INDEX %T%_fts%S%_%P%_words ON %T%_fts%S%_%P% USING gin ((c0 || c1 || c2 || c3));
)SQL";

constexpr const char *kDropGeneration = R"SQL(
DROP TABLE IF EXISTS %T%%S%;
DROP TABLE IF EXISTS %T%_list%S%;
DROP TABLE IF EXISTS %T%_fts%S%;
DROP TABLE IF EXISTS %T%_near%S%;
)SQL";

// The new generation takes the live one's names: tables, then their indexes and keys.
constexpr const char *kRenameNext = R"SQL(
ALTER TABLE %T%_next RENAME TO %T%;
ALTER TABLE %T%_list_next RENAME TO %T%_list;
ALTER TABLE %T%_fts_next RENAME TO %T%_fts;
ALTER TABLE %T%_near_next RENAME TO %T%_near;
ALTER INDEX %T%_next_pkey RENAME TO %T%_pkey;
ALTER INDEX %T%_list_next_pkey RENAME TO %T%_list_pkey;
ALTER INDEX %T%_list_next_wrd RENAME TO %T%_list_wrd;
ALTER INDEX %T%_list_next_fold RENAME TO %T%_list_fold;
ALTER INDEX %T%_list_next_code RENAME TO %T%_list_code;
ALTER INDEX %T%_near_next_pkey RENAME TO %T%_near_pkey;
)SQL";

// What readers may read of a direction: the tables a lookup touches, each row only while the login (the
// session's, whatever role the client set since) is not blocked in users. The article index is read only
// through sorbek_find_in_articles, which checks the same: its search operator is not one the server lets a
// row policy's table use an index with. Given to each table as it is made, empty or imported, so that a
// direction never imported reads as empty rather than as forbidden.
constexpr const char *kReaderGrants = R"SQL(
ALTER TABLE %T% ENABLE ROW LEVEL SECURITY;
ALTER TABLE %T%_list ENABLE ROW LEVEL SECURITY;
ALTER TABLE %T%_near ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS unblocked ON %T%;
DROP POLICY IF EXISTS unblocked ON %T%_list;
DROP POLICY IF EXISTS unblocked ON %T%_near;
CREATE POLICY unblocked ON %T% FOR SELECT USING (%U%);
CREATE POLICY unblocked ON %T%_list FOR SELECT USING (%U%);
CREATE POLICY unblocked ON %T%_near FOR SELECT USING (%U%);
DO $$ BEGIN
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sorbek_reader') THEN
    GRANT SELECT ON %T%, %T%_list, %T%_near TO sorbek_reader;
    REVOKE SELECT ON %T%_fts FROM sorbek_reader;
  END IF;
END $$;
)SQL";

// And each half of the article index, %P% the half.
constexpr const char *kRenameNextHalf = R"SQL(
ALTER TABLE %T%_fts_next_%P% RENAME TO %T%_fts_%P%;
ALTER INDEX %T%_fts_next_%P%_pkey RENAME TO %T%_fts_%P%_pkey;
ALTER INDEX %T%_fts_next_%P%_words RENAME TO %T%_fts_%P%_words;
)SQL";

// Settings and users. Each login role has its own settings row, which only it may see and change.
// sorbek_imports holds nothing: an import holds it locked for its whole life, and only editors may lock it.
constexpr const char *kCommonSchema = R"SQL(
DO $$ BEGIN
  IF to_regclass('setups') IS NULL THEN
    CREATE TABLE setups (role name PRIMARY KEY DEFAULT current_user, lang integer);
    ALTER TABLE setups ENABLE ROW LEVEL SECURITY;
    CREATE POLICY own_row ON setups USING (role = current_user) WITH CHECK (role = current_user);
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS users (name name PRIMARY KEY, blocked boolean NOT NULL DEFAULT false);
CREATE TABLE IF NOT EXISTS sorbek_lists (name text PRIMARY KEY, rows bigint NOT NULL);
CREATE TABLE IF NOT EXISTS sorbek_imports ();
)SQL";

// Search inside articles for readers, who may not read the article index itself: the direction's index and
// rows with the owner's rights, for a login that is not blocked.
constexpr const char *kArticleSearchFunction = R"SQL(
CREATE OR REPLACE FUNCTION sorbek_find_in_articles(direction text, every_word tsquery, any_word tsquery,
                                                   most bigint)
  RETURNS TABLE (code integer, wrd bytea, text bytea, matches bigint)
  LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp
  AS $f$
BEGIN
  IF direction NOT IN ('acr_wt_ru', 'acr_wt_tj') THEN
    RAISE EXCEPTION 'no dictionary direction %', quote_literal(direction) USING ERRCODE = '22023';
  END IF;
  IF NOT %U% THEN
    RAISE EXCEPTION 'User % is blocked', quote_ident(session_user) USING ERRCODE = '42501';
  END IF;
  RETURN QUERY EXECUTE format('%Q%', direction) USING every_word, any_word, most;
END $f$;
REVOKE ALL ON FUNCTION sorbek_find_in_articles(text, tsquery, tsquery, bigint) FROM PUBLIC;
DO $$ BEGIN
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sorbek_reader') THEN
    GRANT EXECUTE ON FUNCTION sorbek_find_in_articles(text, tsquery, tsquery, bigint) TO sorbek_reader;
  END IF;
END $$;
)SQL";

// The importing role: the dictionary's tables belong to the editors' group, so that any editor may replace
// them.
constexpr const char *kBecomeEditor = "DO $$ BEGIN IF pg_has_role(current_user, 'sorbek_editor', 'MEMBER') "
                                      "THEN SET ROLE sorbek_editor; END IF; "
                                      "EXCEPTION WHEN undefined_object THEN NULL; END $$";

// A server process that looks every second whether its client is still there stops what it runs for an
// interrupted import (the index builds) instead of finishing work nobody will use. Servers before 14 lack
// the setting; they finish it.
constexpr const char *kNoticeLostClient =
    "DO $$ BEGIN PERFORM set_config('client_connection_check_interval', '1000', false); "
    "EXCEPTION WHEN undefined_object THEN NULL; END $$";

// How long each attempt of the swap waits for the tables, and the pause between attempts: readers queued
// behind the swap's request wait no longer than one attempt.
constexpr int kSwapAttemptMilliseconds = 200;
constexpr int kSwapPauseMilliseconds = 300;

bool tableExists(PgConnection &db, const char *name) {
    return db.exec("SELECT to_regclass($1) IS NOT NULL", {name}, true).bytes(0, 0) == "t";
}

// A tsvector of folded words (as fulltext::indexColumns gives them, separated by blanks), in the type's
// binary form: its lexemes sorted by their bytes and each once, as the server keeps them (it checks the order
// and would sort, but never merges repeats), without positions. A word longer than a lexeme may be is left
// out (fulltext::kLongestIndexedWord), and so are the words past what a tsvector holds (the lexemes' bytes
// of a row together: the index joins its columns), `budget`, which shrinks by what this one takes. False
// when words were left out for want of room.
bool appendWordsVector(std::string &row, std::string_view words, std::vector<std::string_view> &lexemes,
                       std::size_t &budget) {
    // The words a lexeme may hold, in the order they come.
    const auto forEachWord = [words](const auto &take) {
        for (std::size_t at = 0; at < words.size();) {
            const std::size_t end = std::min(words.find(' ', at), words.size());
            const std::string_view word = words.substr(at, end - at);
            at = end + 1;
            if (!word.empty() && word.size() <= fulltext::kLongestIndexedWord)
                take(word);
        }
    };
    lexemes.clear();
    forEachWord([&lexemes](std::string_view word) { lexemes.push_back(word); });
    std::sort(lexemes.begin(), lexemes.end());
    lexemes.erase(std::unique(lexemes.begin(), lexemes.end()), lexemes.end());
    std::size_t bytes = 0;
    for (const std::string_view lexeme : lexemes)
        bytes += lexeme.size();
    const bool fits = bytes <= budget;
    if (!fits) {
        // The words that come first in the article are kept: they are the ones people look for.
        std::unordered_set<std::string_view> seen;
        lexemes.clear();
        bytes = 0;
        forEachWord([&](std::string_view word) {
            if (bytes + word.size() <= budget && seen.insert(word).second) {
                lexemes.push_back(word);
                bytes += word.size();
            }
        });
        std::sort(lexemes.begin(), lexemes.end());
    }
    budget -= bytes;
    std::size_t length = 4;
    for (const std::string_view lexeme : lexemes)
        length += lexeme.size() + 3; // its zero byte and its count of positions
    appendNetworkOrder(row, length, 4);
    appendNetworkOrder(row, lexemes.size(), 4);
    for (const std::string_view lexeme : lexemes) {
        row += lexeme;
        row += '\0';
        appendNetworkOrder(row, 0, 2);
    }
    return fits;
}

std::int64_t wordCount(std::string_view words) {
    return words.empty() ? 0 : std::int64_t(std::count(words.begin(), words.end(), ' ') + 1);
}

// Streams rows into one binary COPY, a chunk at a time. The chunks go out from a thread of the stream's own:
// an import feeds two COPYs at once (rows and article index, on a connection each), and a blocking send on
// one would otherwise leave the other's server process idle while this one reads and formats the next rows.
class CopyStream {
public:
    // copyInto: the table and its columns, "t (a, b)".
    CopyStream(PgConnection &db, const std::string &copyInto, int fields) : m_db(db), m_fields(fields) {
        m_db.copyBegin("COPY " + copyInto + " FROM STDIN WITH (FORMAT binary)");
        appendCopyHeader(m_buffer);
        m_sender.emplace(kWaitingChunks, [this](std::string &chunk) { m_db.copyData(chunk); });
    }
    CopyStream(const CopyStream &) = delete;
    CopyStream &operator=(const CopyStream &) = delete;
    ~CopyStream() {
        m_sender.reset();
        if (!m_finished)
            m_db.copyAbandon(); // the connection is free again for the caller's clean-up
    }

    // The buffer to append the next row's fields to.
    std::string &row() {
        appendCopyRowStart(m_buffer, m_fields);
        return m_buffer;
    }
    void endRow() {
        if (m_buffer.size() >= kCopyChunk)
            handOver();
    }
    void finish() {
        appendCopyTrailer(m_buffer);
        handOver();
        m_sender->finish();
        m_finished = true;
        m_db.copyEnd();
    }

private:
    // Few chunks wait at a time: memory stays flat, and a failed send is noticed soon.
    static constexpr size_t kWaitingChunks = 4;

    void handOver() {
        if (m_buffer.empty())
            return;
        m_sender->push(std::exchange(m_buffer, std::string()));
        m_buffer.reserve(kCopyChunk + kCopyChunk / 4);
    }

    PgConnection &m_db;
    int m_fields;
    std::string m_buffer;
    bool m_finished = false;
    std::optional<HandOffThread<std::string>> m_sender;
};

// The article index's rows, made from the articles on a thread of their own: folding an article's words is
// most of what the import does per entry here, and on the reading thread it would hold back both streams.
class ArticleIndexRows {
public:
    // The articles whose words did not all fit (appendWordsVector).
    struct IndexedInPart {
        std::int64_t count = 0;
        std::vector<std::int64_t> codes; // the first few
    };

    ArticleIndexRows(CopyStream &index, IndexedInPart &inPart)
        : m_index(index), m_inPart(inPart),
          m_folder(kWaitingBatches, [this](Batch &batch) { addRows(batch); }) {}

    // An entry's code and article; rethrows what the folding failed with so far.
    void add(std::int32_t code, std::string_view article) {
        m_filling.codes.push_back(code);
        m_filling.bytes += article;
        m_filling.ends.push_back(m_filling.bytes.size());
        if (m_filling.codes.size() >= kBatchEntries)
            m_folder.push(std::exchange(m_filling, {}));
    }
    // Every row made and handed to the stream; rethrows a failure.
    void finish() {
        if (!m_filling.codes.empty())
            m_folder.push(std::exchange(m_filling, {}));
        m_folder.finish();
    }

private:
    static constexpr std::size_t kBatchEntries = 512;
    static constexpr std::size_t kWaitingBatches = 8;
    // The bytes of a tsvector's lexemes together, at most (the server's limit).
    static constexpr std::size_t kVectorBytes = (1u << 20) - 1;
    static constexpr std::int64_t kCodesTold = 5;

    struct Batch {
        std::vector<std::int32_t> codes;
        std::string bytes;             // the articles one after another
        std::vector<std::size_t> ends; // where each ends in bytes
    };

    void addRows(const Batch &batch) {
        std::size_t begin = 0;
        for (std::size_t i = 0; i < batch.codes.size(); ++i) {
            const std::string_view article =
                std::string_view(batch.bytes).substr(begin, batch.ends[i] - begin);
            begin = batch.ends[i];
            const fulltext::IndexColumns columns = fulltext::indexColumnsOfStored(article);
            std::string &row = m_index.row();
            appendCopyInt32(row, batch.codes[i]);
            std::int64_t tokens = 0;
            std::size_t budget = kVectorBytes;
            bool whole = true;
            for (const std::string &words : columns) {
                whole = appendWordsVector(row, words, m_lexemes, budget) && whole;
                tokens += wordCount(words);
            }
            if (!whole && m_inPart.count++ < kCodesTold)
                m_inPart.codes.push_back(batch.codes[i]);
            appendCopyInt32(row, std::int32_t(tokens));
            m_index.endRow();
        }
    }

    CopyStream &m_index;
    IndexedInPart &m_inPart; // the folding thread's until finish()
    Batch m_filling;
    std::vector<std::string_view> m_lexemes; // the folding thread's
    HandOffThread<Batch> m_folder;           // last: its thread may use the members above
};

// Statements run on a connection from a thread of their own while the caller goes on with another. The
// connection is not to be touched until wait() has returned; an object left without waiting (the caller
// failed meanwhile) stops the statements on the server and waits for them to end.
class StatementsAside {
public:
    StatementsAside(PgConnection &db, std::string sql) : m_db(db) {
        m_thread = std::thread([this, script = std::move(sql)] {
            try {
                m_db.execScript(script);
            } catch (...) {
                m_error = std::current_exception();
            }
        });
    }
    StatementsAside(const StatementsAside &) = delete;
    StatementsAside &operator=(const StatementsAside &) = delete;
    ~StatementsAside() {
        if (!m_thread.joinable())
            return;
        m_db.cancelRunning();
        m_thread.join();
    }

    // Rethrows what the statements failed with.
    void wait() {
        m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    PgConnection &m_db;
    std::exception_ptr m_error;
    std::thread m_thread;
};

struct ListKey {
    std::string bytes; // as read: trailing blanks dropped, cut at a zero byte
    std::int32_t code;
};

} // namespace

std::string rolesSql(const std::string &databaseName) {
    std::string quotedDb = "\"";
    for (const char c : databaseName) {
        if (c == '"')
            quotedDb += '"';
        quotedDb += c;
    }
    quotedDb += '"';
    return "-- Group roles of the dictionary: readers look words up and keep their own settings row, "
           "editors\n"
           "-- import. Run once as the database's owner or a superuser.\n"
           "CREATE ROLE sorbek_reader NOLOGIN;\n"
           "CREATE ROLE sorbek_editor NOLOGIN IN ROLE sorbek_reader;\n"
           "GRANT CONNECT ON DATABASE " +
           quotedDb +
           " TO sorbek_reader;\n"
           "GRANT USAGE ON SCHEMA public TO sorbek_reader;\n"
           "GRANT CREATE ON SCHEMA public TO sorbek_editor;\n"
           "-- The settings and users tables (sorbek-tool import makes them with the dictionary).\n"
           "CREATE TABLE IF NOT EXISTS setups (role name PRIMARY KEY DEFAULT current_user, lang integer);\n"
           "CREATE TABLE IF NOT EXISTS users (name name PRIMARY KEY, blocked boolean NOT NULL DEFAULT "
           "false);\n"
           "CREATE TABLE IF NOT EXISTS sorbek_lists (name text PRIMARY KEY, rows bigint NOT NULL);\n"
           "ALTER TABLE setups ENABLE ROW LEVEL SECURITY;\n"
           "CREATE POLICY own_row ON setups USING (role = current_user) WITH CHECK (role = current_user);\n"
           "GRANT SELECT ON users, sorbek_lists TO sorbek_reader;\n"
           "GRANT SELECT, INSERT, UPDATE ON setups TO sorbek_reader;\n"
           "GRANT INSERT, UPDATE, DELETE ON users, sorbek_lists TO sorbek_editor;\n"
           "-- The dictionary tables are the editor's: let it own them, so that an import may replace them.\n"
           "ALTER TABLE users OWNER TO sorbek_editor;\n"
           "ALTER TABLE sorbek_lists OWNER TO sorbek_editor;\n"
           "-- Each person then gets a login role of their own, for example:\n"
           "--   CREATE ROLE anna LOGIN IN ROLE sorbek_reader;   -- then \\password anna in psql\n"
           "--   CREATE ROLE editor1 LOGIN IN ROLE sorbek_editor;\n"
           "-- and keeps the password in ~/.pgpass, never in dezodadi.ini. To block someone for the\n"
           "-- dictionary alone: INSERT INTO users VALUES ('anna', true); to stop the login altogether:\n"
           "--   ALTER ROLE anna NOLOGIN;\n";
}

void ensureSchema(PgConnection &db) {
    db.execScript(kCommonSchema);
    std::string searchFunction(kArticleSearchFunction);
    searchFunction.replace(searchFunction.find("%U%"), 3, kLoginUnblocked);
    // The function's statement names its tables by format()'s first argument, the direction it checked.
    searchFunction.replace(searchFunction.find("%Q%"), 3, articleSearchSql("%1$s"));
    db.execScript(searchFunction);
    for (const DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik}) {
        if (!tableExists(db, tableName(table))) {
            db.execScript(tableSql(kTableSchema, table) + tableSql(kListIndexes, table) +
                          tableSql(kArticleIndexes, table, "", "0") +
                          tableSql(kArticleIndexes, table, "", "1"));
            db.exec("INSERT INTO sorbek_lists (name, rows) VALUES ($1, 0) ON CONFLICT DO NOTHING",
                    {tableName(table)});
        }
        // A dictionary imported before the index of near spellings gets an empty one, which the next
        // import fills: the swap locks every table it replaces.
        if (!tableExists(db, nearIndexTable(table)))
            db.execScript(tableSql("CREATE TABLE %T%_near (key bigint NOT NULL, postings bytea NOT NULL);"
                                   "ALTER TABLE %T%_near ADD CONSTRAINT %T%_near_pkey PRIMARY KEY (key);",
                                   table));
        // New tables, and those of a dictionary imported before logins were checked on the server.
        const PgResult guarded = db.exec(
            "SELECT bool_and(relrowsecurity) FROM pg_class WHERE oid IN (to_regclass($1), to_regclass($2))",
            {tableName(table), nearIndexTable(table)}, true);
        if (guarded.isNull(0, 0) || guarded.bytes(0, 0) != "t")
            db.execScript(tableSql(kReaderGrants, table));
    }
}

void refuseBlockedLogin(PgConnection &db) {
    if (!tableExists(db, "users"))
        return;
    // The login, not current_user, which the client may have set to a group role.
    const PgResult blocked = db.exec("SELECT blocked FROM users WHERE name = session_user", {}, true);
    if (blocked.rows() > 0 && blocked.bytes(0, 0) == "t") {
        const PgResult role = db.exec("SELECT quote_ident(session_user)", {}, true);
        throw EngineError(kUserBlocked, "User " + std::string(role.bytes(0, 0)) + " is blocked");
    }
}

PgConnection openServerStore(const std::string &conninfo) {
    PgConnection db = PgConnection::connect(conninfo);
    if (!tableExists(db, "acr_wt_ru") || !tableExists(db, "acr_wt_tj"))
        throw EngineError(kStoreNotFound,
                          "The data dictionary " + describeTarget(conninfo) + " does not exist");
    refuseBlockedLogin(db);
    return db;
}

std::optional<int> savedLanguage(PgConnection &db) {
    const PgResult row = db.exec("SELECT lang FROM setups WHERE role = current_user", {}, true);
    if (row.rows() == 0 || row.isNull(0, 0))
        return std::nullopt;
    return int(row.int64(0, 0));
}

void saveLanguage(PgConnection &db, int lang) {
    db.exec("INSERT INTO setups (role, lang) VALUES (current_user, $1) "
            "ON CONFLICT (role) DO UPDATE SET lang = EXCLUDED.lang",
            {std::int64_t(lang)});
}

namespace {
// Another connection of the importing role to the same database, for statements that run beside the first.
PgConnection sameRoleConnection(const PgConnection &db, const std::string &setRole) {
    PgConnection connection = PgConnection::connect(db.conninfo());
    connection.execScript(setRole + ";" + kNoticeLostClient);
    return connection;
}

// The server process and login of the session that has held one of the relations (other than this one) the
// longest, for the message of a wait given up; nullopt when none does any more.
std::optional<std::pair<std::int64_t, std::string>> holderOf(PgConnection &db, const std::string &relations) {
    const PgResult holder =
        db.exec("SELECT l.pid, coalesce(a.usename::text, '') FROM pg_locks l "
                "LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
                "WHERE l.granted AND l.pid <> pg_backend_pid() AND l.relation IN "
                "(SELECT to_regclass(unnest(array_remove(string_to_array($1, ','), '')))) "
                "ORDER BY a.xact_start NULLS LAST LIMIT 1",
                {relations.c_str()}, true);
    if (holder.rows() == 0)
        return std::nullopt;
    return std::pair{holder.int64(0, 0), std::string(holder.bytes(0, 1))};
}

std::string targetName(const PgConnection &db) {
    return describeTarget(withoutPassword(db.conninfo()));
}
} // namespace

ServerImport::ServerImport(PgConnection &db, ImportWaits waits) : m_db(db), m_waits(std::move(waits)) {
    m_db.execScript(kBecomeEditor);
    m_db.execScript(kNoticeLostClient);
    // The lock's table before anything else: all an import changes, the schema included, is changed under
    // the lock, so that two imports never replace the same function or policy at once.
    m_db.execScript("CREATE TABLE IF NOT EXISTS sorbek_imports ()");
    m_setRole =
        "SET ROLE " + std::string(m_db.exec("SELECT quote_ident(current_user)", {}, true).bytes(0, 0));
    // The lock is the lock connection's transaction's: it ends with this object, or with the process.
    m_lockDb = sameRoleConnection(m_db, m_setRole);
    takeImportLock();
    ensureSchema(m_db);
}

void ServerImport::takeImportLock() {
    constexpr const char *lockImports = "LOCK TABLE sorbek_imports IN EXCLUSIVE MODE";
    m_lockDb.execScript("BEGIN");
    try {
        m_lockDb.execScript(std::string(lockImports) + " NOWAIT");
        return;
    } catch (const PgError &e) {
        if (e.sqlState() != kLockNotAvailable)
            throw;
    }
    m_lockDb.execScript("ROLLBACK");
    const auto holder = holderOf(m_lockDb, "sorbek_imports");
    const std::string seconds = std::to_string(m_waits.lockWaitMilliseconds / 1000);
    const auto busy = [&] {
        return EngineError(1, targetName(m_db) + ": another import" +
                                  (holder ? " (server process " + std::to_string(holder->first) + ")" : "") +
                                  " is still changing the dictionary after " + seconds +
                                  " s; nothing was changed: try again when it has finished");
    };
    if (m_waits.lockWaitMilliseconds <= 0)
        throw busy();
    if (m_waits.onWait)
        m_waits.onWait(holder ? holder->first : 0);
    m_lockDb.execScript("BEGIN");
    m_lockDb.exec("SELECT set_config('lock_timeout', $1, true)",
                  {std::to_string(m_waits.lockWaitMilliseconds).c_str()});
    try {
        m_lockDb.execScript(lockImports);
    } catch (const PgError &e) {
        if (e.sqlState() == kLockNotAvailable)
            throw busy();
        throw;
    }
}

ServerImport::~ServerImport() {
    if (!m_committed)
        dropBuilt();
}

void ServerImport::dropBuilt() noexcept {
    try {
        m_db.execScript("ROLLBACK");
    } catch (const EngineError &) {
        // Not in a transaction, or the connection is lost (the server then drops nothing, and the next
        // import drops what this one left).
    }
    for (const auto &built : m_built) {
        try {
            m_db.execScript(tableSql(kDropGeneration, built.first, "_next"));
        } catch (const EngineError &) {
        }
    }
}

TableImportResult ServerImport::build(DictTable table, const std::function<bool(ServerEntry &)> &next,
                                      bool allowDuplicates) {
    const auto started = std::chrono::steady_clock::now();
    m_db.execScript(tableSql(kDropGeneration, table, "_next"));
    m_built.emplace_back(table, 0);
    m_db.execScript(tableSql(kTableSchema, table, "_next"));

    // The rows and the article index go out together, on a connection each: a connection carries one COPY
    // at a time. The other connections are the same role's, to the same database.
    PgConnection indexDb = sameRoleConnection(m_db, m_setRole);
    std::vector<ListKey> keys;
    ArticleIndexRows::IndexedInPart indexedInPart;
    {
        CopyStream rows(m_db, tableSql("%T%_next (code, wrd, text)", table), 3);
        CopyStream index(indexDb, tableSql("%T%_fts_next (code, c0, c1, c2, c3, tokens)", table), 6);
        ArticleIndexRows indexRows(index, indexedInPart);
        ServerEntry entry;
        std::int32_t code = 0;
        while (next(entry)) {
            code = entry.code > 0 ? std::int32_t(entry.code) : code + 1;
            std::string &row = rows.row();
            appendCopyInt32(row, code);
            appendCopyBytes(row, entry.headword);
            if (entry.article.empty())
                appendCopyNull(row);
            else
                appendCopyBytes(row, entry.article);
            rows.endRow();
            indexRows.add(code, entry.article);
            keys.push_back({std::string(characterValue(entry.headword)), code});
        }
        indexRows.finish();
        rows.finish();
        index.finish();
    }
    const auto streamed = std::chrono::steady_clock::now();

    std::sort(keys.begin(), keys.end(), [](const ListKey &a, const ListKey &b) {
        if (const int c = a.bytes.compare(b.bytes); c != 0)
            return c < 0;
        return a.code < b.code;
    });
    if (!allowDuplicates)
        for (size_t i = 1; i < keys.size(); ++i)
            if (keys[i].bytes == keys[i - 1].bytes)
                throw EngineError(1, std::string(tableName(table)) + ", rows " +
                                         std::to_string(keys[i - 1].code) + " and " +
                                         std::to_string(keys[i].code) + ": duplicate headword \"" +
                                         keys[i].bytes + "\"");
    // The article index is complete: its indexes are built meanwhile, each half's on a connection of its own.
    PgConnection secondIndexDb = sameRoleConnection(m_db, m_setRole);
    StatementsAside firstHalfIndexes(indexDb, tableSql(kArticleIndexes, table, "_next", "0"));
    StatementsAside secondHalfIndexes(secondIndexDb, tableSql(kArticleIndexes, table, "_next", "1"));
    {
        FoldedForms forms;
        {
            CopyStream list(m_db, tableSql("%T%_list_next (pos, wrd, code, fold)", table), 4);
            std::int64_t pos = 0;
            for (const ListKey &key : keys) {
                std::string &row = list.row();
                appendCopyInt64(row, pos);
                appendCopyBytes(row, key.bytes);
                appendCopyInt32(row, key.code);
                // The word list's folded key (foldStoredHeadword), from the form the near index reads too.
                forms.add(key.bytes);
                const std::u16string_view form = forms.at(pos++);
                if (form.empty())
                    appendCopyNull(row);
                else
                    appendCopyBytes(row, foldedKey(form));
                list.endRow();
            }
            list.finish();
        }
        CopyStream near(m_db, tableSql("%T%_near_next (key, postings)", table), 2);
        forEachNearRow(
            std::int64_t(keys.size()), [&forms](std::int64_t position) { return forms.at(position); },
            [&near](std::int64_t key, std::string_view postings) {
                std::string &row = near.row();
                appendCopyInt64(row, key);
                appendCopyBytes(row, postings);
                near.endRow();
            });
        near.finish();
    }
    m_db.execScript(tableSql(kListIndexes, table, "_next"));
    m_db.execScript("ANALYZE " + tableSql("%T%_next, %T%_list_next, %T%_near_next", table));
    firstHalfIndexes.wait();
    secondHalfIndexes.wait();
    // The statistics of the article index as a whole and of each half, now that no build holds them.
    m_db.execScript(tableSql("ANALYZE %T%_fts_next", table));

    TableImportResult result;
    result.rows = std::int64_t(keys.size());
    m_built.back().second = result.rows;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.streamSeconds = std::chrono::duration<double>(streamed - started).count();
    result.articlesIndexedInPart = indexedInPart.count;
    result.codesIndexedInPart = std::move(indexedInPart.codes);
    return result;
}

void ServerImport::commit(const std::function<void(PgConnection &)> &alsoInTransaction) {
    // The swap: readers wait on the old tables' locks for these few statements and then see the new ones.
    // The locks are taken in the order a reader's statements take them (the index of near spellings before
    // the list, the list or the article index before the table), so that no reader holding one while
    // waiting for the next can deadlock with the swap. A reader's transaction left open would keep the swap,
    // and every reader queued behind it, waiting: each attempt waits a moment only, and between attempts the
    // queued readers go on.
    std::string lockTables, relations;
    for (const auto &built : m_built) {
        lockTables +=
            tableSql("LOCK TABLE %T%_near, %T%_list, %T%_fts, %T% IN ACCESS EXCLUSIVE MODE;", built.first);
        relations += tableSql("%T%_near,%T%_list,%T%_fts,%T%,", built.first);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waits.lockWaitMilliseconds);
    for (;;) {
        m_db.execScript("BEGIN; SET LOCAL lock_timeout = " + std::to_string(kSwapAttemptMilliseconds));
        try {
            m_db.execScript(lockTables);
            break;
        } catch (const PgError &e) {
            m_db.execScript("ROLLBACK");
            if (e.sqlState() != kLockNotAvailable)
                throw;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const auto holder = holderOf(m_db, relations);
            throw EngineError(1, targetName(m_db) + ": a transaction" +
                                     (holder ? " of " +
                                                   (holder->second.empty() ? std::string("another login")
                                                                           : holder->second) +
                                                   " (server process " + std::to_string(holder->first) + ")"
                                             : std::string()) +
                                     " kept the dictionary in use for more than " +
                                     std::to_string(m_waits.lockWaitMilliseconds / 1000) +
                                     " s; nothing was changed: try again when it has ended");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSwapPauseMilliseconds));
    }
    for (const auto &[table, rows] : m_built) {
        m_db.execScript(tableSql(kDropGeneration, table) + tableSql(kRenameNext, table) +
                        tableSql(kRenameNextHalf, table, "", "0") +
                        tableSql(kRenameNextHalf, table, "", "1") + tableSql(kReaderGrants, table));
        m_db.exec("INSERT INTO sorbek_lists (name, rows) VALUES ($1, $2) "
                  "ON CONFLICT (name) DO UPDATE SET rows = EXCLUDED.rows",
                  {tableName(table), rows});
    }
    if (alsoInTransaction)
        alsoInTransaction(m_db);
    m_db.execScript("COMMIT");
    m_committed = true;
}

TableImportResult importTable(PgConnection &db, DictTable table,
                              const std::function<bool(ServerEntry &)> &next, bool allowDuplicates) {
    ServerImport serverImport(db, {});
    TableImportResult result = serverImport.build(table, next, allowDuplicates);
    serverImport.commit();
    return result;
}

} // namespace store::server
