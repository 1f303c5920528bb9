// `ConnectStore`: connects the data module's connection to the store and, on failure, tells the user in
// exactly one message (fixed Russian texts for the four known codes, else the store's text).
#pragma once

#include "store/core/dictionarystore.h"
#include "store/core/secretfile.h"
#include "store/file/storeerror.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace store {

class StoreConnection;

// The store path: the directory used verbatim as a prefix, no separator inserted.
QString storePathFor(const QString &dbfPath);

// The message the user sees for a failed connection to storePath.
QString connectFailureMessage(const StoreError &error, const QString &storePath);

// The message the user sees for a key file that gives no password: it names the file and, for one that others
// may read or write, the command that fixes it. The program's own words for what the tools say in theirs.
QString keyFileFailureMessage(const KeyFileProblem &problem, const QString &keyFile);

// Connects the data module's connection to the store at the address: true when connected. On a failure,
// showMessage is called once (the fixed texts for the four known codes and for a key file that gives no
// password, else the store's own text) and the result is false; any other error passes through unchanged.
bool ConnectStore(StoreConnection &connection, const StoreAddress &address, OpenRequest request,
                  const std::function<void(const QString &)> &showMessage);

// Opens the connection's store again, at the address it has (connectStore); the one message for the user
// when that fails.
std::optional<QString> ConnectAgain(StoreConnection &connection);

} // namespace store
