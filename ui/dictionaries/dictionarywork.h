// The work the dictionaries window starts: importing a file into one table of the store (the importer of
// `sorbek-tool import`, under the same writers' lock) and exporting a table to TSV (the writer of
// `sorbek-tool export`), each through the store's DictionaryEditor whatever keeps the store. Plain
// functions, run on a worker thread: each opens its own connections, reports
// progress through the callback (on the worker's thread) and stops at the next report once `cancel` is set.
// A failed or cancelled import leaves the store exactly as it was; a failed or cancelled export leaves no
// file behind. No exception escapes.
#pragma once

#include "formats/sourceformat.h"
#include "store/building/dictionaryeditor.h"
#include "store/core/tablenames.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace dictionaries {

// Opens the store's editor (a connection of its own); throws when the store cannot be opened.
using OpenEditor = std::function<std::unique_ptr<store::DictionaryEditor>()>;

struct ImportRequest {
    OpenEditor openEditor;
    store::DictTable table = store::DictTable::TajikRussian;
    store::SourceFormat format = store::SourceFormat::Tsv;
    QString file;
    bool append = false; // else the table's rows are replaced
    int lockWaitMilliseconds = 10000;
};

struct ExportRequest {
    OpenEditor openEditor;
    store::DictTable table = store::DictTable::TajikRussian;
    QString file;
};

struct WorkProgress {
    qint64 rows = 0;  // rows of the table so far (import), rows written (export)
    int percent = -1; // of the whole work; -1 when it cannot be told (a source of unknown size)
};

struct WorkResult {
    enum class Outcome { Done, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    QString error;    // Failed: the importer's or exporter's message ("file:line: reason" for a bad line)
    qint64 rows = 0;  // Done: rows of the table (import), rows written (export)
    qint64 added = 0; // Done: rows read from the file (import)
};

using ProgressCallback = std::function<void(const WorkProgress &)>;

WorkResult runImport(const ImportRequest &request, const ProgressCallback &progress,
                     const std::atomic_bool &cancel);
WorkResult runExport(const ExportRequest &request, const ProgressCallback &progress,
                     const std::atomic_bool &cancel);

// The format a file's name suggests (as the tool decides it), nullopt when it suggests none.
std::optional<store::SourceFormat> formatOfFile(const QString &path);

} // namespace dictionaries
