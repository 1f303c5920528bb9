// Derives a sorted word list from its dictionary table: rank, headword as the reader sees it, code.
// Used by the builder and, when a list is missing or stale, by the reader on opening the store.
#pragma once

#include "store/schema.h"

#include <functional>

namespace store {

class SqlDatabase;

enum class ListPlacement {
    InStore,    // rewrites the list inside the store file (the caller holds the write transaction)
    InMemory,   // builds a connection-private copy; for stores that cannot be written
};

// Progress is reported as (rows done, rows in all).
void rebuildWordList(SqlDatabase &db, DictTable table, ListPlacement placement,
                     const std::function<void(qint64, qint64)> &progress = {});

// True when the store's list for the table exists and no change has been made to the table since it was built.
bool wordListIsCurrent(SqlDatabase &db, DictTable table);

} // namespace store
