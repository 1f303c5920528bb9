// The program's one connection to the store (`AdsCn`): the store file (path, user and password in, an open
// keyed database out) or the store on a PostgreSQL server (a connection string in). Failures are StoreError
// with the codes the connect procedure maps to its messages.
#pragma once

#include "store/core/storecodes.h"
#include "store/datamodule/sqlite.h"
#include "store/datamodule/storeerror.h"
#include "store/server/pgconnection.h"

#include <optional>
#include <type_traits>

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

    // The store on a server instead of the file: its libpq connection string, without a password (libpq
    // finds that in ~/.pgpass). Empty: the file at the connect path.
    void setServer(const QString &conninfo) { m_conninfo = conninfo; }
    bool isServer() const { return !m_conninfo.isEmpty(); }
    const QString &serverConninfo() const { return m_conninfo; }

    bool isConnected() const { return m_db.isOpen() || m_server.isOpen(); }
    // Opens the store, then closes the datasets and the connection open before, if any, and takes its place;
    // throws StoreError: kStoreNotFound (no such file), kBadLogin (wrong password or unknown user),
    // kUserBlocked, kStoreBusy (locked by another process), or the engine's own code and text. A failure
    // leaves the connection open before, and its datasets, as they were.
    void connectStore();
    // True when connected and the store path now names another file than the one connected to (Database::
    // replacedOnDisk).
    bool storeReplaced() const { return m_db.isOpen() && m_db.core().replacedOnDisk(); }
    // (A store on a server is never replaced under its readers: an import swaps its tables in place.)
    // Closes every dataset that runs over this connection, then the connection itself.
    void disconnectStore();

    SqlDatabase &database() { return m_db; }

    // Runs a read on the server. When the server has gone away, the first failure is thrown as a StoreError
    // with kStoreBusy and the connect message's text (the one message the user sees); until it is back every
    // read gives nothing (nullopt), and each one first tries to connect again, so the lookup after the
    // server's return just works. A quiet read (painting the list) never throws for an outage nor counts as
    // having told it.
    enum class Outage { TellOnce, Quiet };
    template <typename Work>
    auto onServer(Work &&work, Outage outage = Outage::TellOnce)
        -> std::optional<std::invoke_result_t<Work, server::PgConnection &>> {
        try {
            if (m_serverDown || !m_server.isHealthy())
                m_server = server::PgConnection::connect(m_conninfo.toStdString());
            auto result = work(m_server);
            m_serverDown = false;
            return result;
        } catch (const EngineError &e) {
            if (e.code() != kStoreBusy)
                throw StoreError(e);
            if (outage == Outage::Quiet)
                return std::nullopt;
            const bool first = !m_serverDown;
            m_serverDown = true;
            if (first)
                throw StoreError(kStoreBusy, outageText());
            return std::nullopt;
        }
    }
    server::PgConnection &server() { return m_server; }
    void registerDataset(Dataset *dataset) { m_datasets.push_back(dataset); }

private:
    static QString outageText();

    QString m_path;
    QString m_user;
    QByteArray m_password;
    QString m_conninfo;
    SqlDatabase m_db;
    server::PgConnection m_server;
    bool m_serverDown = false;
    std::vector<Dataset *> m_datasets;
};

} // namespace store
