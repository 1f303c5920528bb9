// The program's objects in start-up order: the data module, the article cards, the main window and the
// About window, with the start-up sequence that connects the store and restores the saved language between
// the main window and the About window. Used by the entry point and by tests alike.
#pragma once

#include "settings/settings.h"
#include "store/core/dictionarystore.h"
#include "store/core/fileidentity.h"

#include <QString>

#include <memory>
#include <optional>

class CardManager;
class LanguageChoice;
class TDMain;
class Tfrmmain;
class TfrmAbout;
class TfrmDictionaries;

// What start-up learned and the rest of the run reads: `DbfPath`, the dictionary directory, set once.
struct TSetup {
    QString DbfPath;
};

class Program {
public:
    explicit Program(const AppSettings &settings);
    ~Program();

    // Runs the start-up sequence and creates the About window; false when the store could not be made or
    // connected (the user has been told, and the program should end).
    bool start();

    TDMain &dataModule() { return *m_dm; }
    Tfrmmain &mainWindow() { return *m_main; }
    TfrmAbout *aboutWindow() { return m_about.get(); }
    // The dictionaries window, made the first time "Словари…" opens it (nullptr before).
    TfrmDictionaries *dictionariesWindow() { return m_dictionaries.get(); }
    CardManager &cards() { return *m_cards; }
    const TSetup &Setup() const { return m_setup; }

    // When an import has renamed a new store over the one in use, opens the new one (rereading the key
    // file, which may have changed with it) and puts the word list back where the search box's text puts it;
    // the direction stays. nullopt when the store in use is current; else the message saying why the new one
    // cannot be opened, and the old one, still readable, stays in use until a later try succeeds.
    // Always: open the store again even when it was not replaced (after an import changed it in place).
    enum class Reopen { WhenReplaced, Always };
    std::optional<QString> useCurrentStore(Reopen when = Reopen::WhenReplaced);
    // useCurrentStore at the main window's activation and before its lookups: a store that cannot be opened
    // is reported once for each file found under its name, not at every activation.
    void useCurrentStoreOrTell(Reopen when = Reopen::WhenReplaced);

private:
    // Settings, a per-user installation's first store, key file, connection, datasets, saved language, in
    // that order; false when the store could not be made, its key file read or the store connected. Messages
    // go to the main window.
    bool runStartupSequence();
    // After a connection: the datasets, then the saved language (start-up steps 4 to 8).
    bool openAfterConnect();
    void openDictionaries();
    // The store the settings name (the store file, or a server).
    store::StoreAddress storeAddress() const;
    // After the dictionaries window's import renamed a new store into place: useCurrentStoreOrTell.
    void reopenStore();
    // Remembers that the user has been told why the store now under the store path cannot be used.
    bool toldAboutCurrentFile();

    AppSettings m_settings;
    TSetup m_setup;
    bool m_prepared;
    std::unique_ptr<TDMain> m_dm;
    std::unique_ptr<CardManager> m_cards;
    std::unique_ptr<Tfrmmain> m_main;
    std::unique_ptr<LanguageChoice> m_language;
    std::unique_ptr<TfrmAbout> m_about;
    std::unique_ptr<TfrmDictionaries> m_dictionaries;
    bool m_reopening = false;
    // The file under the store path (none: nullopt) when the user was last told it cannot be used.
    std::optional<std::optional<store::FileIdentity>> m_toldAbout;
};
