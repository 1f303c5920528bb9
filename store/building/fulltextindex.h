// Writing and checking a table's article index (store/core/fulltext.h). The builder writes it from the
// table's rows once they are all in place, so a store built, imported, appended to or refilled always holds
// an index of exactly its articles. The check rebuilds nothing: it compares what the index holds with what
// the table's articles give, and reads only.
#pragma once

#include "store/core/tablenames.h"

#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace store {

class SqlDatabase;

// Who writes the index's tables: we, in one pass, or the engine, row by row and merging (slower by far;
// kept to hold ours against).
enum class IndexWriter { Own, Engine };

// Creates the table's index and fills it from the table's articles, in place of any index it had; throws
// StoreError. `progress` hears (rows done, rows in all) now and then.
void writeFullTextIndex(SqlDatabase &db, DictTable table,
                        const std::function<void(qint64 done, qint64 total)> &progress = {},
                        IndexWriter writer = IndexWriter::Own);

// Whether a name in the store belongs to an article index (the index table or the engine's tables behind it).
bool isFullTextObject(const QString &name);

// Checks the table's index against its articles: present, one index row for each article that holds a
// word and no other, the same words in each column of each row (their counts row by row, and a checksum of
// every word of every row). Adds a line or two for the reader and a line per problem; throws StoreError.
void checkFullTextIndex(SqlDatabase &db, DictTable table, QStringList &lines, QStringList &problems);

} // namespace store
