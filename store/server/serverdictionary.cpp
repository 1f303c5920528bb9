/*
 * Answers dictionary lookups and keeps the language setting on a PostgreSQL server. Once the store
 * is open, work that needs the server goes through run, which renews a lost connection first and
 * turns an unreachable server into StoreUnreachable. Word queries are passed on to one
 * ServerSearch per table, while first codes and single rows are read here by SQL. They share the
 * one connection m_db.
 */
#include "store/server/serverdictionary.h"

#include "store/server/serverstore.h"

namespace store::server {

namespace {
size_t slot(DictTable table) {
    return table == DictTable::TajikRussian ? 0 : 1;
}
constexpr const char *kLangColumn = "Lang";
} // namespace

// The name is built from the string without its password; the connection needs the full one. A
// failure to open leaves the constructor as thrown, since run is not involved.
ServerStore::ServerStore(const std::string &conninfo)
    : m_conninfo(conninfo), m_name(describeTarget(withoutPassword(conninfo))),
      m_db(openServerStore(m_conninfo)) {}

template <typename Work> auto ServerStore::run(Work &&work) -> decltype(work()) {
    try {
        // This sees only a loss already noticed, so work can still fail on a dead connection. It
        // is then not repeated; the next call connects again.
        if (!m_db.isHealthy())
            m_db = PgConnection::connect(m_conninfo);
        return work();
    } catch (const StoreUnreachable &) {
        throw;
    } catch (const EngineError &e) {
        // Other codes, such as kBadLogin from connecting, pass through unchanged and leave m_db as
        // it is.
        if (e.code() != kStoreBusy)
            throw;
        m_db = PgConnection(); // connected afresh by the next call
        throw StoreUnreachable(e.what());
    }
}

ServerSearch &ServerStore::search(DictTable table) {
    std::optional<ServerSearch> &s = m_searches[slot(table)];
    // Made on first use and kept when run replaces the connection, so whatever a ServerSearch
    // remembers outlives the connection it was learnt on.
    if (!s)
        s.emplace(m_db, table);
    return *s;
}

DirectionState ServerStore::state(DictTable) {
    // An import writes the word list and its folded keys with the table, in the same transaction.
    return {true, true};
}

// search is called inside the work, so that a ServerSearch made on first use also comes after the
// connection check and has its errors translated.
std::int64_t ServerStore::rowCount(DictTable table) {
    return run([&] { return search(table).rowCount(); });
}

std::vector<HeadwordHit> ServerStore::rowsAt(DictTable table, std::int64_t position, std::int64_t count) {
    return run([&] { return search(table).rowsAt(position, count); });
}

std::vector<HeadwordHit> ServerStore::find(DictTable table, std::string_view key, Match match,
                                           std::int64_t limit) {
    return run([&] { return search(table).find(key, match, limit); });
}

std::vector<HeadwordHit> ServerStore::findFolded(DictTable table, std::string_view foldedKey, Match match,
                                                 std::int64_t limit) {
    return run([&] { return search(table).findFolded(foldedKey, match, limit); });
}

// The key is passed on as given, so with folded set the caller must have folded it already.
std::vector<HeadwordEntry> ServerStore::findEntries(DictTable table, std::string_view key, Match match,
                                                    std::int64_t limit, bool folded) {
    return run([&] {
        return folded ? search(table).findFoldedWithArticles(key, match, limit)
                      : search(table).findWithArticles(key, match, limit);
    });
}

std::optional<std::int64_t> ServerStore::positionOfCode(DictTable table, std::int64_t code) {
    return run([&] { return search(table).positionOfCode(code); });
}

std::optional<std::int64_t> ServerStore::firstCode(DictTable table) {
    return run([&]() -> std::optional<std::int64_t> {
        // min over an empty table still returns one row, holding null, hence the isNull test. The
        // result is asked for as text, so int64 parses digits.
        const PgResult r = m_db.exec(sql("SELECT min(code) FROM %TABLE%", table), {}, true);
        return r.rows() > 0 && !r.isNull(0, 0) ? std::optional(r.int64(0, 0)) : std::nullopt;
    });
}

std::optional<DictionaryStore::Row> ServerStore::row(DictTable table, std::int64_t code) {
    return run([&]() -> std::optional<Row> {
        // No row gives nullopt, while a null column only leaves its field as Row sets it up. The
        // bytes are copied into strings because the views end with r.
        const PgResult r = m_db.exec(sql("SELECT wrd, text FROM %TABLE% WHERE code = $1", table), {code});
        if (r.rows() == 0)
            return std::nullopt;
        Row found;
        if (!r.isNull(0, 0))
            found.headword = std::string(r.bytes(0, 0));
        if (!r.isNull(0, 1))
            found.article = std::string(r.bytes(0, 1));
        return found;
    });
}

std::vector<Suggestion> ServerStore::suggest(DictTable table, std::u16string_view typed) {
    return run([&] { return search(table).suggest(typed); });
}

bool ServerStore::hasNearIndex(DictTable table) {
    return run([&] { return search(table).hasNearIndex(); });
}

fulltext::Result ServerStore::findInArticles(DictTable table, std::u16string_view query, std::size_t limit) {
    return run([&] { return search(table).findInArticles(query, limit); });
}

std::vector<std::string> ServerStore::settingsColumns() {
    return {kLangColumn};
}

std::optional<SettingsRow> ServerStore::settingsRow() {
    const std::optional<int> lang = run([&] { return savedLanguage(m_db); });
    if (!lang)
        return std::nullopt;
    // Stored as int64 because writeSettings accepts the language only in that type.
    return SettingsRow{{kLangColumn, std::int64_t(*lang)}};
}

// Other columns and other value types are passed over without an error.
void ServerStore::writeSettings(const SettingsRow &changes) {
    for (const auto &change : changes)
        if (change.first == kLangColumn && std::holds_alternative<std::int64_t>(change.second)) {
            const int language = int(std::get<std::int64_t>(change.second));
            run([&] {
                saveLanguage(m_db, language);
                return true;
            });
        }
}

} // namespace store::server
