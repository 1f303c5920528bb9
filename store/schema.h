// Layout of the store file: the two dictionary tables, the settings and users tables, and the sorted word
// lists derived from the dictionary tables. Shared by the builder, the datasets and the checks.
#pragma once

#include <QString>

namespace store {

class SqlDatabase;

// The two dictionary tables. Only these names ever reach SQL text; nothing from outside does.
enum class DictTable { Ru, Tj };

const char *tableName(DictTable table);      // "acr_wt_ru" / "acr_wt_tj"
const char *wordListTable(DictTable table);  // "acr_wt_ru_list" / "acr_wt_tj_list"

// The user the program connects as.
inline constexpr const char *kStoreUserDefault = "adsSys";
// The store file inside the dictionary directory.
inline constexpr const char *kStoreFileName = "sorbek.ADD";

// Creates every table, index and trigger of an empty store.
void createSchema(SqlDatabase &db);

} // namespace store
