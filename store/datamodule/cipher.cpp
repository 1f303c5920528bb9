/*
 * Passes the password's bytes to the engine's keying call and turns any result other than
 * SQLITE_OK into a StoreError.
 */
#include "store/datamodule/cipher.h"

#include "store/core/engine.h"
#include "store/datamodule/sqlite.h"

#include <sqlite3.h>

namespace store {

void unlockStore(SqlDatabase &db, const QByteArray &password) {
    if (password.isEmpty())
        throw StoreError(SQLITE_NOTADB, QStringLiteral("no store password"));
    const int rc =
        unlockConnection(db.handle(), std::string_view(password.constData(), size_t(password.size())));
    // The mask keeps only the primary code: 266 becomes 10.
    if (rc != SQLITE_OK)
        throw StoreError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(db.handle())));
}

} // namespace store
