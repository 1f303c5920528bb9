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

namespace store::server {

// The group roles: readers read the dictionary and keep their own settings row; editors import.
inline constexpr const char *kReaderRole = "sorbek_reader";
inline constexpr const char *kEditorRole = "sorbek_editor";

// The SQL that creates the two group roles and grants them what they need in the database, for an
// administrator to run once (sorbek-tool pg-roles prints it).
std::string rolesSql(const std::string &databaseName);

// Connects as every reader does, then checks the login role against users: a role marked blocked there is
// kUserBlocked "User <role> is blocked". Throws EngineError with a connect code (see PgConnection::connect);
// a database without the dictionary's tables is kStoreNotFound.
PgConnection openServerStore(const std::string &conninfo);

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
};

// Replaces a dictionary table with the entries `next` yields (false at the end), numbered 1, 2, ... in that
// order (an entry that brings its code keeps it, and the numbering goes on after it): the rows, the sorted
// word list with folded keys and the article index are streamed with COPY into new tables, which take the old
// ones' places in one transaction. A reader sees the old dictionary or the new one, never a mix; a failure
// (also an exception from `next`) leaves the old one as it was. Duplicate headwords are refused unless
// allowed.
TableImportResult importTable(PgConnection &db, DictTable table,
                              const std::function<bool(ServerEntry &)> &next, bool allowDuplicates);

} // namespace store::server
