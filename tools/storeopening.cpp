#include "tools/storeopening.h"

#include "store/core/openfailuretext.h"
#include "store/engines/storefactory.h"
#include "store/file/keyfile.h"
#include "tools/lookup/storelocation.h"

#include <QFile>
#include <QScopeGuard>

#include <cstdio>

namespace {
void printError(const char *command, const std::string &text) {
    std::fprintf(stderr, "sorbek-tool %s: %s\n", command, text.c_str());
}
} // namespace

store::StoreAddress resolveStoreAddress(const QString &storeOption, const QString &keyFileOption) {
    return ::resolveStoreAddress(QFile::encodeName(storeOption).toStdString(),
                                 QFile::encodeName(keyFileOption).toStdString(), runningToolDirectory());
}

std::optional<store::StoreReader> openStoreForReading(const store::StoreAddress &where, const char *command) {
    if (!store::isStoreFile(where)) {
        printError(command, "cannot open the store " + store::shownStoreName(where) + ": " + command +
                                " reads a store file; on a server, the server's own tools check and dump it");
        return std::nullopt;
    }
    const QString storePath = QFile::decodeName(QByteArray::fromStdString(where.location));
    try {
        // The store first: a missing store is the more useful thing to hear about than a missing key.
        store::requireStoreFile(where.location);
    } catch (const store::EngineError &e) {
        printError(command, store::describeOpenFailure(e.code(), where.location, e.what()));
        return std::nullopt;
    }
    std::string why;
    std::optional<std::string> password = store::readSecretLine(where.keyFile, &why);
    if (!password) {
        printError(command, "cannot open the store " + where.location + ": " + why);
        return std::nullopt;
    }
    QByteArray key = QByteArray::fromStdString(*password);
    store::wipeSecret(*password);
    const auto forget = qScopeGuard([&] { store::wipeSecret(key); });
    try {
        return store::StoreReader::open(storePath, key);
    } catch (const store::StoreError &e) {
        printError(command, store::describeOpenFailure(e.code(), where.location, e.text().toStdString()));
        return std::nullopt;
    }
}
