#include "store/datamodule/connectstore.h"

#include "store/core/storecodes.h"
#include "store/datamodule/keyfile.h"
#include "store/datamodule/schema.h"
#include "store/datamodule/storeconnection.h"
#include "store/server/pgconnection.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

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

QString keyFileFailureMessage(const KeyFileProblem &problem, const QString &keyFile) {
    using Kind = KeyFileProblem::Kind;
    switch (problem.kind) {
    case Kind::CannotOpen:
    case Kind::CannotRead:
        if (problem.error == ENOENT || problem.error == ENOTDIR)
            return QStringLiteral("Файл ключа не найден: ") + keyFile;
        if (problem.error == EACCES || problem.error == EPERM)
            return QStringLiteral("Нет прав на чтение файла ключа: ") + keyFile;
        return QStringLiteral("Не удаётся прочитать файл ключа %1: %2")
            .arg(keyFile, QString::fromLocal8Bit(std::strerror(problem.error)));
    case Kind::NotRegular:
        return QStringLiteral("Файл ключа %1 не является обычным файлом").arg(keyFile);
    case Kind::OtherOwner:
        return QStringLiteral("Файл ключа %1 принадлежит другому пользователю (uid %2). "
                              "Используйте собственный файл ключа")
            .arg(keyFile, QString::number(problem.owner));
    case Kind::OpenToOthers:
        return QStringLiteral(
                   "Файл ключа %1 доступен другим пользователям (права %2). Выполните: chmod 600 %1")
            .arg(keyFile, QString::number(problem.mode, 8).rightJustified(4, QLatin1Char('0')));
    case Kind::Empty:
        return QStringLiteral("Файл ключа пуст: ") + keyFile;
    }
    return QStringLiteral("Файл ключа не подходит: ") + keyFile;
}

std::optional<QByteArray> readStorePassword(const QString &dbfPath, const QString &keyFile,
                                            QString *failure) {
    KeyFileProblem problem;
    std::optional<QByteArray> password = readKeyFile(keyFile, &problem);
    if (password)
        return password;
    if (failure) {
        const QString path = storePathFor(dbfPath);
        *failure = QFileInfo(path).isFile()
                       ? keyFileFailureMessage(problem, keyFile)
                       : connectFailureMessage(StoreError(kStoreNotFound, QString()), path);
    }
    return std::nullopt;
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

bool ConnectServerStore(StoreConnection &connection, const QString &conninfo,
                        const std::function<void(const QString &)> &showMessage) {
    connection.disconnectStore();
    try {
        const std::string safe = server::withoutPassword(conninfo.toStdString());
        connection.setServer(QString::fromStdString(safe));
        connection.setConnectPath(QString::fromStdString(server::describeTarget(safe)));
        connection.connectStore();
        return true;
    } catch (const StoreError &e) {
        showMessage(connectFailureMessage(e, connection.connectPath()));
        return false;
    } catch (const EngineError &e) {
        // The client library could not be loaded: its own message says which package to install.
        showMessage(QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace store
