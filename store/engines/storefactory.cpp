/*
 * Turns a name or the installation's settings into a StoreAddress, and an address into an open
 * store or into text for messages. The engine field steers all of it: empty means the store file,
 * "postgresql" a server, and openDictionaryStore() refuses other names. With
 * SORBEK_STORE_FILE_ONLY the server and writable store classes are left out, and asking for either
 * throws EngineNotBuiltIn.
 */
#include "store/engines/storefactory.h"

#include "store/core/filestore.h"
#include "store/core/openfailuretext.h"
#ifndef SORBEK_STORE_FILE_ONLY
#include "store/file/writablefilestore.h"
#include "store/server/serverdictionary.h"
#endif

#include <sys/stat.h>

namespace store {

namespace {
constexpr const char *kServerEngine = kServerEngineName;

// Only the start of the text counts, case included: "host=db dbname=x" is a server, "/srv/host=db"
// a path.
bool isServerLocation(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://") ||
           location.starts_with("service=") || location.starts_with("host=") ||
           location.starts_with("dbname=");
}

// Changes A to Z only, whatever the locale; other bytes pass through as they are.
std::string lowerAscii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// stat() follows symbolic links, so a link to a file counts; a directory or a missing path does
// not.
bool isRegularFile(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

StoreAddress storeAddressNamed(const std::string &name, const std::string &keyFile) {
    if (isServerLocation(name))
        return {kServerEngine, name, {}};
    StoreAddress address;
    // A name that is not an existing file is taken as a directory, even if nothing is there yet:
    // "/data" and "/data/" give the same location, and an empty name gives the bare file name,
    // relative to the working directory.
    if (isRegularFile(name))
        address.location = name;
    else
        address.location =
            name.empty() || name.back() == '/' ? name + kStoreFileName : name + '/' + kStoreFileName;
    // Needs the finished location, since the default key file is derived from it.
    address.keyFile = !keyFile.empty() ? keyFile : keyFileBesideStore(address.location);
    return address;
}

StoreAddress storeAddressOf(const InstallationSettings &settings, const std::string &keyFile) {
    // The setting matches in any case, but the address gets the lower-case constant, because later
    // comparisons are exact. Another engine name falls through to the store file.
    if (lowerAscii(settings.bytes(InstallationSettings::Setting::Engine)) == kServerEngine) {
        // A password does not belong in the settings file: it is dropped, and libpq takes it from ~/.pgpass.
#ifdef SORBEK_STORE_FILE_ONLY
        return {kServerEngine, settings.bytes(InstallationSettings::Setting::Conninfo), {}};
#else
        return {kServerEngine,
                server::withoutPassword(settings.bytes(InstallationSettings::Setting::Conninfo)),
                {}};
#endif
    }
    return {{},
            settings.storePath(),
            !keyFile.empty() ? keyFile : settings.bytes(InstallationSettings::Setting::KeyFile)};
}

bool isStoreFile(const StoreAddress &address) {
    return address.engine.empty();
}

std::string shownStoreName(const StoreAddress &address) {
    if (address.engine.empty())
        return address.location;
#ifdef SORBEK_STORE_FILE_ONLY
    return "the store on a server";
#else
    return server::describeTarget(server::withoutPassword(address.location));
#endif
}

std::string openFailureText(const StoreAddress &address, const EngineError &error) {
    if (address.engine.empty()) {
        // Tested before the code is looked at, so that a key file problem keeps its own text.
        if (dynamic_cast<const KeyFileError *>(&error))
            return "cannot open the store " + address.location + ": " + error.what();
        return describeOpenFailure(error.code(), address.location, error.what());
    }
    // "where" names the target only; "login" is the whole connection string less its password, for
    // failures in which the connection details matter.
    const std::string where = shownStoreName(address);
#ifdef SORBEK_STORE_FILE_ONLY
    const std::string login = where;
#else
    const std::string login = server::withoutPassword(address.location);
#endif
    switch (error.code()) {
    case kStoreNotFound:
        return "cannot open the store " + where + ": " + error.what();
    case kStoreBusy:
        return "cannot reach the server (" + login + "): " + error.what();
    case kBadLogin:
        return "the server refused the login (" + login + "): " + error.what();
    case kUserBlocked:
        return "access is blocked (" + login + "): " + error.what();
    default:
        return "cannot open the store (" + login + "): " + error.what();
    }
}

std::unique_ptr<DictionaryStore> openDictionaryStore(const StoreAddress &address,
                                                     const OpenRequest &request) {
    if (address.engine.empty()) {
        // The access asked for picks both the class and the mode in which the database file is
        // opened.
        const bool writes = request.access == OpenRequest::Access::ReadWrite;
#ifdef SORBEK_STORE_FILE_ONLY
        if (writes)
            throw EngineNotBuiltIn("this program reads the store file only");
        return std::make_unique<FileStore>(FileStore::openFile(address, request, Database::Mode::ReadOnly),
                                           address.location);
#else
        if (writes)
            return std::make_unique<WritableFileStore>(
                FileStore::openFile(address, request, Database::Mode::ReadWriteExisting), address.location);
        return std::make_unique<FileStore>(FileStore::openFile(address, request, Database::Mode::ReadOnly),
                                           address.location);
#endif
    }
    if (address.engine == kServerEngine) {
#ifdef SORBEK_STORE_FILE_ONLY
        throw EngineNotBuiltIn("this program reads the store file only");
#else
        // Only the connection string is handed over; the request's user, password and access are
        // not used for a server.
        return std::make_unique<server::ServerStore>(address.location);
#endif
    }
    // The two address functions above give an empty engine or "postgresql", so only an address
    // filled in elsewhere gets here.
    throw EngineError(kStoreNotFound, "no store engine is called \"" + address.engine + "\"");
}

} // namespace store
