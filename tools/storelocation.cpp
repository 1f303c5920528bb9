/*
 * Finds the store and its key file, then opens the store for a command. resolveStoreLocation only
 * chooses paths, from the options, the environment or the installation's settings, and does not
 * promise that they exist; openStoreForReading takes that pair, tests the store file, reads the
 * key, unlocks the store and, if asked, checks the user. It prints the reason for each failure to
 * stderr itself, so a caller that gets nullopt has only its exit status left to set.
 */
#include "tools/storelocation.h"

#include "app/settings.h"
#include "store/connectstore.h"
#include "store/keyfile.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>

const char *const kStoreLocationHelp =
    "STORE AND KEY FILE\n"
    "    The store is the first of:\n"
    "      1. --store DIR: DIR/sorbek.ADD (DIR may also name the store file itself);\n"
    "      2. the environment variable SORBEK_STORE, read the same way;\n"
    "      3. the installation: the program's directory is ../lib/sorbek/ from the tool's real path (or\n"
    "         ../app/ in a build tree, where the tool is tools/sorbek-tool); DBF_PATH of the settings file\n"
    "         dezodadi.ini there, by default DBase/ in that directory.\n"
    "    The key file is the first of --key-file FILE, SORBEK_KEY_FILE, sorbek.key in the parent of the "
    "store's\n"
    "    directory when the store came from 1 or 2 (where `sorbek-tool build` puts it), and KEY_FILE of\n"
    "    dezodadi.ini, by default sorbek.key in the program's directory.\n"
    "    The store is opened read-only: nothing is ever written to it.\n";

namespace {
// The program's own directory as the program sees it (ending with a separator).
QString programDirectory() {
    // Seen from /opt/x/bin this gives /opt/x/lib/sorbek/ if that directory exists, else
    // /opt/x/app/ if that one does.
    const QString toolDir = QCoreApplication::applicationDirPath();
    for (const char *relative : {"/../lib/sorbek", "/../app"}) {
        const QString candidate = QDir::cleanPath(toolDir + QLatin1String(relative));
        if (QFileInfo(candidate).isDir())
            return candidate + QLatin1Char('/');
    }
    return QDir::cleanPath(toolDir + QStringLiteral("/../lib/sorbek")) + QLatin1Char('/');
}

void printError(const char *command, const QString &text) {
    std::fprintf(stderr, "sorbek-tool %s: %s\n", command, text.toUtf8().constData());
}
} // namespace

StoreLocation resolveStoreLocation(const QString &storeOption, const QString &keyFileOption) {
    StoreLocation where;
    QString defaultKey;
    const QString store = !storeOption.isEmpty() ? storeOption : qEnvironmentVariable("SORBEK_STORE");
    if (!store.isEmpty()) {
        // An existing file is taken as the store itself; any other path, even one that does not
        // exist, counts as a directory and gets the store's file name appended.
        const QFileInfo info(store);
        where.storePath =
            info.isFile() ? info.filePath() : QDir(store).filePath(QLatin1String(store::kStoreFileName));
        // One level above the store's directory: /srv/sorbek/DBase/sorbek.ADD gives
        // /srv/sorbek/sorbek.key.
        defaultKey = QDir::cleanPath(QFileInfo(where.storePath).absolutePath() + QStringLiteral("/../") +
                                     QLatin1String(store::kKeyFileName));
    } else {
        // The settings are read only when no store was named, so naming one needs no installation.
        const AppSettings settings = AppSettings::load(programDirectory());
        where.storePath = store::storePathFor(settings.dbfPath());
        defaultKey = settings.keyFilePath();
    }
    // An empty variable counts as unset here, as it does for SORBEK_STORE.
    if (!keyFileOption.isEmpty())
        where.keyFile = keyFileOption;
    else if (const QString fromEnvironment = qEnvironmentVariable("SORBEK_KEY_FILE");
             !fromEnvironment.isEmpty())
        where.keyFile = fromEnvironment;
    else
        where.keyFile = defaultKey;
    return where;
}

std::optional<store::StoreReader> openStoreForReading(const StoreLocation &where, const char *command,
                                                      UserCheck userCheck) {
    // The store first: a missing store is the more useful thing to hear about than a missing key.
    if (!QFileInfo(where.storePath).isFile()) {
        printError(command, store::describeOpenFailure(store::StoreError(store::kStoreNotFound, QString()),
                                                       where.storePath));
        return std::nullopt;
    }
    QString why;
    std::optional<QByteArray> password = store::readKeyFile(where.keyFile, &why);
    if (!password) {
        printError(command, QStringLiteral("cannot open the store %1: %2").arg(where.storePath, why));
        return std::nullopt;
    }
    // Wipes the password on every way out from here, a thrown error included. It must follow the
    // check above because it dereferences password.
    const auto forget = qScopeGuard([&] { store::wipeSecret(*password); });
    try {
        store::StoreReader reader = store::StoreReader::open(where.storePath, *password);
        // Inside the try, so that a user refused here is reported like any other failure to open.
        if (userCheck == UserCheck::Required)
            reader.requireUser(QLatin1String(store::kStoreUserDefault));
        return reader;
    } catch (const store::StoreError &e) {
        printError(command, store::describeOpenFailure(e, where.storePath));
        return std::nullopt;
    }
}
