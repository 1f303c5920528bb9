/*
 * Turns a statement pattern into the SQL text for one dictionary table by replacing its marks one
 * kind after another.
 */
#include "store/core/tablenames.h"

#include <utility>

namespace store {

std::string sql(std::string_view pattern, DictTable table) {
    std::string text(pattern);
    for (const auto &[mark, name] : {std::pair{std::string_view("%TABLE%"), tableName(table)},
                                     std::pair{std::string_view("%LIST%"), wordListTable(table)},
                                     std::pair{std::string_view("%NEAR%"), nearIndexTable(table)}}) {
        // The search resumes at the inserted name, which holds no mark.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), name);
    }
    return text;
}

} // namespace store
