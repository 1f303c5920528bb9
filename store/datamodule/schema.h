// Layout of the store file: the two dictionary tables, the settings and users tables, and the sorted word
// lists derived from the dictionary tables. Shared by the builder, the datasets and the checks.
#pragma once

#include "store/core/tablenames.h"

namespace store {

class SqlDatabase;

// Creates every table, index and trigger of an empty store.
void createSchema(SqlDatabase &db);

} // namespace store
