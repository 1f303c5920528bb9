// The installation's settings: the file `dezodadi.ini` in the program's directory, its keys and their
// defaults, and where the store and the key file are. Read once, never written. Plain C++, so the program
// (through AppSettings) and the lean command-line tool read them by the same rules.
#pragma once

#include "settings/inivalues.h"

#include <string>
#include <string_view>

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
    };

    // programDirectory: the program's own directory, ending with a separator (bytes of the file system's
    // names). A missing or unreadable settings file reads as empty: every setting then has its default.
    static InstallationSettings load(const std::string &programDirectory);
    // The same settings from the file's content already in hand.
    static InstallationSettings parse(const std::string &programDirectory, std::string_view content);

    // The setting as the file gives it, or its default when it is absent or empty: DBF_PATH defaults to
    // DBase/ and KEY_FILE to sorbek.key in the program's directory. A relative DBF_PATH or KEY_FILE is taken
    // from the settings file's directory (the program's), never from the working directory. As UTF-16 text
    // for the program, and as UTF-8 bytes (paths as the file system takes them) for the tool.
    std::u16string text(Setting setting) const;
    std::string bytes(Setting setting) const;

    // The store file: DBF_PATH with the store file's name appended, no separator inserted.
    std::string storePath() const;

    const std::string &programDirectory() const { return m_programDirectory; }

private:
    std::string defaultValue(Setting setting) const;

    std::string m_programDirectory;
    IniValues m_values;
};

// Where the tool's reading subcommands (lookup, verify, export) find the store and its key file.
struct StoreLocation {
    std::string storePath; // the store file itself
    std::string keyFile;
};

// The first that applies: --store / --key-file, the environment (SORBEK_STORE, SORBEK_KEY_FILE), then the
// installation's settings beside the program (kStoreLocationHelp says it in full). toolDirectory is the
// directory of the running tool's real path.
StoreLocation resolveStoreLocation(const std::string &storeOption, const std::string &keyFileOption,
                                   const std::string &toolDirectory);

// The directory of the running executable's real path (no trailing separator).
std::string runningToolDirectory();

// The paragraphs of the tool's --help that tell the order above.
extern const char *const kStoreLocationHelp;
