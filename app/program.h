// The program's objects in start-up order: the data module, the main window (whose creation runs the start-up
// sequence) and the About window, wired together. Used by the entry point and by tests alike.
#pragma once

#include "settings/settings.h"

#include <memory>

class TDMain;
class Tfrmmain;
class TfrmAbout;

class Program {
public:
    explicit Program(const AppSettings &settings);
    ~Program();

    // Runs the start-up sequence and creates the About window; false when the store could not be connected
    // (the user has been told, and the program should end).
    bool start();

    TDMain &dataModule() { return *m_dm; }
    Tfrmmain &mainWindow() { return *m_main; }
    TfrmAbout *aboutWindow() { return m_about.get(); }

private:
    AppSettings m_settings;
    bool m_prepared;
    std::unique_ptr<TDMain> m_dm;
    std::unique_ptr<Tfrmmain> m_main;
    std::unique_ptr<TfrmAbout> m_about;
};
