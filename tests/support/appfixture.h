// A started program for GUI tests: a store built by our builder, a settings file naming it, the data module
// and the main window after its start-up sequence, with every message box captured instead of shown.
#pragma once

#include "app/program.h"
#include "settings/settings.h"
#include "store/datamodule/dmain.h"
#include "tests/support/storefixture.h"
#include "ui/common/messages.h"
#include "ui/main/frmmain.h"

#include <QStringList>
#include <memory>

class AppFixture {
public:
    // languageFiles: the language files put beside the "executable" (the store's directory) before start-up.
    // moreSettings: lines added to the settings file ("[SEARCH]\nFOLD=0\n").
    AppFixture(const Entries &ru, const Entries &tj, std::optional<int> lang = std::nullopt,
               const std::function<void(StoreFixture &)> &plant = {}, const QStringList &languageFiles = {},
               const QByteArray &moreSettings = {});
    ~AppFixture();

    StoreFixture &store() { return *m_store; }
    Program &program() { return *m_program; }
    TDMain &dm() { return m_program->dataModule(); }
    Tfrmmain &window() { return m_program->mainWindow(); }
    TfrmAbout *about() { return m_program->aboutWindow(); }
    bool started() const { return m_started; }

    // Texts of the message boxes shown so far (plain and error), and forgetting them.
    QStringList messages;
    // The informative text of each of them, empty when a box had none.
    QStringList informativeTexts;
    QStringList takeMessages();

    // Ends the program (windows, data module, connection) but keeps the store's files.
    void stop() { m_program.reset(); }

    // Shows the main window and makes it the active window with the focus where start-up put it.
    void showAndActivate();

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<Program> m_program;
    bool m_started = false;
};
