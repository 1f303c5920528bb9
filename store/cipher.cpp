#define SQLITE_HAS_CODEC 1
#include "store/cipher.h"

#include "store/sqlite.h"

#include <sqlite3.h>

namespace store {

namespace {
// The password is a generated string of 16 letters and digits (about 95 bits, see keyfile.h), so stretching
// it buys nothing against guessing: no attacker tries 2^95 keys, stretched or not. What stretching does cost
// is start-up time: 4000 rounds of PBKDF2-HMAC-SHA1 took about 1.5 ms of every open, more than the rest of a
// command-line lookup's work in the store. 256 rounds cost about a tenth of a millisecond and still slow down
// a weak hand-written password in a key file a little. Changing this value changes the store format (the
// page key is derived from it); stores keyed with an older value open through kEarlierCipherSettings below.
constexpr const char *kCipherSettings = "PRAGMA kdf_iter = 256;"
                                        "PRAGMA cipher_page_size = 4096;";

// Settings of stores written by earlier builds, tried in turn when the current ones do not unlock a file.
// Such a store keeps its settings (rewriting every page is not a reader's business); rebuilding it brings it
// to the current ones.
constexpr const char *kEarlierCipherSettings[] = {
    "PRAGMA kdf_iter = 4000;"
    "PRAGMA cipher_page_size = 4096;",
};

// How long the first read waits for another process's write lock, as every reader of the store does.
constexpr int kBusyTimeoutMs = 250;

void keyWith(SqlDatabase &db, const QByteArray &password, const char *settings) {
    const int rc = sqlite3_key(db.handle(), password.constData(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK)
        throw StoreError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    db.exec(settings);
}

// Reads the first page, where a wrong key shows. A file with no pages yet (a store being created) reads fine.
int probe(SqlDatabase &db) {
    return sqlite3_exec(db.handle(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}
} // namespace

void unlockStore(SqlDatabase &db, const QByteArray &password) {
    // An empty key would leave the file unencrypted; no store of ours is made that way.
    if (password.isEmpty())
        throw StoreError(SQLITE_NOTADB, QStringLiteral("no store password"));
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    keyWith(db, password, kCipherSettings);
    if ((probe(db) & 0xff) != SQLITE_NOTADB)
        return; // unlocked, or a failure that the caller's first statement reports with its own code
    // Keying again replaces the connection's cipher context; only a fresh one derives a new page key.
    for (const char *settings : kEarlierCipherSettings) {
        keyWith(db, password, settings);
        if ((probe(db) & 0xff) != SQLITE_NOTADB)
            return;
    }
    throw db.lastError();
}

} // namespace store
