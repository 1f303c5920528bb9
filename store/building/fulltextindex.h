// Writing and checking a table's article index (store/core/fulltext.h). The builder gathers the articles of
// every row it writes into a table, carried over or read, and writes the index once they are all in place,
// so a store built, imported, appended to or refilled always holds an index of exactly its articles. The
// check rebuilds nothing: it compares what the index holds with what the table's articles give, and reads
// only.
#pragma once

#include "store/core/tablenames.h"

#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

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

// A table's articles folded into their index columns on a thread of their own while the table's rows are
// written (the engine's writing keeps one core busy), so that once the rows are in only the index is left
// to write. The index holds what add() was given: every row of the table must pass through it, and nothing
// else may change the table's articles.
class ArticleGatherer {
public:
    explicit ArticleGatherer(DictTable table);
    ~ArticleGatherer();
    ArticleGatherer(const ArticleGatherer &) = delete;
    ArticleGatherer &operator=(const ArticleGatherer &) = delete;

    // A row written, and its article (null when it has none). Throws StoreError for a code the index
    // cannot hold, and rethrows a failure of the folding so far.
    void add(qint64 code, const QByteArray *text);

    // Once the last row is written: the rest of the folding and the index made in memory, on threads of
    // their own while this one goes on with other work (the index needs the database again only to be
    // written). Reads the store's page size; writeFullTextIndex calls it when no one has.
    void prepareIndex(SqlDatabase &db);

private:
    struct Work;
    std::unique_ptr<Work> m_work;
    friend void writeFullTextIndex(SqlDatabase &, DictTable, ArticleGatherer &,
                                   const std::function<void(qint64, qint64)> &);
};

// As above, from the articles gathered (once: the gatherer is spent). `progress` hears (rows done, rows in
// all), from the wait for the last of the folding on.
void writeFullTextIndex(SqlDatabase &db, DictTable table, ArticleGatherer &gathered,
                        const std::function<void(qint64 done, qint64 total)> &progress = {});

// Whether a name in the store belongs to an article index (the index table or the engine's tables behind it).
bool isFullTextObject(const QString &name);

// Checks the table's index against its articles: present, one index row for each article that holds a
// word and no other, the same words in each column of each row (their counts row by row, and a checksum of
// every word of every row). Adds a line or two for the reader and a line per problem; throws StoreError.
void checkFullTextIndex(SqlDatabase &db, DictTable table, QStringList &lines, QStringList &problems);

} // namespace store
