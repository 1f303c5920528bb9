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
    // Opens the store; throws StoreError: kStoreNotFound (no such file), kBadLogin (wrong password or unknown
    // user), kUserBlocked, kStoreBusy (locked by another process), or the engine's own code and text.
    void connectStore();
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
