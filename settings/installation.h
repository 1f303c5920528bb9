// The installation's settings: the file `dezodadi.ini`, its keys and their defaults, and where the store and
// the key file are. Read once, never written. Plain C++, so the program (through AppSettings) and the lean
// command-line tool read them by the same rules.
#pragma once

#include "settings/inivalues.h"

#include <string>
#include <string_view>

// The user's own folders by the XDG base directory rules.
struct UserFolders {
    std::string home;          // $HOME, else the home of this user in /etc/passwd
    std::string xdgConfigHome; // the variables as set; empty when unset
    std::string xdgDataHome;

    static UserFolders fromEnvironment();

    // $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or relative (the rules ignore a relative one);
    // $XDG_DATA_HOME likewise with ~/.local/share. No trailing separator.
    std::string configHome() const;
    std::string dataHome() const;
};

// Where an installation keeps its settings file, store and key file: the one rule the program and the tool
// share.
//  - Portable: a dezodadi.ini beside the program, or a store in the program's own DBase/, means the program's
//    directory holds everything, as it always has.
//  - Per user (an installed program, whose directory holds neither): settings from
//    $XDG_CONFIG_HOME/sorbek/dezodadi.ini (optional), the store in $XDG_DATA_HOME/sorbek/DBase/ and the key
//    file $XDG_DATA_HOME/sorbek/sorbek.key, each user their own.
struct DataPlaces {
    enum class Layout { Portable, PerUser };
    Layout layout = Layout::Portable;
    std::string settingsDirectory; // holds dezodadi.ini; relative paths in it start here. Ends with '/'.
    std::string dataDirectory;     // holds the default DBase/ and sorbek.key. Ends with '/'.
};

// programDirectory ends with a separator.
DataPlaces locateDataPlaces(const std::string &programDirectory, const UserFolders &user);

// The sample dictionary sources an installation ships (tj-ru.tsv, ru-tj.tsv), from which a user's first store
// is made: share/sorbek/data/ of the installation, found from the program's directory (lib/sorbek/). Ends
// with '/'.
std::string sampleSourcesDirectory(const std::string &programDirectory);

class InstallationSettings {
public:
    static constexpr const char *kFileName = "dezodadi.ini";

    enum class Setting {
        DbfPath,       // [PATHES] DBF_PATH: the store's directory, used verbatim as a prefix of the file name
        KeyFile,       // [STORE] KEY_FILE: the key file
        WebSearchHost, // [WEBSEARCH] HOST
        WebSearchCx,   // [WEBSEARCH] CX
        WebSite,       // [WEBSEARCH] SITE
        AboutSite,     // [ABOUT] SITE
        SupportEmail,  // [ABOUT] SUPPORT_EMAIL
        DeveloperEmail, // [ABOUT] DEVELOPER_EMAIL
        Fold,           // [SEARCH] FOLD: 0 turns letter folding off
        Engine,         // [STORE] ENGINE: "postgresql" keeps the store on a server; else the file store
        Conninfo,       // [STORE] CONNINFO: the server's libpq connection string or service=NAME
    };

    // programDirectory: the program's own directory, ending with a separator (bytes of the file system's
    // names). Where the settings file is comes from locateDataPlaces with the user's folders. A missing or
    // unreadable settings file reads as empty: every setting then has its default.
    static InstallationSettings load(const std::string &programDirectory);
    static InstallationSettings load(const std::string &programDirectory, const UserFolders &user);
    // The settings of a file beside the program (a portable installation) from its content already in
    // hand.
    static InstallationSettings parse(const std::string &programDirectory, std::string_view content);

    // The setting as the file gives it, or its default when it is absent or empty: DBF_PATH defaults to
    // DBase/ and KEY_FILE to sorbek.key in the data directory (the program's, or the user's own). A relative
    // DBF_PATH or KEY_FILE is taken from the settings file's directory, never from the working directory. As
    // UTF-16 text for the program, and as UTF-8 bytes (paths as the file system takes them) for the tool.
    std::u16string text(Setting setting) const;
    std::string bytes(Setting setting) const;

    // Whether the search folds letters when the text as typed and in lower case find nothing ([SEARCH] FOLD,
    // on unless it is 0).
    bool foldsLetters() const;

    // The store file: DBF_PATH with the store file's name appended, no separator inserted.
    std::string storePath() const;

    const std::string &programDirectory() const { return m_programDirectory; }
    const DataPlaces &places() const { return m_places; }

    // A per-user installation whose settings leave the store where it belongs: the program makes that
    // user's store from the sample sources when it is not there yet. A DBF_PATH the user gave is theirs to
    // fill.
    bool makesUserStore() const;

private:
    std::string defaultValue(Setting setting) const;

    std::string m_programDirectory;
    DataPlaces m_places;
    IniValues m_values;
};

// The program's own directory for a tool at toolDirectory (the directory of its real path):
// ../lib/sorbek/ of an installation, or ../app/ in a build tree. Ends with a separator.
std::string installationProgramDirectory(const std::string &toolDirectory);

// The key file that belongs to a store file named directly rather than by the installation: sorbek.key in
// the parent of the store's directory, where `sorbek-tool build` puts it.
std::string keyFileBesideStore(const std::string &storePath);
