/*
 * Reads and writes the records of which source files filled the dictionary tables, and sums up one
 * table as a row count plus its sources. summarizeTable builds on readSourceRecords, which
 * separates a store without a readable record (nullopt) from one whose record is merely empty.
 */
#include "store/building/storesources.h"

#include "store/file/sqlite.h"

namespace store {

namespace {

std::optional<DictTable> tableNamed(const QByteArray &name) {
    for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik})
        if (name == tableName(table))
            return table;
    return std::nullopt;
}

bool hasTable(SqlDatabase &db, const char *name) {
    SqlStatement q = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    q.bindText(1, QString::fromLatin1(name));
    return q.step();
}

} // namespace

std::optional<std::vector<SourceRecord>> readSourceRecords(SqlDatabase &db) {
    if (!hasTable(db, kSourcesTable))
        return std::nullopt;
    std::vector<SourceRecord> records;
    // Declared outside the try so that only a failing prepare means no record; a StoreError while
    // stepping through the rows still reaches the caller.
    SqlStatement q;
    try {
        q = db.prepare("SELECT tbl, file, format, rows, imported FROM sorbek_sources ORDER BY rowid");
    } catch (const StoreError &) {
        // A table of that name but not of our columns (verify names it): no record we can read.
        return std::nullopt;
    }
    while (q.step()) {
        const std::optional<DictTable> table = tableNamed(q.bytes(0));
        if (!table)
            continue; // the check names such a row; the window has no table to show it under
        SourceRecord record;
        record.table = *table;
        record.file = QString::fromUtf8(q.bytes(1));
        record.format = QString::fromUtf8(q.bytes(2));
        record.rows = q.int64(3);
        record.imported = QDateTime::fromString(QString::fromUtf8(q.bytes(4)), Qt::ISODate);
        records.push_back(std::move(record));
    }
    return records;
}

void writeSourceRecords(SqlDatabase &db, const std::vector<SourceRecord> &records) {
    SqlStatement add = db.prepare(
        "INSERT INTO sorbek_sources (tbl, file, format, rows, imported) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const SourceRecord &record : records) {
        add.bindText(1, QString::fromLatin1(tableName(record.table)));
        add.bindText(2, record.file);
        add.bindText(3, record.format);
        add.bind(4, record.rows);
        add.bindText(5, record.imported.toUTC().toString(Qt::ISODate));
        add.step();
        // One statement serves every record, and SQLite refuses new bindings on a stepped
        // statement until it is reset.
        add.reset();
    }
}

TableSummary summarizeTable(SqlDatabase &db, DictTable table) {
    TableSummary summary;
    bool listCurrent = false;
    {
        SqlStatement valid = db.prepare("SELECT valid FROM sorbek_lists WHERE name = ?1");
        valid.bindText(1, QString::fromLatin1(tableName(table)));
        // No row for the table, or any value but 1, counts as not current and leads to the full
        // count below.
        listCurrent = valid.step() && valid.int64(0) == 1;
    }
    // Positions start at 0, so a list ending at pos 4 gives 5 rows; max() over an empty list is
    // null, which coalesce turns into 0.
    SqlStatement count =
        db.prepare(listCurrent ? QByteArray("SELECT coalesce(max(pos) + 1, 0) FROM ") + wordListTable(table)
                               : QByteArray("SELECT count(*) FROM ") + tableName(table));
    if (count.step())
        summary.rows = count.int64(0);
    if (auto records = readSourceRecords(db)) {
        // Engaged even if no record matches, so an empty list means a record is kept but names no
        // source for this table.
        summary.sources.emplace();
        for (SourceRecord &record : *records)
            if (record.table == table)
                summary.sources->push_back(std::move(record));
    }
    return summary;
}

} // namespace store
