// Writes a dictionary table back out in the builder's TSV form, one row per line in code order, such that
// importing the file gives the same rows: the same headword and article bytes, in the same order. The output
// file is replaced only when complete. A row the form cannot carry stops the export with its code named.
#pragma once

#include "store/file/schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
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

// Writes the table of an open store to `outPath` ("-" for standard output). A new file or a regular one is
// written under a temporary name beside it and renamed into place when complete (a new file's mode follows
// the umask, an existing one keeps its mode); anything else (a device, a FIFO, a directory) is refused.
// Throws ExportError, or StoreError from the store.
ExportResult exportTable(SqlDatabase &db, DictTable table, const QString &outPath,
                         const std::function<void(const ExportProgress &)> &progress = {});
// The same into memory, appended to `out`.
ExportResult exportTable(SqlDatabase &db, DictTable table, QByteArray *out);

} // namespace store
