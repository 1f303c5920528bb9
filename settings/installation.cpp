/*
 * Works out where an installation's settings and data are, then answers for each setting with the
 * file's value or a default. load finds the places first, since they say which file IniValues
 * reads; parse takes text already in hand and fixes the places itself. After that, text and bytes
 * ask keyOf for the section, key and fallback, and both treat an empty value as absent. Relative
 * paths from the file start at the settings directory, defaults at the data directory. The free
 * functions at the end derive further paths by name.
 */
#include "settings/installation.h"

#include "store/core/secretfile.h"
#include "store/core/tablenames.h"
#include "text/utf8.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Where the sample sources are from the program's directory; the build writes it from the install layout.
#ifndef SORBEK_SAMPLES_FROM_PROGRAM
#define SORBEK_SAMPLES_FROM_PROGRAM "../../share/sorbek/data"
#endif

namespace {

struct SettingKey {
    const char *section;
    const char *key;
    const char *fallback; // a name in the program's directory for the two paths
};

// Gives names and fallback to text, bytes and defaultValue alike. A new Setting needs its own case
// here and, if it is a path, a place in isPathSetting and defaultValue too.
SettingKey keyOf(InstallationSettings::Setting setting) {
    using S = InstallationSettings::Setting;
    switch (setting) {
    case S::DbfPath:
        return {"PATHES", "DBF_PATH", "DBase/"};
    case S::KeyFile:
        return {"STORE", "KEY_FILE", store::kKeyFileName};
    case S::WebSearchHost:
        return {"WEBSEARCH", "HOST", "www.sorbek.tj"};
    case S::WebSearchCx:
        return {"WEBSEARCH", "CX", "partner-pub-0000000000000000:sorbektj01"};
    case S::WebSite:
        return {"WEBSEARCH", "SITE", "www.sorbek.tj"};
    case S::AboutSite:
        return {"ABOUT", "SITE", "http://www.sorbek.tj"};
    case S::SupportEmail:
        return {"ABOUT", "SUPPORT_EMAIL", "support@sorbek.tj"};
    case S::DeveloperEmail:
        return {"ABOUT", "DEVELOPER_EMAIL", "developer@sorbek.tj"};
    case S::Fold:
        return {"SEARCH", "FOLD", "1"};
    case S::Engine:
        return {"STORE", "ENGINE", "sqlcipher"};
    case S::Conninfo:
        return {"STORE", "CONNINFO", ""};
    }
    return {"", "", ""};
}

std::u16string ascii(const char *text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace

namespace {

// Follows links, so a dangling link counts as absent, and so does a path that stat cannot reach
// for lack of permission.
bool exists(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string withSeparator(std::string directory) {
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

// Takes the variable only when it is absolute, and then unchanged; with home "/home/a", fallback
// ".config" and a variable of "conf" the result is "/home/a/.config".
std::string baseDirectory(const std::string &variable, const std::string &home, const char *fallback) {
    if (!variable.empty() && variable[0] == '/')
        return variable;
    return withSeparator(home) + fallback;
}

} // namespace

namespace {
// The home of record of the user running this, from /etc/passwd. Read by hand: the lean tool is a static
// executable, where the C library's user lookup would need its shared modules at run time.
std::string homeOfRecord() {
    std::ifstream passwd("/etc/passwd");
    const std::string uid = std::to_string(::getuid());
    std::string line;
    while (std::getline(passwd, line)) {
        // name:password:uid:gid:comment:home:shell
        std::vector<std::string> fields;
        size_t start = 0;
        // Empty fields are kept so that positions hold: "a:x:1000:1000::/home/a:/bin/sh" gives
        // seven fields, the fifth empty and the home at index 5.
        for (size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1)
            fields.push_back(line.substr(start, colon - start));
        fields.push_back(line.substr(start));
        if (fields.size() >= 6 && fields[2] == uid)
            return fields[5];
    }
    return "";
}
} // namespace

UserFolders UserFolders::fromEnvironment() {
    UserFolders user;
    user.home = environment("HOME");
    if (user.home.empty()) // a session without HOME (some service managers) still has a home of record
        user.home = homeOfRecord();
    user.xdgConfigHome = environment("XDG_CONFIG_HOME");
    user.xdgDataHome = environment("XDG_DATA_HOME");
    return user;
}

std::string UserFolders::configHome() const {
    return baseDirectory(xdgConfigHome, home, ".config");
}

std::string UserFolders::dataHome() const {
    return baseDirectory(xdgDataHome, home, ".local/share");
}

DataPlaces locateDataPlaces(const std::string &programDirectory, const UserFolders &user) {
    DataPlaces places;
    // Looks for a store only in the default DBase/, because DBF_PATH cannot be known before the
    // settings file has been chosen and read.
    if (exists(programDirectory + InstallationSettings::kFileName) ||
        exists(programDirectory + "DBase/" + store::kStoreFileName)) {
        places.layout = DataPlaces::Layout::Portable;
        places.settingsDirectory = programDirectory;
        places.dataDirectory = programDirectory;
    } else {
        places.layout = DataPlaces::Layout::PerUser;
        places.settingsDirectory = withSeparator(user.configHome()) + "sorbek/";
        places.dataDirectory = withSeparator(user.dataHome()) + "sorbek/";
    }
    return places;
}

InstallationSettings InstallationSettings::load(const std::string &programDirectory) {
    return load(programDirectory, UserFolders::fromEnvironment());
}

InstallationSettings InstallationSettings::load(const std::string &programDirectory,
                                                const UserFolders &user) {
    InstallationSettings settings;
    settings.m_programDirectory = programDirectory;
    settings.m_places = locateDataPlaces(programDirectory, user);
    settings.m_values = IniValues::load(settings.m_places.settingsDirectory + kFileName);
    return settings;
}

InstallationSettings InstallationSettings::parse(const std::string &programDirectory,
                                                 std::string_view content) {
    InstallationSettings settings;
    settings.m_programDirectory = programDirectory;
    // Set without looking at the disk. Portable also makes makesUserStore false for parsed
    // settings.
    settings.m_places.layout = DataPlaces::Layout::Portable;
    settings.m_places.settingsDirectory = programDirectory;
    settings.m_places.dataDirectory = programDirectory;
    settings.m_values = IniValues::parse(content);
    return settings;
}

// Only the two paths get the data directory in front: when that is "/home/a/.local/share/sorbek/",
// DbfPath defaults to "/home/a/.local/share/sorbek/DBase/".
std::string InstallationSettings::defaultValue(Setting setting) const {
    const std::string fallback = keyOf(setting).fallback;
    return setting == Setting::DbfPath || setting == Setting::KeyFile ? m_places.dataDirectory + fallback
                                                                      : fallback;
}

bool InstallationSettings::makesUserStore() const {
    return m_places.layout == DataPlaces::Layout::PerUser &&
           m_values
               .value(std::string_view(keyOf(Setting::DbfPath).section),
                      std::string_view(keyOf(Setting::DbfPath).key))
               .empty();
}

namespace {
// A relative path in the settings file means the same place from wherever the program or the tool is
// started: the settings file's own directory.
bool isPathSetting(InstallationSettings::Setting setting) {
    return setting == InstallationSettings::Setting::DbfPath ||
           setting == InstallationSettings::Setting::KeyFile;
}
} // namespace

// Applies the same rule as bytes, so change the two together. With settings in "/opt/s/", a
// DBF_PATH of "data/" gives "/opt/s/data/", while "/srv/data/" stays as it is. value[0] is read
// only after the empty case has returned.
std::u16string InstallationSettings::text(Setting setting) const {
    const SettingKey key = keyOf(setting);
    std::u16string value = m_values.value(ascii(key.section), ascii(key.key));
    if (value.empty())
        return text::utf8ToUtf16(defaultValue(setting));
    if (isPathSetting(setting) && value[0] != u'/')
        return text::utf8ToUtf16(m_places.settingsDirectory) + value;
    return value;
}

std::string InstallationSettings::bytes(Setting setting) const {
    const SettingKey key = keyOf(setting);
    std::string value = m_values.value(std::string_view(key.section), std::string_view(key.key));
    if (value.empty())
        return defaultValue(setting);
    if (isPathSetting(setting) && value[0] != '/')
        return m_places.settingsDirectory + value;
    return value;
}

// Only the exact text "0" turns folding off; "00" or "no" leaves it on, as does an absent key
// through its fallback "1".
bool InstallationSettings::foldsLetters() const {
    return bytes(Setting::Fold) != "0";
}

// A DBF_PATH of "/srv/dict" without a final slash names "/srv/dictsorbek.ADD", a file beside that
// directory and not in it.
std::string InstallationSettings::storePath() const {
    return bytes(Setting::DbfPath) + store::kStoreFileName;
}

namespace {

bool isDirectory(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path with "." and ".." resolved by name and repeated separators removed, as a path is shown to people
// (links are not followed).
std::string cleanPath(const std::string &path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes size() so that an empty path or a final slash ends in one empty piece,
    // which is skipped; start is then size() + 1 and the loop stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." removes the name before it. With none to remove, an absolute path drops it,
            // as the root has no parent, and a relative one keeps it: "/a/../../b" gives "/b",
            // "a/../../b" gives "../b".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? "/" : "") + parts[i];
    // Only a relative path can come out empty here, as "a/.." does; "." still names the directory
    // meant.
    return out.empty() ? "." : out;
}

std::string joined(const std::string &directory, const std::string &name) {
    if (directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The directory holding the file, made absolute against the working directory.
std::string absoluteDirectoryOf(const std::string &file) {
    std::string path = file;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            path = joined(cwd, path);
    }
    // With no slash in the path, rfind gives npos and npos + 1 wraps to 0: the directory part is
    // empty and cleanPath makes it ".".
    return cleanPath(path.substr(0, path.rfind('/') + 1));
}

} // namespace

// "/usr/lib/sorbek/" with the default define gives "/usr/share/sorbek/data/". programDirectory
// needs its final slash, or the first ".." would be glued to its last name.
std::string sampleSourcesDirectory(const std::string &programDirectory) {
    return withSeparator(cleanPath(programDirectory + SORBEK_SAMPLES_FROM_PROGRAM));
}

// From "/usr/bin" this tries "/usr/lib/sorbek", then "/usr/app". If neither is a directory the
// first is returned all the same, so a result does not prove that the directory exists.
std::string installationProgramDirectory(const std::string &toolDirectory) {
    for (const char *relative : {"/../lib/sorbek", "/../app"}) {
        const std::string candidate = cleanPath(toolDirectory + relative);
        if (isDirectory(candidate))
            return candidate + "/";
    }
    return cleanPath(toolDirectory + "/../lib/sorbek") + "/";
}

// "/srv/d/DBase/sorbek.ADD" gives "/srv/d/sorbek.key". The parent is taken from the name, so a
// linked DBase does not lead to its target's parent.
std::string keyFileBesideStore(const std::string &storePath) {
    return cleanPath(absoluteDirectoryOf(storePath) + "/../" + store::kKeyFileName);
}
