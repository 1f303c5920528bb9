// What a store says about its dictionaries: each table's number of entries and the source files its entries
// came from (the sorbek_sources table the importer keeps; a store made before it was kept has no record).
// Reads only; failures are StoreError from the connection.
#pragma once

#include "store/file/schema.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace store {

class SqlDatabase;

struct SourceRecord {
    DictTable table = DictTable::TajikRussian;
    QString file;   // the path as the import was given it, made absolute ("-" for standard input)
    QString format; // a name sourceFormatNamed() knows: "tsv", "tabfile", "dsl", "stardict", "dictd"
    qint64 rows = 0;
    QDateTime imported; // UTC
};

struct TableSummary {
    qint64 rows = 0;
    // The table's sources in the order they were read; nullopt when the store keeps no record at all.
    std::optional<std::vector<SourceRecord>> sources;
};

// The records of every table, in the order they were written; nullopt when the store has no sources table
// (or one whose columns are not ours).
std::optional<std::vector<SourceRecord>> readSourceRecords(SqlDatabase &db);
// Writes records into a store whose sources table exists.
void writeSourceRecords(SqlDatabase &db, const std::vector<SourceRecord> &records);

// The rows of the table (from its word list when that is current: one index step instead of a full scan)
// and its sources.
TableSummary summarizeTable(SqlDatabase &db, DictTable table);

} // namespace store
