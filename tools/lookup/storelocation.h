// Where the tool's commands find the store: --store and --key-file, the environment, then the
// installation, in that order (kStoreLocationHelp says it as the tool's --help does).
#pragma once

#include "store/core/dictionarystore.h"

#include <string>

// The first that applies: the options, SORBEK_STORE and SORBEK_KEY_FILE, then the installation's settings
// as the program finds them from the tool's directory (the directory of the running tool's real path).
store::StoreAddress resolveStoreAddress(const std::string &storeOption, const std::string &keyFileOption,
                                        const std::string &toolDirectory);

// The directory of the running executable's real path (no trailing separator).
std::string runningToolDirectory();

// The paragraphs of the tool's --help that tell the order above.
extern const char *const kStoreLocationHelp;
