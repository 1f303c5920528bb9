// How every reader and writer drives the SQLCipher engine for a store: engine-wide settings, keying a
// connection (the single place that decides how a store file is encrypted), and the connect codes of the
// failures met on the way. Plain C interface, no Qt, so the lean command-line lookup shares it.
#pragma once

#include <string_view>

struct sqlite3;

namespace store {

// Engine-wide settings, applied once before the first connection opens.
void configureEngineOnce();

// For a short-lived process that opens a store and ends (the command-line lookup): starts the crypto library
// with the one cipher the engine asks for by name, without reading the system's crypto configuration and
// without registering the names of every algorithm, which took most of a lookup's time. Call it first
// thing, before anything else starts the library; a process that runs longer or uses the library otherwise
// (TLS) leaves it to the library's own start.
void startCryptoForOneStore();

// Keys a freshly opened connection with the store password and applies the cipher settings: the current ones
// for a new file, for an existing one whichever settings it was written with (stores of earlier builds keep
// opening). Must run before the first statement on the connection. Returns SQLITE_OK, SQLITE_NOTADB when the
// password does not unlock the file (or is empty: no store of ours is unencrypted), or the engine's code of
// another failure (the connection's error message then tells it). The password never reaches any message.
int unlockConnection(sqlite3 *db, std::string_view password);

// A primary engine result code (extended bits masked off) met while opening and keying a store, as the
// connect codes name it: a wrong key (the file reads as noise) is kBadLogin, a lock held by another process
// kStoreBusy; anything else stays as it is.
int openFailureCode(int engineCode);

} // namespace store
