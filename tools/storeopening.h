// Where the Qt subcommands find the store. verify and export: their --store and --key-file values, then the
// environment and the installation, as the lookup finds it (tools/lookup/storelocation.h). build and import:
// the store they write, named by --out DIR (a dictionary directory) or --store (as lookup's).
#pragma once

#include "store/building/dictionaryeditor.h"
#include "store/core/dictionarystore.h"

#include <QString>
#include <memory>

store::StoreAddress resolveStoreAddress(const QString &storeOption, const QString &keyFileOption);

// The editor of the store a writing command names with --out (outValue, when set) or --store, and whether a
// store is there already. On a failure prints its reason on stderr after the command's prefix, one for a
// store that cannot be opened and one for anything else, and gives no editor.
struct TargetStore {
    std::unique_ptr<store::DictionaryEditor> editor;
    bool existing = false;
};
TargetStore openTargetStore(const std::optional<QString> &outValue, const QString &storeValue,
                            const QString &keyFileOption, const char *openFailurePrefix,
                            const char *otherFailurePrefix);
