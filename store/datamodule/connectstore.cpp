/*
 * Connects a store connection and turns a failure into one Russian sentence for the user.
 * ConnectStore drops the old connection, sets the new address and leaves the attempt to
 * ConnectAgain, which returns the failure text or nullopt. Key file problems and store errors each
 * have their own message function, and both put the path concerned into the text where it helps.
 */
#include "store/datamodule/connectstore.h"

#include "store/core/storecodes.h"
#include "store/datamodule/storeconnection.h"
#include "store/file/keyfile.h"
#include "store/file/schema.h"

#include <cerrno>
#include <cstring>

namespace store {

// The caller supplies the trailing separator: "/data/" gives a file inside that directory, while
// "/data" glues the file name onto the word "data".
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
        // ENOTDIR means that a parent in the path is not a directory, so for the user the file is
        // just as absent.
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
        // The mode is shown in octal as chmod takes it: 420 prints as "644" and is padded to
        // "0644". Both %1 marks receive the path.
        return QStringLiteral(
                   "Файл ключа %1 доступен другим пользователям (права %2). Выполните: chmod 600 %1")
            .arg(keyFile, QString::number(problem.mode, 8).rightJustified(4, QLatin1Char('0')));
    case Kind::Empty:
        return QStringLiteral("Файл ключа пуст: ") + keyFile;
    }
    return QStringLiteral("Файл ключа не подходит: ") + keyFile;
}

// Works on the address and request the connection already holds, so it can be repeated without
// setting them again.
std::optional<QString> ConnectAgain(StoreConnection &connection) {
    try {
        connection.connectStore();
        return std::nullopt;
    } catch (const KeyFileError &e) {
        return keyFileFailureMessage(e.problem(), QString::fromStdString(e.keyFile()));
    } catch (const StoreError &e) {
        return connectFailureMessage(e, connection.storeName());
    }
}

bool ConnectStore(StoreConnection &connection, const StoreAddress &address, OpenRequest request,
                  const std::function<void(const QString &)> &showMessage) {
    // The old connection is closed before the address changes, and stays closed if the new attempt
    // fails.
    connection.disconnectStore();
    connection.setAddress(address, std::move(request));
    if (const std::optional<QString> failure = ConnectAgain(connection)) {
        showMessage(*failure);
        return false;
    }
    return true;
}

} // namespace store
