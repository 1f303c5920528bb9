// Read-only access to a store for the Qt subcommands of the command-line tool (verify, export): opens the
// file without ever writing to it. Failures are StoreError with the connection's codes.
#pragma once

#include "store/file/sqlite.h"

#include <QByteArray>
#include <QString>

namespace store {

class StoreReader {
public:
    // Opens the store file read-only and unlocks it. Throws StoreError: kStoreNotFound (no such file, or it
    // cannot be opened), kBadLogin (the password does not unlock it), kStoreBusy (locked by another process),
    // or the engine's own code and text.
    static StoreReader open(const QString &storePath, const QByteArray &password);

    SqlDatabase &database() { return m_db; }

private:
    explicit StoreReader(SqlDatabase db) : m_db(std::move(db)) {}

    SqlDatabase m_db;
};

} // namespace store
