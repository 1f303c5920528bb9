// Keying a Qt-side store connection: the builder and every reader of the program unlock their connection
// through here, on the cipher settings that store/engine.h keeps in one place.
#pragma once

#include <QByteArray>

namespace store {

class SqlDatabase;

// Keys a freshly opened connection with the store password and applies the cipher settings: the current ones
// for a new file, for an existing one whichever settings it was written with (stores of earlier builds keep
// opening). Must run before the first statement on the connection. Throws StoreError with SQLITE_NOTADB when
// the password does not unlock the file. The password never leaves this call in any message.
void unlockStore(SqlDatabase &db, const QByteArray &password);

} // namespace store
