// A started program for GUI tests: a store built by our builder, a settings file naming it, the data module and
// the main window after its start-up sequence, with every message box captured instead of shown.
#pragma once

#include "app/settings.h"
#include "store/dmain.h"
#include "tests/support/storefixture.h"
#include "ui/common/messages.h"
#include "ui/main/frmmain.h"

#include <QStringList>
#include <memory>

class AppFixture {
public:
    AppFixture(const Entries &ru, const Entries &tj, std::optional<int> lang = std::nullopt,
               const std::function<void(StoreFixture &)> &plant = {});
    ~AppFixture();

    StoreFixture &store() { return *m_store; }
    TDMain &dm() { return *m_dm; }
    Tfrmmain &window() { return *m_window; }
    bool started() const { return m_started; }

    // Texts of the message boxes shown so far (plain and error), and forgetting them.
    QStringList messages;
    QStringList takeMessages();

    // Shows the main window and makes it the active window with the focus where start-up put it.
    void showAndActivate();

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<TDMain> m_dm;
    std::unique_ptr<Tfrmmain> m_window;
    bool m_started = false;
};
