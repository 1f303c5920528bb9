// The writing side of a dictionary store, whatever keeps it: what the dictionaries window shows of each
// direction, the atomic import of entries (replacing or adding to a direction), and the export of a direction
// to TSV. One implementation per engine (the store file's in fileeditor.h, the server's in
// store/server/servereditor.h); store/engines/storefactory.h chooses one for an address.
#pragma once

#include "formats/entrysource.h"
#include "store/building/storebuilder.h"
#include "store/building/storecheck.h"
#include "store/building/storesources.h"
#include "store/building/tsvexport.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace store {

class DictionaryEditor {
public:
    virtual ~DictionaryEditor() = default;
    DictionaryEditor() = default;
    DictionaryEditor(const DictionaryEditor &) = delete;
    DictionaryEditor &operator=(const DictionaryEditor &) = delete;

    // The store as messages name it.
    virtual QString name() const = 0;

    // Whether a store is there already: a store file at its path, a dictionary with entries on a server.
    // Throws BuildError when that cannot be told (a directory on the way this user may not enter).
    virtual bool holdsStore() = 0;

    // What an interrupted import leaves behind and removes as it ends (the store file's unfinished copy);
    // empty when nothing is left (a server drops an unfinished import with its session).
    virtual QString unfinishedWorkPath() const = 0;

    // The rows and the recorded sources of each direction: Tajik–Russian, then Russian–Tajik. Throws
    // EngineError with a connect code when the store cannot be opened, StoreError when it cannot be read.
    virtual std::array<TableSummary, 2> summaries() = 0;

    // False when this user may read the store but not import into it (a reader of a shared store); the
    // caller tells them so in its own words and writes nothing anywhere.
    virtual bool mayEdit() = 0;

    // Imports the options' sources: every direction given sources changes, or none does; a reader sees the
    // old dictionary or the new one. The options' target directory and key file are the editor's own.
    // Throws BuildError (SourceError for bad input, ImportCancelled when the progress callback stops it) or
    // StoreError; the store is then as it was.
    virtual ImportResult importEntries(ImportOptions options) = 0;

    // Checks the whole store and says what it found (storecheck.h for the store file). Throws EngineError
    // with a connect code when the store cannot be opened; what it finds wrong is in the report.
    virtual CheckReport check() = 0;

    // Writes a direction to `outPath` as TSV (tsvexport.h), from one consistent view of it. Throws as
    // summaries() does, and ExportError.
    virtual ExportResult exportTable(DictTable table, const QString &outPath,
                                     const std::function<void(const ExportProgress &)> &progress) = 0;
};

} // namespace store
