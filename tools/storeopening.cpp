#include "tools/storeopening.h"

#include "store/core/openfailuretext.h"
#include "store/datamodule/keyfile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>

namespace {
void printError(const char *command, const std::string &text) {
    std::fprintf(stderr, "sorbek-tool %s: %s\n", command, text.c_str());
}
} // namespace

StoreLocation resolveStoreLocation(const QString &storeOption, const QString &keyFileOption) {
    return resolveStoreLocation(QFile::encodeName(storeOption).toStdString(),
                                QFile::encodeName(keyFileOption).toStdString(), runningToolDirectory());
}

std::optional<store::StoreReader> openStoreForReading(const StoreLocation &where, const char *command) {
    const QString storePath = QFile::decodeName(QByteArray::fromStdString(where.storePath));
    // The store first: a missing store is the more useful thing to hear about than a missing key.
    if (!QFileInfo(storePath).isFile()) {
        printError(command, store::describeOpenFailure(store::kStoreNotFound, where.storePath, {}));
        return std::nullopt;
    }
    std::string why;
    std::optional<std::string> password = store::readSecretLine(where.keyFile, &why);
    if (!password) {
        printError(command, "cannot open the store " + where.storePath + ": " + why);
        return std::nullopt;
    }
    QByteArray key = QByteArray::fromStdString(*password);
    store::wipeSecret(*password);
    const auto forget = qScopeGuard([&] { store::wipeSecret(key); });
    try {
        return store::StoreReader::open(storePath, key);
    } catch (const store::StoreError &e) {
        printError(command, store::describeOpenFailure(e.code(), where.storePath, e.text().toStdString()));
        return std::nullopt;
    }
}
