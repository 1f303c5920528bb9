// Read-only access to a store for the command-line tools: opens the file without ever writing to it and
// answers the search box's question (which headwords match a word, in list order) plus articles by code.
// Searches use a table's sorted word list while it is current, else the dictionary table itself (same
// answers, slower); nothing is ever rebuilt or written. Failures are StoreError with the connection's codes.
#pragma once

#include "store/schema.h"
#include "store/sqlite.h"
#include "store/utf8field.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace store {

// A matching headword: its bytes as the reader sees them (trailing blanks dropped, cut at a zero byte) and
// the code of its row.
struct HeadwordHit {
    QByteArray bytes;
    qint64 code = 0;
};

enum class HeadwordMatch {
    Prefix, // headwords that begin with the key
    Exact,  // headwords equal to the key
};

class StoreReader {
public:
    // Opens the store file read-only and unlocks it. Throws StoreError: kStoreNotFound (no such file, or it
    // cannot be opened), kBadLogin (the password does not unlock it), kStoreBusy (locked by another process),
    // or the engine's own code and text.
    static StoreReader open(const QString &storePath, const QByteArray &password);

    // As connecting does: the user must exist (else kBadLogin) and not be blocked (else kUserBlocked).
    void requireUser(const QString &userName);

    SqlDatabase &database() { return m_db; }

    // False when the table's word list is out of date or missing; searches then read the table itself.
    bool usesWordList(DictTable table);

    // Headwords that match the key bytes, in word-list order (bytes, then code), at most `limit` of them.
    // Null headwords match nothing.
    std::vector<HeadwordHit> findHeadwords(DictTable table, const QByteArray &key, HeadwordMatch match,
                                           qint64 limit);

    // The search box's rule for a typed word: the word encoded as the headword field stores it (its first
    // kHeadwordFieldSize bytes, trailing blanks dropped), case-exact; when nothing matches, the word in lower
    // case.
    std::vector<HeadwordHit> lookUp(DictTable table, const QString &word, HeadwordMatch match, qint64 limit);

    // The article of the row with this code, read by the store's reading rule; nullopt for a null or empty
    // article and for a code that no row has.
    FieldText article(DictTable table, qint64 code);

private:
    explicit StoreReader(SqlDatabase db) : m_db(std::move(db)) {}

    SqlDatabase m_db;
    std::array<std::optional<bool>, 2> m_listCurrent;
};

// What went wrong when a store could not be opened, in English, naming the store path; never the password.
QString describeOpenFailure(const StoreError &error, const QString &storePath);

} // namespace store
