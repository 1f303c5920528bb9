// The dictionary store as every caller sees it, whatever keeps it: the word list of each direction in its
// order, the search box's searches, the articles, suggestions, search inside articles and the user's settings
// row. One implementation per engine; storefactory.h chooses one from the settings or the tool's --store.
// Plain C++, so the lean command-line lookup uses the same face as the program.
//
// Every failure is an EngineError carrying a connect code (storecodes.h) or the engine's own code and text;
// no text ever holds a password.
#pragma once

#include "store/core/database.h"
#include "store/core/fulltext.h"
#include "store/core/secretfile.h"
#include "store/core/storecodes.h"
#include "store/core/suggestions.h"
#include "store/core/tablenames.h"
#include "store/core/wordlistsearch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace store {

// Where a store is, as the settings or the tool's options give it. Only the factory reads `engine`.
struct StoreAddress {
    std::string engine;   // the engine's name as [STORE] ENGINE gives it; empty for the store file
    std::string location; // the store file's path, or what the engine takes to reach its store
    std::string keyFile;  // the key file of a store file
};

// How a caller means to use the store.
struct OpenRequest {
    enum class Access {
        Read,      // never writes, not even to bring derived data up to date (the tools)
        ReadWrite, // the program: brings stale word lists up to date and saves the settings row
    };
    Access access = Access::Read;
    // The user the store is opened as, where the engine keeps its own users (the store file's Users table);
    // empty: none is checked.
    std::string user;
    // A password the caller already holds (tests of the connect procedure), used instead of reading the key
    // file.
    std::optional<std::string> password;
};

// The store cannot be reached for now (a server gone away): the caller may try again later, and the next call
// after the store is back works without a new open. Code kStoreBusy.
class StoreUnreachable : public EngineError {
public:
    explicit StoreUnreachable(const std::string &text) : EngineError(kStoreBusy, text) {}
};

// The key file gave no password; the problem is kept for the caller's own words. Code kBadLogin.
class KeyFileError : public EngineError {
public:
    KeyFileError(const KeyFileProblem &problem, const std::string &keyFile)
        : EngineError(kBadLogin, describeKeyFileProblem(problem, keyFile)), m_problem(problem),
          m_keyFile(keyFile) {}
    const KeyFileProblem &problem() const { return m_problem; }
    const std::string &keyFile() const { return m_keyFile; }

private:
    KeyFileProblem m_problem;
    std::string m_keyFile;
};

// An entry with its article, read in the same snapshot as the hit.
struct HeadwordEntry {
    HeadwordHit hit;
    std::optional<std::string> article; // nullopt for a null or empty article
};

// A value of the settings row: null, a number or text.
using SettingValue = std::variant<std::monostate, std::int64_t, std::string>;
using SettingsRow = std::vector<std::pair<std::string, SettingValue>>;

// What a caller may want to tell about a direction's derived data.
struct DirectionState {
    bool wordListCurrent = true; // false: searches read the table itself (the same answers, slower)
    bool foldsLetters = true; // false: a store made before letter folding (no folded search, no suggestions)
};

class DictionaryStore {
public:
    virtual ~DictionaryStore() = default;
    DictionaryStore() = default;
    DictionaryStore(const DictionaryStore &) = delete;
    DictionaryStore &operator=(const DictionaryStore &) = delete;

    // The store as messages name it: the file's path, or the database and its host.
    virtual const std::string &name() const = 0;

    // True when what this object reads is no longer the store its address names (a new store file was
    // renamed over it): the caller opens the address again.
    virtual bool replaced() const = 0;

    virtual DirectionState state(DictTable table) = 0;

    // The word list: rows by rank, in blocks.
    virtual std::int64_t rowCount(DictTable table) = 0;
    virtual std::vector<HeadwordHit> rowsAt(DictTable table, std::int64_t position, std::int64_t count) = 0;

    // Headwords that match the key bytes (as the headword field stores a typed key), in word-list order.
    virtual std::vector<HeadwordHit> find(DictTable table, std::string_view key, Match match,
                                          std::int64_t limit) = 0;
    // The same by folded letters (letterfold.h): smallest folded form first. None when the store does not
    // fold (state().foldsLetters).
    virtual std::vector<HeadwordHit> findFolded(DictTable table, std::string_view foldedKey, Match match,
                                                std::int64_t limit) = 0;
    // find or findFolded (`folded`) with each hit's article, read in the same snapshot: an import that
    // replaces the table meanwhile never gives the headword of one dictionary with the article of another.
    virtual std::vector<HeadwordEntry> findEntries(DictTable table, std::string_view key, Match match,
                                                   std::int64_t limit, bool folded) = 0;

    virtual std::optional<std::int64_t> positionOfCode(DictTable table, std::int64_t code) = 0;
    // The smallest code of the table, nullopt for an empty one.
    virtual std::optional<std::int64_t> firstCode(DictTable table) = 0;
    // The headword's and the article's stored bytes of the row with this code (each nullopt for a null
    // value); nullopt when no row has it.
    struct Row {
        std::optional<std::string> headword;
        std::optional<std::string> article;
    };
    virtual std::optional<Row> row(DictTable table, std::int64_t code) = 0;

    // Up to kMaxSuggestions headwords within two edits of the typed text, closest first; none without an
    // index of near spellings (hasNearIndex).
    virtual std::vector<Suggestion> suggest(DictTable table, std::u16string_view typed) = 0;
    virtual bool hasNearIndex(DictTable table) = 0;

    // The ranked search inside articles (fulltext::Search::find); Result::noIndex for a store made before
    // articles were indexed.
    virtual fulltext::Result findInArticles(DictTable table, std::u16string_view query,
                                            std::size_t limit) = 0;

    // The user's settings row: its columns (throws when the store has no settings), the row itself
    // (nullopt when there is none yet), and the writing of changed values (made into a new row when there
    // is none) in one transaction.
    virtual std::vector<std::string> settingsColumns() = 0;
    virtual std::optional<SettingsRow> settingsRow() = 0;
    virtual void writeSettings(const SettingsRow &changes) = 0;
};

} // namespace store
