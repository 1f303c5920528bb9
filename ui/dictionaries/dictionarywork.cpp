#include "ui/dictionaries/dictionarywork.h"

#include "store/building/storebuilder.h"
#include "store/building/storereader.h"
#include "store/building/tsvexport.h"
#include "store/datamodule/keyfile.h"
#include "store/datamodule/storeerror.h"

#include <QScopeGuard>
#include <algorithm>

namespace dictionaries {

namespace {

class ExportCancelled : public std::exception {};

// The three stages of an import as one percentage: old rows kept (appending only), the file read, the word
// list sorted.
int importPercent(const store::ImportProgress &p, bool append) {
    const int readFrom = append ? 20 : 0;
    auto part = [](qint64 done, qint64 total) {
        return total > 0 ? std::clamp<qint64>(done * 100 / total, 0, 100) : qint64(100);
    };
    switch (p.stage) {
    case store::ImportProgress::Stage::Copying:
        return int(part(p.done, p.total) * readFrom / 100);
    case store::ImportProgress::Stage::Reading:
        if (p.total < 0)
            return -1;
        return readFrom + int(part(p.done, p.total) * (90 - readFrom) / 100);
    case store::ImportProgress::Stage::Sorting:
        return 90 + int(part(p.done, p.total) / 10);
    }
    return -1;
}

} // namespace

std::optional<store::SourceFormat> formatOfFile(const QString &path) {
    return store::sourceFormatOfFile(path);
}

WorkResult runImport(const ImportRequest &request, const ProgressCallback &progress,
                     const std::atomic_bool &cancel) {
    WorkResult result;
    try {
        store::ImportOptions options;
        options.targetDirectory = request.storeDirectory;
        options.keyFile = request.keyFile;
        options.existing = request.append ? store::ExistingStore::Append : store::ExistingStore::Replace;
        options.lockWaitMilliseconds = request.lockWaitMilliseconds;
        store::addSourceFile(options, request.table, request.format, request.file, false);
        const store::DictTable table = request.table;
        const bool append = request.append;
        options.progress = [&progress, &cancel, table, append](const store::ImportProgress &p) {
            // The other table is only carried over; its rows are not this work's.
            if (p.table == table && progress)
                progress(WorkProgress{p.rows, importPercent(p, append)});
            if (cancel.load())
                throw store::ImportCancelled();
        };
        if (cancel.load()) {
            result.outcome = WorkResult::Outcome::Cancelled;
            return result;
        }
        const store::ImportResult imported = store::importStore(std::move(options));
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
    try {
        QString why;
        std::optional<QByteArray> password = store::readKeyFile(request.keyFile, &why);
        if (!password) {
            result.error = why;
            return result;
        }
        const auto forget = qScopeGuard([&] { store::wipeSecret(*password); });
        store::StoreReader reader = store::StoreReader::open(request.storePath, *password);
        const store::ExportResult exported = store::exportTable(
            reader.database(), request.table, request.file, [&](const store::ExportProgress &p) {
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
        result.error = QStringLiteral("%1: %2").arg(request.storePath, e.text());
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace dictionaries
