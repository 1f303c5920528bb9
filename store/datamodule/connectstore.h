// `ConnectStore`: connects the data module's connection to the dictionary directory's store and, on failure,
// tells the user in exactly one message (fixed Russian texts for the four known codes, else the store's
// text).
#pragma once

#include "store/datamodule/storeerror.h"

#include <QString>
#include <functional>

namespace store {

class StoreConnection;

// The store path: the directory used verbatim as a prefix, no separator inserted.
QString storePathFor(const QString &dbfPath);

// The message the user sees for a failed connection to storePath.
QString connectFailureMessage(const StoreError &error, const QString &storePath);

// True when connected. On a store error, showMessage is called once and the result is false; any other error
// passes through unchanged.
bool ConnectStore(StoreConnection &connection, const QString &dbfPath, const QByteArray &password,
                  const std::function<void(const QString &)> &showMessage);

} // namespace store
