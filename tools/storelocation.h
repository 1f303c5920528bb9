// Where the tool's reading subcommands (lookup, verify, export) find the store and its key file. Plain C++ on
// byte-string paths, shared by the lean lookup and the Qt subcommands.
#pragma once

#include <string>

inline constexpr int kExitCannotOpen = 3;

struct StoreLocation {
    std::string storePath; // the store file itself
    std::string keyFile;
};

// The first that applies: --store / --key-file, the environment (SORBEK_STORE, SORBEK_KEY_FILE), then the
// installation's settings beside the program (kStoreLocationHelp says it in full). toolDirectory is the
// directory of the running tool's real path.
StoreLocation resolveStoreLocation(const std::string &storeOption, const std::string &keyFileOption,
                                   const std::string &toolDirectory);

// The directory of the running executable's real path (no trailing separator).
std::string runningToolDirectory();

// The paragraphs of --help that tell the order above.
extern const char *const kStoreLocationHelp;
