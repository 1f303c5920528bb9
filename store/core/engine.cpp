#define SQLITE_HAS_CODEC 1
#include "store/core/engine.h"

#include "store/core/storecodes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>

namespace store {

void startCryptoForOneStore() {
    // The store's cipher is looked up by its name, so that name is registered, alone; the digests and the
    // key derivation are taken directly and need no names. The library's own error texts are never shown. Its
    // tables are left to the end of the process rather than taken apart one by one before it (the engine
    // wipes its keys itself as it closes).
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                                OPENSSL_INIT_NO_ATEXIT,
                            nullptr) == 1)
        EVP_add_cipher(EVP_aes_256_cbc());
}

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

int keyWith(sqlite3 *db, std::string_view password, const char *settings) {
    const int rc = sqlite3_key(db, password.data(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_exec(db, settings, nullptr, nullptr, nullptr);
}

// Reads the first page, where a wrong key shows. A file with no pages yet (a store being created) reads fine.
int probe(sqlite3 *db) {
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

bool unlocked(int rc) {
    return (rc & 0xff) != SQLITE_NOTADB;
}
} // namespace

void configureEngineOnce() {
    // No page-cache slab up front: the engine would otherwise fill some 400 KB of fresh memory on the first
    // read, which costs a short-lived reader (a command-line lookup) over a millisecond of page faults; pages
    // are allocated one by one as they are needed instead. Afterwards the engine refuses the call,
    // harmlessly.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
}

int unlockConnection(sqlite3 *db, std::string_view password) {
    // An empty key would leave the file unencrypted; no store of ours is made that way.
    if (password.empty())
        return SQLITE_NOTADB;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int rc = keyWith(db, password, kCipherSettings);
    if (rc != SQLITE_OK)
        return rc;
    rc = probe(db);
    // Keying again replaces the connection's cipher context; only a fresh one derives a new page key.
    for (const char *settings : kEarlierCipherSettings) {
        if (unlocked(rc))
            break;
        rc = keyWith(db, password, settings);
        if (rc != SQLITE_OK)
            return rc;
        rc = probe(db);
    }
    // A failure other than the key (a lock held too long) is left to the caller's first statement, which
    // reports it with the connection's own message.
    return unlocked(rc) ? SQLITE_OK : SQLITE_NOTADB;
}

int openFailureCode(int engineCode) {
    switch (engineCode) {
    case SQLITE_NOTADB:
        // An encrypted file read with the wrong key is indistinguishable from noise.
        return kBadLogin;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kStoreBusy;
    default:
        return engineCode;
    }
}

} // namespace store
