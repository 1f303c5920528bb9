/*
 * Answers the dictionary's reads over one SQLite connection. Calls that depend on the word list go
 * through a Direction, built the first time its table is asked for and kept with its prepared
 * statements and row count. Whether that Direction uses the word list or the table decides which
 * SQL the later calls run, so the kept parts must be dropped together when the choice changes.
 * openFile yields the keyed connection that the constructor then takes over.
 */
#include "store/core/filestore.h"

#include "store/core/secretfile.h"

namespace store {

// What is kept for one table between calls. The SQL in block and the value in rowCount both follow
// from search.usesWordList(), so they are valid only together with this search object.
struct FileStore::Direction {
    Direction(Database &db, DictTable table, bool listsCurrent)
        : search(db, table,
                 listsCurrent ? WordListSearch::ListState::Current : WordListSearch::ListState::Check) {}
    WordListSearch search;
    Statement block;
    Statement row;
    std::optional<std::int64_t> rowCount;
};

namespace {
// Leaves a kept statement ready for its next run however the read ends.
struct Rewind {
    Statement &statement;
    ~Rewind() { statement.reset(); }
};

SettingValue columnValue(const Statement &q, int column) {
    if (q.isNull(column))
        return std::monostate();
    if (q.isInteger(column))
        return q.int64(column);
    return std::string(q.bytes(column));
}
} // namespace

Database FileStore::openFile(const StoreAddress &address, const OpenRequest &request, Database::Mode mode) {
    requireStoreFile(address.location);
    std::optional<std::string> password = request.password;
    if (!password) {
        KeyFileProblem problem;
        password = readSecretLine(address.keyFile, &problem);
        if (!password)
            throw KeyFileError(problem, address.keyFile);
    }
    // Wipes the local copy of the password whether openStore returns or throws. Declared after the
    // password, it is destroyed first, while the string still exists. A password given in the
    // request stays with the caller, unwiped.
    struct Forget {
        std::string &secret;
        ~Forget() { wipeSecret(secret); }
    } forget{*password};
    std::optional<std::string_view> user;
    if (!request.user.empty())
        user = request.user;
    return openStore(address.location, *password, mode, user);
}

FileStore::FileStore(Database db, std::string name) : m_db(std::move(db)), m_name(std::move(name)) {}

// The directions' statements go before the connection they belong to.
FileStore::~FileStore() {
    for (auto &d : m_directions)
        d.reset();
}

FileStore::Direction &FileStore::direction(DictTable table) {
    // Slot 0 is TajikRussian; any other table value shares slot 1.
    auto &d = m_directions[table == DictTable::TajikRussian ? 0 : 1];
    if (!d)
        d = std::make_unique<Direction>(m_db, table, m_listsCurrent);
    return *d;
}

// Dropping both directions discards statements and row counts that may have been made for reading
// the table itself. The next call to direction() rebuilds them with ListState::Current, which is
// why the flag must be set before any further read.
void FileStore::listsMadeCurrent() {
    for (auto &d : m_directions)
        d.reset();
    m_listsCurrent = true;
}

DirectionState FileStore::state(DictTable table) {
    Direction &d = direction(table);
    return {d.search.usesWordList(), d.search.foldsLetters()};
}

std::int64_t FileStore::rowCount(DictTable table) {
    Direction &d = direction(table);
    if (!d.rowCount) {
        // List positions start at 0, so a last position of 41 means 42 rows. On an empty list
        // max(pos) is null, and so is the sum, which the next line turns into 0.
        Statement count = m_db.prepare(
            sql(d.search.usesWordList() ? "SELECT max(pos) + 1 FROM %LIST%" : "SELECT count(*) FROM %TABLE%",
                table));
        d.rowCount = count.step() && !count.isNull(0) ? count.int64(0) : 0;
    }
    return *d.rowCount;
}

std::vector<HeadwordHit> FileStore::rowsAt(DictTable table, std::int64_t position, std::int64_t count) {
    Direction &d = direction(table);
    std::vector<HeadwordHit> rows;
    const bool list = d.search.usesWordList();
    // Both forms take the same two parameters: position 200 and count 50 select pos 200 to 249
    // from the list, or skip 200 rows of the sorted table and read 50.
    if (!d.block.isValid())
        d.block =
            m_db.prepare(sql(list ? "SELECT wrd, code FROM %LIST% WHERE pos >= ?1 AND pos < ?1 + ?2"
                                  // Without a current list (a store that may not be written): the
                                  // table in the list's order, read by rank.
                                  : "SELECT wrd, code FROM %TABLE% ORDER BY wrd, code LIMIT ?2 OFFSET ?1",
                             table));
    // Set up before binding, so a bind or step that throws also leaves the statement reset.
    const Rewind rewind{d.block};
    d.block.bindInt(1, position).bindInt(2, count);
    while (d.block.step()) {
        HeadwordHit hit;
        hit.isNull = d.block.isNull(0);
        if (!hit.isNull)
            hit.bytes = std::string(d.block.bytes(0));
        hit.code = d.block.isNull(1) ? 0 : d.block.int64(1);
        // The rank is counted from the requested position, since the table form returns no
        // position column.
        hit.position = position + std::int64_t(rows.size());
        rows.push_back(std::move(hit));
    }
    return rows;
}

std::vector<HeadwordHit> FileStore::find(DictTable table, std::string_view key, Match match,
                                         std::int64_t limit) {
    return direction(table).search.find(key, match, limit);
}

std::vector<HeadwordHit> FileStore::findFolded(DictTable table, std::string_view foldedKey, Match match,
                                               std::int64_t limit) {
    return direction(table).search.findFolded(foldedKey, match, limit);
}

std::vector<HeadwordEntry> FileStore::findEntries(DictTable table, std::string_view key, Match match,
                                                  std::int64_t limit, bool folded) {
    WordListSearch &search = direction(table).search;
    std::vector<HeadwordEntry> entries;
    // One read transaction for the hits and their articles.
    m_db.exec("BEGIN");
    try {
        for (HeadwordHit &hit :
             folded ? search.findFolded(key, match, limit) : search.find(key, match, limit)) {
            // The article is fetched before the hit is moved into the entry.
            std::optional<std::string> article = search.article(hit.code);
            entries.push_back({std::move(hit), std::move(article)});
        }
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
    m_db.exec("COMMIT");
    return entries;
}

std::optional<std::int64_t> FileStore::positionOfCode(DictTable table, std::int64_t code) {
    return direction(table).search.positionOfCode(code);
}

std::optional<std::int64_t> FileStore::firstCode(DictTable table) {
    Statement q = m_db.prepare(sql("SELECT min(code) FROM %TABLE%", table));
    // min() over an empty table still returns one row, holding null, so a successful step alone
    // does not prove there is a code.
    if (q.step() && !q.isNull(0))
        return q.int64(0);
    return std::nullopt;
}

std::optional<DictionaryStore::Row> FileStore::row(DictTable table, std::int64_t code) {
    Direction &d = direction(table);
    if (!d.row.isValid())
        d.row = m_db.prepare(sql("SELECT wrd, text FROM %TABLE% WHERE code = ?1", table));
    // One step leaves the SELECT unfinished when a row is found; without the reset it would keep
    // its read open and SQLite would refuse the next bind. The values are copied into r before
    // this runs.
    const Rewind rewind{d.row};
    d.row.bindInt(1, code);
    if (!d.row.step())
        return std::nullopt;
    Row r;
    if (!d.row.isNull(0))
        r.headword = std::string(d.row.bytes(0));
    if (!d.row.isNull(1))
        r.article = std::string(d.row.bytes(1));
    return r;
}

std::vector<Suggestion> FileStore::suggest(DictTable table, std::u16string_view typed) {
    return suggestHeadwords(m_db, table, direction(table).search.usesWordList(), typed);
}

bool FileStore::hasNearIndex(DictTable table) {
    return store::hasNearIndex(m_db, table);
}

fulltext::Result FileStore::findInArticles(DictTable table, std::u16string_view query, std::size_t limit) {
    // A Search remembers whether the index exists and its frequent words. This one lasts for a
    // single call, so nothing remembered can go stale between searches.
    return fulltext::Search(m_db, table).find(query, limit);
}

std::vector<std::string> FileStore::settingsColumns() {
    std::vector<std::string> names;
    Statement columns = m_db.prepare("PRAGMA table_info(Setups)");
    while (columns.step())
        names.emplace_back(columns.bytes(1));
    // SQLite answers table_info for a missing table with no rows instead of an error, so the
    // absence has to be reported here.
    if (names.empty())
        throw EngineError(1, "no such table: Setups");
    return names;
}

std::optional<SettingsRow> FileStore::settingsRow() {
    // Only the row with the lowest rowid counts as the settings; further rows are ignored.
    Statement q = m_db.prepare("SELECT * FROM Setups ORDER BY rowid LIMIT 1");
    if (!q.step())
        return std::nullopt;
    SettingsRow row;
    for (int c = 0; c < q.columnCount(); ++c)
        row.emplace_back(q.columnName(c), columnValue(q, c));
    return row;
}

void FileStore::writeSettings(const SettingsRow &) {
    // Code 8 is SQLite's own SQLITE_READONLY, so callers see the same code as for a refused write.
    throw EngineError(8, "the store " + m_name + " was opened for reading; nothing was written");
}

} // namespace store
