/*
 * Builds the sorted headword list of a dictionary table: all rows are read into memory, sorted
 * there and written out with their rank. Sorting happens here and not in SQL because the order
 * applies to the headword as read, after its blanks and zero byte are dealt with. The flag in
 * sorbek_lists ties the two public functions together: an in-store rebuild sets it as its last
 * database step, and wordListIsCurrent reads it.
 */
#include "store/wordindex.h"

#include "store/sqlite.h"
#include "store/utf8field.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace store {

namespace {
struct Entry {
    std::optional<QByteArray> word;
    qint64 code;
};

// Byte order of the headword as read (null first), then code, so equal headwords keep a stable order.
bool entryLess(const Entry &a, const Entry &b) {
    if (a.word.has_value() != b.word.has_value())
        return !a.word.has_value();
    if (a.word) {
        const QByteArray &x = *a.word;
        const QByteArray &y = *b.word;
        // memcmp compares bytes as unsigned, so letters outside ASCII sort after ASCII ones; when
        // one word begins the other, the shorter comes first.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c != 0)
            return c < 0;
        if (x.size() != y.size())
            return x.size() < y.size();
    }
    return a.code < b.code;
}

// SQLite cannot bind table names as parameters, so they are put into the text. A placeholder may
// also be part of a longer name, as in the index names below.
QByteArray sql(const char *pattern, DictTable table) {
    return QByteArray(pattern)
        .replace("%TABLE%", tableName(table))
        .replace("%LIST%", wordListTable(table));
}
} // namespace

bool wordListIsCurrent(SqlDatabase &db, DictTable table) {
    // A table without a row in sorbek_lists counts as not current.
    SqlStatement q = db.prepare("SELECT valid FROM sorbek_lists WHERE name = ?1");
    q.bindText(1, QString::fromLatin1(tableName(table)));
    return q.step() && q.int64(0) == 1;
}

void rebuildWordList(SqlDatabase &db, DictTable table, ListPlacement placement,
                     const std::function<void(qint64, qint64)> &progress) {
    std::vector<Entry> entries;
    {
        SqlStatement count = db.prepare(sql("SELECT count(*) FROM %TABLE%", table).constData());
        if (count.step())
            entries.reserve(size_t(count.int64(0)));
        SqlStatement rows = db.prepare(sql("SELECT wrd, code FROM %TABLE%", table).constData());
        while (rows.step()) {
            Entry e{std::nullopt, rows.int64(1)};
            if (!rows.isNull(0))
                e.word = characterValueBytes(rows.bytes(0));
            entries.push_back(std::move(e));
        }
    }
    std::sort(entries.begin(), entries.end(), entryLess);

    if (placement == ListPlacement::InMemory) {
        // This must come before the table is made, since SQLite deletes existing temporary tables
        // when the setting changes. If it is already MEMORY, a list built earlier for the other
        // table stays.
        db.exec("PRAGMA temp_store = MEMORY");
        db.exec(sql("DROP TABLE IF EXISTS temp.%LIST%;"
                    "CREATE TEMP TABLE %LIST% (pos INTEGER PRIMARY KEY, wrd BLOB, code INTEGER NOT NULL);",
                    table)
                    .constData());
    } else {
        // The indexes go before the rows are replaced and are made again after the inserts, which
        // is cheaper than updating them row by row.
        db.exec(sql("DROP INDEX IF EXISTS %LIST%_wrd; DROP INDEX IF EXISTS %LIST%_code;"
                    "DELETE FROM main.%LIST%;",
                    table)
                    .constData());
    }

    const QByteArray schemaName = placement == ListPlacement::InMemory ? "temp" : "main";
    SqlStatement insert =
        db.prepare(sql("INSERT INTO " + schemaName + ".%LIST% (pos, wrd, code) VALUES (?1, ?2, ?3)", table)
                       .constData());
    const qint64 total = qint64(entries.size());
    // Ranks start at 0 and follow the sorted order, so reading by pos gives the list order.
    for (qint64 pos = 0; pos < total; ++pos) {
        const Entry &e = entries[size_t(pos)];
        insert.bind(1, pos);
        if (e.word)
            insert.bindBlob(2, *e.word);
        else
            insert.bindNull(2);
        insert.bind(3, e.code);
        insert.step();
        insert.reset();
        // Reports come at rows 0, 65536, 131072 and so on; the call at the end reports completion
        // after the indexes are built.
        if (progress && (pos % 65536 == 0))
            progress(pos, total);
    }
    db.exec(sql("CREATE INDEX " + schemaName + ".%LIST%_wrd ON %LIST% (wrd);"
                "CREATE INDEX " + schemaName + ".%LIST%_code ON %LIST% (code);",
                table)
                .constData());
    // The flag is set only once rows and indexes are in place. It describes the list inside the
    // store, so an in-memory build leaves it alone.
    if (placement == ListPlacement::InStore) {
        SqlStatement mark = db.prepare("UPDATE sorbek_lists SET valid = 1 WHERE name = ?1");
        mark.bindText(1, QString::fromLatin1(tableName(table)));
        mark.step();
    }
    if (progress)
        progress(total, total);
}

} // namespace store
