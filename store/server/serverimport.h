// Import of source files (the readers of store/building) into the store on a server: the entries of every
// file of a table, in the order given, replace the table (serverstore.h importTable).
#pragma once

#include "formats/entrysource.h"
#include "store/server/serverstore.h"

#include <memory>
#include <vector>

namespace store::server {

// Throws SourceError for bad input, EngineError for a failure on the server; the old table then stays.
TableImportResult importSources(PgConnection &db, DictTable table,
                                std::vector<std::unique_ptr<EntrySource>> sources, bool allowDuplicates);

} // namespace store::server
