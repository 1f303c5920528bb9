// Where the Qt subcommands (verify, export) find the store: their --store and --key-file values, then the
// environment and the installation, as the lookup finds it (tools/lookup/storelocation.h).
#pragma once

#include "store/core/dictionarystore.h"

#include <QString>

store::StoreAddress resolveStoreAddress(const QString &storeOption, const QString &keyFileOption);
