#include "store/datamodule/storeconnection.h"

#include "store/core/secretfile.h"
#include "store/datamodule/connectstore.h"
#include "store/datamodule/dataset.h"
#include "store/engines/storefactory.h"

#include <QScopeGuard>

namespace store {

StoreConnection::StoreConnection(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("AdsCn"));
    m_request.user = kStoreUserDefault;
}

// Datasets may already be gone here; the engine keeps the file open until their statements are finalised.
StoreConnection::~StoreConnection() {
    if (m_request.password)
        wipeSecret(*m_request.password);
}

void StoreConnection::setAddress(const StoreAddress &address, OpenRequest request) {
    if (m_request.password)
        wipeSecret(*m_request.password);
    m_address = address;
    m_request = std::move(request);
    m_name = QString::fromStdString(shownStoreName(address));
}

void StoreConnection::connectStore() {
    // A password given is needed for this one open; it does not stay in this object afterwards.
    const auto forget = qScopeGuard([&] {
        if (m_request.password) {
            wipeSecret(*m_request.password);
            m_request.password.reset();
        }
    });
    std::unique_ptr<DictionaryStore> opened;
    try {
        opened = openDictionaryStore(m_address, m_request);
    } catch (const KeyFileError &) {
        throw;
    } catch (const EngineError &e) {
        throw StoreError(e);
    } catch (const EngineNotBuiltIn &e) {
        throw StoreError(1, QString::fromStdString(e.what()));
    }
    // Only now: a store replaced under a running program that cannot be opened leaves the old one readable.
    disconnectStore();
    m_store = std::move(opened);
    m_unreachable = false;
}

QString StoreConnection::outageText() {
    return connectFailureMessage(StoreError(kStoreBusy, QString()), QString());
}

void StoreConnection::disconnectStore() {
    if (!m_store)
        return;
    for (Dataset *d : m_datasets)
        d->close();
    m_store.reset();
}

} // namespace store
