/*
 * Runs one import or export through the store's editor and turns success, cancellation and
 * standard exceptions into a WorkResult. The store code calls back with its progress; the callback
 * passes that on, then looks at the cancel flag and throws to unwind out of the work. A result
 * starts out as Failed, so the handlers that only fill in the error text still report a failure.
 */
#include "ui/dictionaries/dictionarywork.h"

#include "store/building/storebuilder.h"
#include "store/building/tsvexport.h"
#include "store/file/storeerror.h"

#include <algorithm>

namespace dictionaries {

namespace {

// Marks a cancelled export apart from a real failure. It derives from std::exception, so its
// handler has to come before the general one.
class ExportCancelled : public std::exception {};

} // namespace

std::optional<store::SourceFormat> formatOfFile(const QString &path) {
    return store::sourceFormatOfFile(path);
}

WorkResult runImport(const ImportRequest &request, const ProgressCallback &progress,
                     const std::atomic_bool &cancel) {
    WorkResult result;
    try {
        store::ImportOptions options;
        options.existing = request.append ? store::ExistingStore::Append : store::ExistingStore::Replace;
        options.lockWaitMilliseconds = request.lockWaitMilliseconds;
        store::addSourceFile(options, request.table, request.format, request.file, false);
        const store::DictTable table = request.table;
        const bool append = request.append;
        // Holds progress and cancel by reference, so it must not be called after runImport() has
        // returned.
        options.progress = [&progress, &cancel, table, append](const store::ImportProgress &p) {
            // The other table is only carried over; its rows are not this work's.
            if (p.table == table && progress)
                progress(WorkProgress{p.rows, store::tablePercent(p, append)});
            // Tested for reports on either table, so a cancel also takes effect while the other
            // table is being carried over.
            if (cancel.load())
                throw store::ImportCancelled();
        };
        // A cancel set before the work began ends it here, before the store is opened.
        if (cancel.load()) {
            result.outcome = WorkResult::Outcome::Cancelled;
            return result;
        }
        const store::ImportResult imported = request.openEditor()->importEntries(std::move(options));
        const bool tajikRussian = table == store::DictTable::TajikRussian;
        result.rows = tajikRussian ? imported.tajikRussianRows : imported.russianTajikRows;
        result.added = tajikRussian ? imported.tajikRussianAdded : imported.russianTajikAdded;
        result.outcome = WorkResult::Outcome::Done;
    } catch (const store::ImportCancelled &) {
        result.outcome = WorkResult::Outcome::Cancelled;
    } catch (const store::StoreError &e) {
        result.error = e.text();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

WorkResult runExport(const ExportRequest &request, const ProgressCallback &progress,
                     const std::atomic_bool &cancel) {
    WorkResult result;
    // Declared outside the try so that a handler can name the store; it is still empty if
    // openEditor itself throws.
    QString storeName;
    try {
        const std::unique_ptr<store::DictionaryEditor> editor = request.openEditor();
        storeName = editor->name();
        const store::ExportResult exported =
            editor->exportTable(request.table, request.file, [&](const store::ExportProgress &p) {
                // The row estimate may be too low, hence the cap: 50 rows of an estimated 200 give
                // 25, 250 rows give 125 and are shown as 100. Without an estimate the percentage
                // is -1.
                if (progress)
                    progress(WorkProgress{
                        p.rows, p.estimate > 0 ? int(std::min<qint64>(100, p.rows * 100 / p.estimate)) : -1});
                // The unfinished file is removed as the exception leaves the writer.
                if (cancel.load())
                    throw ExportCancelled();
            });
        result.rows = exported.rows;
        result.outcome = WorkResult::Outcome::Done;
    } catch (const ExportCancelled &) {
        result.outcome = WorkResult::Outcome::Cancelled;
    } catch (const store::StoreError &e) {
        result.error = e.text();
    } catch (const store::EngineError &e) {
        // The store could not be opened: the engine's reason, with the store it is about.
        result.error = storeName.isEmpty()
                           ? QString::fromUtf8(e.what())
                           : QStringLiteral("%1: %2").arg(storeName, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace dictionaries
