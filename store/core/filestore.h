// The dictionary store in an encrypted store file (SQLCipher): the file engine's side of DictionaryStore.
// Reads only; a writer of the settings row and of stale word lists derives from it (the program's
// store/engines/writablefilestore.h). Word lists are used while the store marks them current, else the
// tables themselves are read for the same answers.
#pragma once

#include "store/core/dictionarystore.h"

#include <array>
#include <memory>

namespace store {

class FileStore : public DictionaryStore {
public:
    // Opens the store file at address.location with the password from address.keyFile: the store first,
    // since a missing store is the more useful thing to hear about than a missing key. Throws EngineError
    // with a connect code (KeyFileError for the key file).
    static Database openFile(const StoreAddress &address, const OpenRequest &request, Database::Mode mode);

    FileStore(Database db, std::string name);
    ~FileStore() override;

    const std::string &name() const override { return m_name; }
    bool replaced() const override { return m_db.replacedOnDisk(); }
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

    std::vector<std::string> settingsColumns() override;
    std::optional<SettingsRow> settingsRow() override;
    // A store opened for reading is never written: throws.
    void writeSettings(const SettingsRow &changes) override;

protected:
    Database &database() { return m_db; }
    // A writer has made every word list current for this connection (in the store, or privately): they are
    // read as they are, whatever the store marks.
    void listsMadeCurrent();

private:
    struct Direction;
    Direction &direction(DictTable table);

    Database m_db;
    std::string m_name;
    std::array<std::unique_ptr<Direction>, 2> m_directions;
    bool m_listsCurrent = false;
};

} // namespace store
