#include "store/building/storereader.h"

#include "store/datamodule/cipher.h"

namespace store {

StoreReader StoreReader::open(const QString &storePath, const QByteArray &password) {
    SqlDatabase db = SqlDatabase::open(storePath, SqlDatabase::Mode::ReadOnly);
    try {
        unlockStore(db, password);
        // Any other failure to read the first page (a lock held too long) shows here, with its own code.
        db.exec("SELECT count(*) FROM sqlite_master");
    } catch (const StoreError &e) {
        throw openFailure(e);
    }
    return StoreReader(std::move(db));
}

} // namespace store
