// The names in a store file that every reader and writer addresses: the two dictionary tables and their
// sorted word lists, the user the program connects as, the store file's name. Plain, for the lean lookup too.
#pragma once

#include <string>
#include <string_view>

namespace store {

// The two dictionary tables, named by direction: Tajik–Russian is `acr_wt_ru` (Tajik headwords, Russian
// articles), Russian–Tajik is `acr_wt_tj`. Only these names ever reach SQL text; nothing from outside does.
enum class DictTable { TajikRussian, RussianTajik };

constexpr const char *tableName(DictTable table) {
    return table == DictTable::TajikRussian ? "acr_wt_ru" : "acr_wt_tj";
}
constexpr const char *wordListTable(DictTable table) {
    return table == DictTable::TajikRussian ? "acr_wt_ru_list" : "acr_wt_tj_list";
}
// The index of near spellings that suggestions read (suggestions.h), written with the word list.
constexpr const char *nearIndexTable(DictTable table) {
    return table == DictTable::TajikRussian ? "acr_wt_ru_near" : "acr_wt_tj_near";
}

// A statement's text with %TABLE%, %LIST% and %NEAR% replaced by the names of the table, of its word list
// and of its index of near spellings.
std::string sql(std::string_view pattern, DictTable table);

// The user the program connects as.
inline constexpr const char *kStoreUserDefault = "adsSys";
// The store file inside the dictionary directory.
inline constexpr const char *kStoreFileName = "sorbek.ADD";

} // namespace store
