#define SQLITE_HAS_CODEC 1
#include "store/cipher.h"

#include "store/sqlite.h"

#include <sqlite3.h>

namespace store {

namespace {
// The password is a generated high-entropy string (see keyfile.h), so the key derivation does not have to
// make guessing expensive; a low iteration count keeps opening the store off the start-up budget.
constexpr const char *kCipherSettings = "PRAGMA kdf_iter = 4000;"
                                        "PRAGMA cipher_page_size = 4096;";
} // namespace

void unlockStore(SqlDatabase &db, const QByteArray &password) {
    // An empty key would leave the file unencrypted; no store of ours is made that way.
    if (password.isEmpty())
        throw StoreError(SQLITE_NOTADB, QStringLiteral("no store password"));
    const int rc = sqlite3_key(db.handle(), password.constData(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK)
        throw StoreError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    db.exec(kCipherSettings);
}

} // namespace store
