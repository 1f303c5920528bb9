// Writes a dictionary table back out in the builder's TSV form, one row per line in code order, such that
// importing the file gives the same rows: the same headword and article bytes, in the same order. The output
// file is replaced only when complete. A row the form cannot carry stops the export with its code named.
#pragma once

#include "store/file/schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace store {

class SqlDatabase;

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The inverse of unescapeArticle(): a backslash, LF, TAB and CR become "\\", "\n", "\t" and "\r".
QByteArray escapeArticle(QByteArrayView article);

// Why a headword cannot be written as the first field of a line that the TSV reader reads back unchanged;
// empty when it can (zero bytes, TAB, LF, a blank or overlong headword cannot).
QString headwordProblem(QByteArrayView headword);

struct ExportProgress {
    qint64 rows = 0;
    qint64 estimate = 0; // rows expected in all (the highest code)
    double seconds = 0;
};

struct ExportResult {
    qint64 rows = 0;
    qint64 notUtf8Rows = 0;  // rows that importing needs --keep-invalid-utf8 for
    qint64 nullArticles = 0; // rows with no article (written as an empty one; read back as none)
    qint64 repeatedHeadwords =
        0; // rows whose headword an earlier row has: importing needs --allow-duplicates
};

// One row of a table as an export reads it, in code order.
struct ExportedRow {
    std::optional<QByteArray> headword; // nullopt for a null value
    std::optional<QByteArray> article;
    qint64 code = 0;
};
// Where an export's rows come from: `estimate` is told the rows expected in all (the highest code) when it
// is known, then `row` hears each row in code order, all read in one consistent view of the table.
using ExportRowSource = std::function<void(const std::function<void(qint64 estimate)> &estimate,
                                           const std::function<void(const ExportedRow &)> &row)>;

// Writes the rows to `outPath` as exportTable does, for a table of any store.
ExportResult exportRows(DictTable table, const ExportRowSource &rows, const QString &outPath,
                        const std::function<void(const ExportProgress &)> &progress = {});

// Writes the table of an open store to `outPath` ("-" for standard output). A new file or a regular one is
// written under a temporary name beside it and renamed into place when complete (a new file's mode follows
// the umask, an existing one keeps its mode); anything else (a device, a FIFO, a directory) is refused.
// Throws ExportError, or StoreError from the store.
ExportResult exportTable(SqlDatabase &db, DictTable table, const QString &outPath,
                         const std::function<void(const ExportProgress &)> &progress = {});
// The same into memory, appended to `out`.
ExportResult exportTable(SqlDatabase &db, DictTable table, QByteArray *out);

} // namespace store
