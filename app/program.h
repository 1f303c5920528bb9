// The program's objects in start-up order: the data module, the article cards, the main window and the
// About window, with the start-up sequence that connects the store and restores the saved language between
// the main window and the About window. Used by the entry point and by tests alike.
#pragma once

#include "settings/settings.h"

#include <QString>

#include <memory>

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

private:
    // Settings, a per-user installation's first store, key file, connection, datasets, saved language, in
    // that order; false when the store could not be made or connected. Messages go to the main window.
    bool runStartupSequence();
    void openDictionaries();
    // Reconnects the data module to the store file now in place (after an import replaced it).
    void reopenStore();

    AppSettings m_settings;
    TSetup m_setup;
    bool m_prepared;
    std::unique_ptr<TDMain> m_dm;
    std::unique_ptr<CardManager> m_cards;
    std::unique_ptr<Tfrmmain> m_main;
    std::unique_ptr<LanguageChoice> m_language;
    std::unique_ptr<TfrmAbout> m_about;
    std::unique_ptr<TfrmDictionaries> m_dictionaries;
};
