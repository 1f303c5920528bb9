// The dictionary store on a PostgreSQL server: the server engine's side of DictionaryStore. It keeps one
// connection and survives the server going away: a call made while the server cannot be reached throws
// StoreUnreachable, and the first call after it is back connects again by itself.
#pragma once

#include "store/core/dictionarystore.h"
#include "store/server/pgconnection.h"
#include "store/server/serversearch.h"

#include <array>
#include <optional>

namespace store::server {

class ServerStore : public DictionaryStore {
public:
    // Connects as every reader does (openServerStore: the login checked against the users table). Throws
    // EngineError with a connect code.
    explicit ServerStore(const std::string &conninfo);

    const std::string &name() const override { return m_name; }
    // An import swaps a server's tables in place under its readers: never replaced.
    bool replaced() const override { return false; }
    DirectionState state(DictTable table) override;

    std::int64_t rowCount(DictTable table) override;
    std::vector<HeadwordHit> rowsAt(DictTable table, std::int64_t position, std::int64_t count) override;
    std::vector<HeadwordHit> find(DictTable table, std::string_view key, Match match,
                                  std::int64_t limit) override;
    std::vector<HeadwordHit> findFolded(DictTable table, std::string_view foldedKey, Match match,
                                        std::int64_t limit) override;
    std::vector<HeadwordEntry> findEntries(DictTable table, std::string_view key, Match match,
                                           std::int64_t limit, bool folded) override;
    std::optional<std::int64_t> positionOfCode(DictTable table, std::int64_t code) override;
    std::optional<std::int64_t> firstCode(DictTable table) override;
    std::optional<Row> row(DictTable table, std::int64_t code) override;
    std::vector<Suggestion> suggest(DictTable table, std::u16string_view typed) override;
    bool hasNearIndex(DictTable table) override;
    fulltext::Result findInArticles(DictTable table, std::u16string_view query, std::size_t limit) override;

    // Each login role has a settings row of its own, of which the program keeps the interface language.
    std::vector<std::string> settingsColumns() override;
    std::optional<SettingsRow> settingsRow() override;
    void writeSettings(const SettingsRow &changes) override;

    // The connection itself, for the engine's own commands (import).
    PgConnection &connection() { return m_db; }

private:
    // Runs the work on the connection, connecting again first when it was lost.
    template <typename Work> auto run(Work &&work) -> decltype(work());
    ServerSearch &search(DictTable table);

    std::string m_conninfo;
    std::string m_name;
    PgConnection m_db;
    std::array<std::optional<ServerSearch>, 2> m_searches;
};

} // namespace store::server
