// The program's one connection to the store file (`AdsCn`): path, user and password in, an open keyed
// database out. Failures are StoreError with the codes the connect procedure maps to its messages.
#pragma once

#include "store/datamodule/sqlite.h"

#include <QObject>
#include <vector>

namespace store {

class Dataset;

class StoreConnection : public QObject {
    Q_OBJECT
public:
    explicit StoreConnection(QObject *parent = nullptr);
    ~StoreConnection() override;

    const QString &connectPath() const { return m_path; }
    void setConnectPath(const QString &path) { m_path = path; }
    const QString &userName() const { return m_user; }
    void setUserName(const QString &user) { m_user = user; }
    // Held only for the connect call; never exposed as a property, logged or shown.
    void setPassword(const QByteArray &password) { m_password = password; }

    bool isConnected() const { return m_db.isOpen(); }
    // Opens the store, then closes the datasets and the connection open before, if any, and takes its place;
    // throws StoreError: kStoreNotFound (no such file), kBadLogin (wrong password or unknown user),
    // kUserBlocked, kStoreBusy (locked by another process), or the engine's own code and text. A failure
    // leaves the connection open before, and its datasets, as they were.
    void connectStore();
    // True when connected and the store path now names another file than the one connected to (Database::
    // replacedOnDisk).
    bool storeReplaced() const { return m_db.isOpen() && m_db.core().replacedOnDisk(); }
    // Closes every dataset that runs over this connection, then the connection itself.
    void disconnectStore();

    SqlDatabase &database() { return m_db; }
    void registerDataset(Dataset *dataset) { m_datasets.push_back(dataset); }

private:
    QString m_path;
    QString m_user;
    QByteArray m_password;
    SqlDatabase m_db;
    std::vector<Dataset *> m_datasets;
};

} // namespace store
