// The program's one connection to the store (`AdsCn`): an address in (the store file or a server, as the
// settings name it; the factory chooses the engine), an open DictionaryStore out. Failures are StoreError
// with the codes the connect procedure maps to its messages.
#pragma once

#include "store/core/dictionarystore.h"
#include "store/core/storecodes.h"
#include "store/file/storeerror.h"

#include <QObject>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace store {

class Dataset;

class StoreConnection : public QObject {
    Q_OBJECT
public:
    explicit StoreConnection(QObject *parent = nullptr);
    ~StoreConnection() override;

    // Where the store is, and how it is opened (the program reads and writes; its user is checked where the
    // store keeps users). A password in the request is held only until the next connect.
    void setAddress(const StoreAddress &address, OpenRequest request);
    const StoreAddress &address() const { return m_address; }
    // The store as messages name it (the file's path, or the database and its host), known before it opens.
    const QString &storeName() const { return m_name; }

    bool isConnected() const { return static_cast<bool>(m_store); }
    // Opens the store, then closes the datasets and the store open before, if any, and takes its place;
    // throws StoreError: kStoreNotFound, kBadLogin (wrong password or unknown user), kUserBlocked, kStoreBusy
    // (locked by another process, or the server unreachable), or the engine's own code and text; a key file
    // that gives no password throws KeyFileError. A failure leaves the store open before, and its datasets,
    // as they were.
    void connectStore();
    // True when connected and what is read is no longer the store the address names (a new store file was
    // renamed over it): connect again.
    bool storeReplaced() const { return m_store && m_store->replaced(); }
    // Closes every dataset that runs over this connection, then the store itself.
    void disconnectStore();

    // The open store; connectStore first.
    DictionaryStore &store() { return *m_store; }

    // Runs a read. When the store cannot be reached (a server gone away), the first failure is thrown as a
    // StoreError with kStoreBusy and the connect message's text (the one message the user sees); until it is
    // back every read gives nothing (nullopt), and each one tries again, so the lookup after the store's
    // return just works. A quiet read (painting the list) never throws for an outage nor counts as having
    // told it. Any other failure is thrown as StoreError.
    enum class Outage { TellOnce, Quiet };
    template <typename Work>
    auto read(Work &&work, Outage outage = Outage::TellOnce)
        -> std::optional<std::invoke_result_t<Work, DictionaryStore &>> {
        try {
            if (!m_store)
                throw StoreError(1, QStringLiteral("the store is not open"));
            auto result = work(*m_store);
            m_unreachable = false;
            return result;
        } catch (const StoreUnreachable &) {
            if (outage == Outage::Quiet)
                return std::nullopt;
            const bool first = !m_unreachable;
            m_unreachable = true;
            if (first)
                throw StoreError(kStoreBusy, outageText());
            return std::nullopt;
        } catch (const EngineError &e) {
            throw StoreError(e);
        }
    }
    void registerDataset(Dataset *dataset) { m_datasets.push_back(dataset); }

private:
    static QString outageText();

    StoreAddress m_address;
    OpenRequest m_request;
    QString m_name;
    std::unique_ptr<DictionaryStore> m_store;
    bool m_unreachable = false;
    std::vector<Dataset *> m_datasets;
};

} // namespace store
