// How the Qt subcommands that read a store (verify, export) open it: read-only, with one English message on
// stderr naming the path and the reason when that fails (never the password), after which the subcommand
// exits with kExitCannotOpen.
#pragma once

#include "store/building/storereader.h"
#include "store/core/dictionarystore.h"
#include "tools/lookup/commandline.h"

#include <QString>
#include <optional>

// The store from --store / --key-file values and the environment or installation (storelocation.h).
store::StoreAddress resolveStoreAddress(const QString &storeOption, const QString &keyFileOption);

// Opens the store read-only, whatever its users table says (these subcommands look at the file, not at
// anyone's access to it). On failure prints "sorbek-tool <command>: cannot open the store <path>: <reason>"
// and returns nullopt.
std::optional<store::StoreReader> openStoreForReading(const store::StoreAddress &where, const char *command);
