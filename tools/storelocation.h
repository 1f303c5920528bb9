// Where the tool's reading subcommands (lookup, verify) find the store and its key file, and how they open
// it: read-only, with one English message on stderr naming the path and the reason when that fails (never the
// password), after which the subcommand exits with kExitCannotOpen.
#pragma once

#include "store/storereader.h"

#include <QString>
#include <optional>

inline constexpr int kExitCannotOpen = 3;

struct StoreLocation {
    QString storePath; // the store file itself
    QString keyFile;
};

// The first that applies: --store / --key-file, the environment (SORBEK_STORE, SORBEK_KEY_FILE), then the
// installation's settings beside the program (kStoreLocationHelp says it in full).
StoreLocation resolveStoreLocation(const QString &storeOption, const QString &keyFileOption);

// The paragraphs of --help that tell the order above.
extern const char *const kStoreLocationHelp;

enum class UserCheck { Required, Skipped };

// Opens the store read-only; with UserCheck::Required the store's user must exist and not be blocked, as for
// the program. On failure prints "sorbek-tool <command>: cannot open the store <path>: <reason>" and returns
// nullopt.
std::optional<store::StoreReader> openStoreForReading(const StoreLocation &where, const char *command,
                                                      UserCheck userCheck);
