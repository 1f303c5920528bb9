/*
 * Opens a store in read-only mode, wraps the connection in a StoreReader and rethrows the engine's
 * EngineError as the StoreError the header promises.
 */
#include "store/building/storereader.h"

#include <QFile>

namespace store {

StoreReader StoreReader::open(const QString &storePath, const QByteArray &password) {
    try {
        return StoreReader(SqlDatabase(openStore(
            QFile::encodeName(storePath).toStdString(),
            std::string_view(password.constData(), size_t(password.size())), Database::Mode::ReadOnly)));
    } catch (const EngineError &e) {
        throw StoreError(e);
    }
}

} // namespace store
