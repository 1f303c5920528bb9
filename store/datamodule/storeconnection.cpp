#include "store/datamodule/storeconnection.h"

#include "store/datamodule/cipher.h"
#include "store/datamodule/dataset.h"
#include "store/datamodule/keyfile.h"
#include "store/datamodule/schema.h"

#include <QScopeGuard>
#include <sqlite3.h>
#include <utility>

namespace store {

namespace {
// How long a read waits for another process's write lock before the store counts as busy.
constexpr int kBusyTimeoutMs = 250;

} // namespace

StoreConnection::StoreConnection(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("AdsCn"));
    m_user = QString::fromLatin1(kStoreUserDefault);
}

// Datasets may already be gone here; the engine keeps the file open until their statements are finalised.
StoreConnection::~StoreConnection() = default;

void StoreConnection::connectStore() {
    disconnectStore();
    // The password is needed for this one call; it does not stay in this object afterwards.
    QByteArray password = std::exchange(m_password, QByteArray());
    const auto forget = qScopeGuard([&] { wipeSecret(password); });
    SqlDatabase db = SqlDatabase::open(m_path, SqlDatabase::Mode::ReadWriteExisting);
    try {
        unlockStore(db, password);
        sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
        SqlStatement user = db.prepare("SELECT blocked FROM Users WHERE name = ?1");
        user.bindText(1, m_user);
        if (!user.step())
            throw StoreError(kBadLogin, QStringLiteral("Unknown user %1").arg(m_user));
        if (user.int64(0) != 0)
            throw StoreError(kUserBlocked, QStringLiteral("User %1 is blocked").arg(m_user));
    } catch (const StoreError &e) {
        if (e.code() == kBadLogin || e.code() == kUserBlocked)
            throw;
        throw openFailure(e);
    }
    m_db = std::move(db);
}

void StoreConnection::disconnectStore() {
    if (!m_db.isOpen())
        return;
    for (Dataset *d : m_datasets)
        d->close();
    m_db.close();
}

} // namespace store
