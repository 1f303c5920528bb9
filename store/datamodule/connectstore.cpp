#include "store/datamodule/connectstore.h"

#include "store/datamodule/schema.h"
#include "store/datamodule/storeconnection.h"

namespace store {

QString storePathFor(const QString &dbfPath) {
    return dbfPath + QLatin1String(kStoreFileName);
}

QString connectFailureMessage(const StoreError &error, const QString &storePath) {
    switch (error.code()) {
    case kStoreNotFound:
        return QStringLiteral("БД не найдена в сервере: ") + storePath;
    case kStoreBusy:
        return QStringLiteral("Сервер БД недоступен. Повторите попытку через некоторое время");
    case kBadLogin:
        return QStringLiteral("Неправильный пароль или имя пользователя");
    case kUserBlocked:
        return QStringLiteral("Доступ к БД заблокировано для данного пользователя");
    default:
        return error.text();
    }
}

bool ConnectStore(StoreConnection &connection, const QString &dbfPath, const QByteArray &password,
                  const std::function<void(const QString &)> &showMessage) {
    connection.disconnectStore();
    // A longer path is used whole: cutting it could only ever name a different file.
    const QString path = storePathFor(dbfPath);
    connection.setConnectPath(path);
    connection.setPassword(password);
    try {
        connection.connectStore();
        return true;
    } catch (const StoreError &e) {
        showMessage(connectFailureMessage(e, path));
        return false;
    }
}

} // namespace store
