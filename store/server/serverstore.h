// The dictionary store on a PostgreSQL server: its schema, the roles that read and edit it, opening it as
// the program does (the four connect codes), each user's own settings row, and the atomic import of a table.
// Headwords and articles are bytea, so the bytes are kept exactly as given (also bytes that are not UTF-8)
// and compared as the file store compares them: byte for byte, a shorter value before its extensions. Table
// names are PostgreSQL's unquoted ones, so Setups and Users are setups and users on the server. Plain C++.
#pragma once

#include "store/core/tablenames.h"
#include "store/server/pgconnection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store::server {

// The group roles: readers read the dictionary and keep their own settings row; editors import.
inline constexpr const char *kReaderRole = "sorbek_reader";
inline constexpr const char *kEditorRole = "sorbek_editor";

// The SQL that creates the two group roles and grants them what they need in the database, for an
// administrator to run once (sorbek-tool pg-roles prints it).
std::string rolesSql(const std::string &databaseName);

// Connects as every reader does, then checks the login role against users: a role marked blocked there is
// kUserBlocked "User <role> is blocked". Throws EngineError with a connect code (see PgConnection::connect);
// a database without the dictionary's tables is kStoreNotFound. The server holds the block too: a blocked
// login reads no rows, whatever role its client sets.
PgConnection openServerStore(const std::string &conninfo);
// The check alone (the login is the session's, not a role set since): throws kUserBlocked.
void refuseBlockedLogin(PgConnection &db);

// Creates what a new database lacks: the settings and users tables and empty dictionary tables with their
// word lists and article indexes. Changes nothing that is there.
void ensureSchema(PgConnection &db);

// The interface language of the login role (its own settings row), or nullopt when it has none yet; and
// the saving of it, which makes the row when needed.
std::optional<int> savedLanguage(PgConnection &db);
void saveLanguage(PgConnection &db, int lang);

// One entry as the readers hand them over: the headword's and the article's bytes.
struct ServerEntry {
    std::string headword;
    std::string article;
    std::int64_t code = 0; // kept as given (rows carried over by an append); 0: the next code
};

struct TableImportResult {
    std::int64_t rows = 0;
    double seconds = 0;
    // Of those, the time until every row and article-index row had been streamed in; the rest is the word
    // list and the index of near spellings, made here and streamed, the server building the indexes, and
    // the swap.
    double streamSeconds = 0;
    // Articles with more distinct words than the server's article index holds in a line (its tsvector type):
    // they are kept whole and found by their other words, but the words past what fits are not searched.
    std::int64_t articlesIndexedInPart = 0;
    std::vector<std::int64_t> codesIndexedInPart; // the first few of them
};

// How long an import waits for what others hold: another import (the editors' lock), and the readers whose
// open transactions keep the old tables at the swap. onWait hears once that another import is at work (its
// server process).
struct ImportWaits {
    int lockWaitMilliseconds = 60000;
    std::function<void(std::int64_t holder)> onWait;
};

// An import into the dictionary on a server. For its whole life it holds the editors' lock (one import at a
// time per database; a table only editors may lock, so no reader can hold imports up), each direction it is
// given is streamed into a new generation of tables beside the live one, and commit() puts every generation
// built in place in one transaction: a reader sees the old dictionary or the new one, never a mix and never
// one direction changed without the other. Ended without commit() (a failure, an exception from a reader),
// it drops what it built and the live dictionary stays as it was.
class ServerImport {
public:
    // Takes the editors' lock, waiting at most waits.lockWaitMilliseconds for another import. Throws
    // EngineError.
    ServerImport(PgConnection &db, ImportWaits waits);
    ~ServerImport();
    ServerImport(const ServerImport &) = delete;
    ServerImport &operator=(const ServerImport &) = delete;

    // Streams the entries `next` yields (false at the end) into a new generation of the table, numbered 1,
    // 2, ... in that order (an entry that brings its code keeps it, and the numbering goes on after it): the
    // rows, the sorted word list with folded keys, the article index and the index of near spellings, with
    // COPY. Duplicate headwords are refused unless allowed.
    TableImportResult build(DictTable table, const std::function<bool(ServerEntry &)> &next,
                            bool allowDuplicates);
    // The swap: every generation built takes the live one's place, and `alsoInTransaction` runs in the same
    // transaction. It waits for readers' open transactions in short turns, letting other readers through
    // between them, and gives up after the lock wait with the old dictionary in place.
    void commit(const std::function<void(PgConnection &)> &alsoInTransaction = {});

private:
    void takeImportLock();
    void dropBuilt() noexcept;

    PgConnection &m_db;
    ImportWaits m_waits;
    PgConnection m_lockDb; // holds the editors' lock in a transaction of its own
    std::string m_setRole; // SET ROLE to the importing role, for the other connections
    std::vector<std::pair<DictTable, std::int64_t>> m_built; // each generation built and its rows
    bool m_committed = false;
};

// One table replaced as a ServerImport of it alone does.
TableImportResult importTable(PgConnection &db, DictTable table,
                              const std::function<bool(ServerEntry &)> &next, bool allowDuplicates);

} // namespace store::server
