// Builds a complete store file from entry sources: all tables, the users row, the settings row, the sorted
// word lists, and the key file; an import may also carry over what an existing store holds. The store is
// written under a temporary name in the target directory and renamed into place only when complete, so a
// failed or interrupted build or import leaves any previous store untouched.
#pragma once

#include "formats/sourceformat.h"
#include "store/file/schema.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace store {

class EntrySource;

class BuildError : public std::runtime_error {
public:
    explicit BuildError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Thrown by a progress callback to stop an import (a user's cancel); the import then ends as any failed one
// does, with the store as it was.
class ImportCancelled : public BuildError {
public:
    ImportCancelled() : BuildError(QStringLiteral("cancelled; nothing was changed")) {}
};

struct ImportProgress;

struct BuildOptions {
    QString tajikRussianSource; // entries of acr_wt_ru (Tajik headwords, Russian articles)
    QString russianTajikSource; // entries of acr_wt_tj (Russian headwords, Tajik articles)
    QString targetDirectory;    // the dictionary directory; the store becomes <dir>/sorbek.ADD
    QString keyFile;            // reused when present (its password keys the new store), else created
    std::optional<int> lang;    // Setups.Lang; without it the settings table stays empty
    bool keepInvalidUtf8 = false;
    bool allowDuplicates = false;
    bool allowEmpty = false; // else a source that gives no entries is an error
    bool overwrite = false;  // else a store already at the target is an error
    int lockWaitMilliseconds = 60000;
    std::function<void(qint64 holder)> onLockWait; // see ImportOptions
    // Called now and then with a one-line status ("acr_wt_ru: 120000 rows, 45%").
    std::function<void(const QString &)> progress;
    // Called as the import's progress is (see ImportOptions), for a progress bar.
    std::function<void(const ImportProgress &)> stages;
};

struct BuildResult {
    qint64 tajikRussianRows = 0;
    qint64 russianTajikRows = 0;
    double seconds = 0;
    bool keyFileCreated = false;
    QStringList notes; // see ImportResult
};

// Throws BuildError (or SourceError for a bad source line) with a message naming file and line.
BuildResult buildStore(const BuildOptions &options);

struct ImportOptions;
struct ImportResult;
// The import a build is: both tables from their TSV sources, the existing store discarded, a store already
// there refused unless overwriting. The options (their progress callbacks) must outlive the import.
ImportOptions importOptionsOfBuild(const BuildOptions &options);
BuildResult buildResultOf(const ImportResult &imported);

// What becomes of a store that is already at the target.
enum class ExistingStore {
    Discard, // the new store holds only what the sources give (as the builder does)
    Replace, // a table with sources gets their entries instead of its rows; everything else is carried over
    Append,  // a table with sources keeps its rows (and codes) and gets their entries after them
};

struct ImportProgress {
    enum class Stage {
        Copying,  // rows carried over from the existing store
        Reading,  // entries read from the sources
        Sorting,  // the word list being written
        Indexing, // the article index being written
    };
    Stage stage = Stage::Reading;
    DictTable table = DictTable::TajikRussian;
    qint64 rows = 0; // rows of the table so far
    qint64 done = 0; // Reading: bytes of the table's sources read; else rows handled
    // Reading: bytes of all the table's sources, -1 when a source is a stream of unknown size (a pipe);
    // else rows in all (an estimate when copying).
    qint64 total = 0;
    double seconds = 0; // since the import began
};

// How far one table's import has come, 0 to 100, for a progress bar: the old rows kept (appending only),
// the sources read, the word list sorted (the longest part: the article index is made beside it), the
// article index written. -1 while a source of unknown size is read.
int tablePercent(const ImportProgress &progress, bool appending);

struct ImportOptions {
    QString targetDirectory; // the dictionary directory; the store is <dir>/sorbek.ADD
    QString keyFile; // reused when present, else created (an existing store cannot be kept without it)
    // A table without sources is carried over from an existing store (or stays empty in a new one).
    std::vector<std::unique_ptr<EntrySource>> tajikRussianSources;
    std::vector<std::unique_ptr<EntrySource>> russianTajikSources;
    ExistingStore existing = ExistingStore::Discard;
    std::optional<int> lang;      // sets Setups.Lang; without it an existing store's settings are kept
    bool allowDuplicates = false; // else a headword already in the table (old rows included) is an error
    // Else a table given sources that hold no entries at all is an error rather than left empty (an empty
    // file, a byte-order mark alone, /dev/null would otherwise empty a table with --replace).
    bool allowEmpty = false;
    bool mustBeNew = false; // a store already at the target is an error (the builder's safety)
    // How long to wait for another writer of the same store (see writerlock.h), and who hears of the wait.
    int lockWaitMilliseconds = 60000;
    std::function<void(qint64 holder)> onLockWait;
    // Called every few thousand rows and as each source ends; it should return quickly. It may throw
    // (ImportCancelled) to stop the import, which then leaves the store as it was.
    std::function<void(const ImportProgress &)> progress;
};

// What the sources have to tell of their reading (EntrySource::notes), every source's in turn: an import puts
// them first among its result's notes.
QStringList sourceNotes(const ImportOptions &options);

struct ImportResult {
    qint64 tajikRussianRows = 0; // rows of each table in the new store
    qint64 russianTajikRows = 0;
    qint64 tajikRussianAdded = 0; // of them, rows read from the sources
    qint64 russianTajikAdded = 0;
    double seconds = 0;
    bool keyFileCreated = false;
    bool carriedOver = false; // an existing store's content was kept
    QStringList notes;        // what the user should know of an import that succeeded, a line each
};

// The general form of buildStore: entries from any readers, with the existing store discarded, refilled or
// added to. Each file read is recorded in the new store's sorbek_sources (storesources.h), beside the records
// of the rows it keeps. Throws BuildError (or SourceError for bad input) with a message naming the file and
// line.
ImportResult importStore(ImportOptions options);

// Adds a file to the sources of a table, as every import does it (the tool's and the window's): its reader,
// and repeated headwords accepted when the format lists a word once per sense.
void addSourceFile(ImportOptions &options, DictTable table, SourceFormat format, const QString &path,
                   SourceOptions sourceOptions);
void addSourceFile(ImportOptions &options, DictTable table, SourceFormat format, const QString &path,
                   bool keepInvalidUtf8);

// The temporary name a build in progress writes to, ".sorbek.ADD.build-<pid>"; a tool may remove it when it
// is interrupted.
QString temporaryStorePath(const QString &targetDirectory);

// A temporary store left in a directory by a writer that did not finish.
struct LeftoverTemporary {
    QString path;
    qint64 pid = 0;
    bool processAlive = false; // its writer may still be at work
    qint64 bytes = 0;
};
std::vector<LeftoverTemporary> leftoverTemporaries(const QString &targetDirectory);

} // namespace store
