// Derives a sorted word list from its dictionary table: rank, headword as the reader sees it, code.
// Used by the builder and, when a list is missing or stale, by the reader on opening the store.
#pragma once

#include "store/file/schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace store {

class SqlDatabase;

enum class ListPlacement {
    InStore,  // rewrites the list inside the store file (the caller holds the write transaction)
    InMemory, // builds a connection-private copy; for stores that cannot be written
};

// The headwords of one table as its word list keeps them (trailing blanks dropped, cut at a zero byte), with
// their codes: gathered row by row by whoever writes the rows, so the table need not be read back. Compact:
// one shared byte buffer and a fixed-size record per row.
class WordListKeys {
public:
    void reserve(qint64 rows);
    // Adds a row by its stored headword; nullptr is a null value.
    void add(const QByteArray *stored, qint64 code);
    void add(const QByteArray &stored, qint64 code) { add(&stored, code); }

    qint64 size() const { return qint64(m_keys.size()); }
    bool isNull(qint64 index) const { return m_keys[size_t(index)].length < 0; }
    // The key's bytes (empty for a null value); valid until the next add().
    QByteArrayView key(qint64 index) const;
    qint64 code(qint64 index) const { return m_keys[size_t(index)].code; }

private:
    friend void writeWordList(SqlDatabase &, DictTable, ListPlacement, WordListKeys &,
                              const std::function<void(qint64, qint64)> &);
    struct Key {
        quint64 prefix; // the first eight bytes, big-endian, zero-padded: most comparisons end here
        qint64 offset;  // into m_bytes
        qint64 code;
        qint32 length; // -1 for a null value
    };
    void sort();

    std::string m_bytes;
    std::vector<Key> m_keys;
};

// Progress is reported as (rows done, rows in all).
void rebuildWordList(SqlDatabase &db, DictTable table, ListPlacement placement,
                     const std::function<void(qint64, qint64)> &progress = {});

// Writes the list from keys gathered while the table was written (the same list rebuildWordList makes).
// Sorts `keys` in place.
void writeWordList(SqlDatabase &db, DictTable table, ListPlacement placement, WordListKeys &keys,
                   const std::function<void(qint64, qint64)> &progress = {});

// True when the store's list for the table exists and no change has been made to the table since it was
// built.
bool wordListIsCurrent(SqlDatabase &db, DictTable table);

} // namespace store
