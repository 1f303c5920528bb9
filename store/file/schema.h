// Layout of the store file: the two dictionary tables, the settings and users tables, and the sorted word
// lists derived from the dictionary tables. Shared by the builder, the datasets and the checks.
#pragma once

#include "store/core/tablenames.h"

namespace store {

class SqlDatabase;

// Creates every table, index and trigger of an empty store.
void createSchema(SqlDatabase &db);

// Where each table's entries came from: one row per source file an import or build read (the table, the
// file, its format, the rows it gave, when, as UTC ISO 8601). Optional: stores made before it was kept have
// none, and every reader takes its absence as "not recorded".
inline constexpr const char *kSourcesTable = "sorbek_sources";
void createSourcesTable(SqlDatabase &db);

} // namespace store
