/*
 * Turns a list of source files into the pull function that importTable takes, handing out one
 * entry per call and moving through the files in order.
 */
#include "store/server/serverimport.h"

namespace store::server {

TableImportResult importSources(PgConnection &db, DictTable table,
                                std::vector<std::unique_ptr<EntrySource>> sources, bool allowDuplicates) {
    size_t current = 0;
    bool opened = false;
    SourceEntry entry;
    const auto next = [&](ServerEntry &out) {
        while (current < sources.size()) {
            if (!opened) {
                sources[current]->open();
                opened = true;
            }
            if (sources[current]->next(entry)) {
                out.headword.assign(entry.headword.constData(), size_t(entry.headword.size()));
                out.article.assign(entry.article.constData(), size_t(entry.article.size()));
                out.code = 0;
                return true;
            }
            // An exhausted source only advances the index, and the loop tries the following one,
            // so a file without entries is passed over.
            ++current;
            opened = false;
        }
        return false;
    };
    return importTable(db, table, next, allowDuplicates);
}

} // namespace store::server
