#include "store/datamodule/storeconnection.h"

#include "store/datamodule/connectstore.h"
#include "store/datamodule/dataset.h"
#include "store/datamodule/keyfile.h"
#include "store/datamodule/schema.h"
#include "store/server/serverstore.h"

#include <QFile>
#include <QScopeGuard>
#include <utility>

namespace store {

StoreConnection::StoreConnection(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("AdsCn"));
    m_user = QString::fromLatin1(kStoreUserDefault);
}

// Datasets may already be gone here; the engine keeps the file open until their statements are finalised.
StoreConnection::~StoreConnection() = default;

void StoreConnection::connectStore() {
    if (isServer()) {
        server::PgConnection opened;
        try {
            opened = server::openServerStore(m_conninfo.toStdString());
        } catch (const EngineError &e) {
            throw StoreError(e);
        }
        disconnectStore();
        m_server = std::move(opened);
        m_serverDown = false;
        return;
    }
    // The password is needed for this one call; it does not stay in this object afterwards.
    QByteArray password = std::exchange(m_password, QByteArray());
    const auto forget = qScopeGuard([&] { wipeSecret(password); });
    const QByteArray user = m_user.toUtf8();
    SqlDatabase opened;
    try {
        opened = SqlDatabase(openStore(QFile::encodeName(m_path).toStdString(),
                                       std::string_view(password.constData(), size_t(password.size())),
                                       Database::Mode::ReadWriteExisting,
                                       std::string_view(user.constData(), size_t(user.size()))));
    } catch (const EngineError &e) {
        throw StoreError(e);
    }
    // Only now: a store replaced under a running program that cannot be opened leaves the old one readable.
    disconnectStore();
    m_db = std::move(opened);
}

QString StoreConnection::outageText() {
    return connectFailureMessage(StoreError(kStoreBusy, QString()), QString());
}

void StoreConnection::disconnectStore() {
    if (!m_db.isOpen() && !m_server.isOpen())
        return;
    for (Dataset *d : m_datasets)
        d->close();
    m_db.close();
    m_server = server::PgConnection();
}

} // namespace store
