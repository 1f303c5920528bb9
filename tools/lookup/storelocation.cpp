/*
 * Decides which store the tool opens and with which key file, and holds the help text that
 * explains the choice. resolveStoreAddress takes the first source that names a store: the option,
 * the environment, then the installation, found from the directory that runningToolDirectory
 * returns. The help text describes the same order, so the two have to change together.
 */
#include "tools/lookup/storelocation.h"

#include "settings/installation.h"
#include "store/engines/storefactory.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {
// A variable that is unset and one set to nothing both give an empty string, which counts as not
// given.
std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}
} // namespace

store::StoreAddress resolveStoreAddress(const std::string &storeOption, const std::string &keyFileOption,
                                        const std::string &toolDirectory) {
    // Settled apart from the store, so --store may go with a key file from SORBEK_KEY_FILE. If
    // neither source names one, the empty string is passed on with the address.
    std::string keyFile = keyFileOption;
    if (keyFile.empty())
        keyFile = environment("SORBEK_KEY_FILE");
    const std::string named = !storeOption.empty() ? storeOption : environment("SORBEK_STORE");
    if (!named.empty())
        return store::storeAddressNamed(named, keyFile);
    // The program's settings file, read as the program reads it.
    return store::storeAddressOf(InstallationSettings::load(installationProgramDirectory(toolDirectory)),
                                 keyFile);
}

std::string runningToolDirectory() {
    char path[PATH_MAX];
    // The link leads to the real program file even when the tool was started through a symbolic
    // link. readlink adds no ending zero, so the string below is built from the returned length.
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0)
        return ".";
    const std::string exe(path, size_t(size));
    const size_t slash = exe.rfind('/');
    // "/opt/bin/sorbek-tool" gives "/opt/bin". For a program directly under the root the slash is
    // at 0, and cutting there would give an empty name instead of "/".
    return slash == 0 ? "/" : exe.substr(0, slash);
}

const char *const kStoreLocationHelp =
    "STORE AND KEY FILE\n"
    "    The store is the first of:\n"
    "      1. --store DIR: DIR/sorbek.ADD (DIR may also name the store file itself, or a PostgreSQL\n"
    "         server: postgresql://..., service=NAME, host=..., dbname=...);\n"
    "      2. the environment variable SORBEK_STORE, read the same way;\n"
    "      3. the installation, as the program finds it. The program's directory is ../lib/sorbek/ from the\n"
    "         tool's real path (or ../app/ in a build tree, where the tool is tools/sorbek-tool). When it\n"
    "         holds a dezodadi.ini or a store in DBase/, that is the store: DBF_PATH of that dezodadi.ini,\n"
    "         by default DBase/ in the program's directory. Otherwise each user has their own:\n"
    "         DBF_PATH of $XDG_CONFIG_HOME/sorbek/dezodadi.ini (when there is one), by default\n"
    "         $XDG_DATA_HOME/sorbek/DBase/ ($XDG_CONFIG_HOME defaults to ~/.config, $XDG_DATA_HOME to\n"
    "         ~/.local/share). ENGINE=postgresql with CONNINFO in its [STORE] section names a server.\n"
    "    The key file is the first of --key-file FILE, SORBEK_KEY_FILE, sorbek.key in the parent of the "
    "store's\n"
    "    directory when the store came from 1 or 2 (where `sorbek-tool build` puts it), and KEY_FILE of\n"
    "    that dezodadi.ini, by default sorbek.key in the program's directory, or for a user's own store\n"
    "    $XDG_DATA_HOME/sorbek/sorbek.key.\n"
    "    The store is opened read-only: nothing is ever written to it.\n";
