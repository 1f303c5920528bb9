// The interface language saved in the store (`Setups.Lang`): restored at the end of start-up and saved by the
// language menu. The switch itself is the language manager's; this class reads and writes the choice.
// User-interface thread only.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class LanguageManager;
class QWidget;

namespace store {
class SettingsTable;
}

class LanguageChoice {
public:
    // All three must outlive this object; `messageParent` parents the box that reports a failed save.
    LanguageChoice(LanguageManager &manager, store::SettingsTable &setups, QWidget *messageParent);

    // Makes the saved language current. Nothing happens when the settings table is not open or holds no
    // usable value (no row, a null, a value outside int).
    void RestoreSavedLanguage();

    // Switches to `index` and saves it, also when it was current already. A save the store refuses is
    // reported in the error box; the interface stays switched and the store keeps the previous value.
    void choose(int index);

    // Runs before each save and makes the settings table that of the store now under the store path; a
    // reason returned means it could not, and the save is not made (where it would go, nobody looks again).
    using BeforeSave = std::function<std::optional<QString>()>;
    void setBeforeSave(BeforeSave beforeSave) { m_beforeSave = std::move(beforeSave); }

private:
    LanguageManager &m_manager;
    store::SettingsTable &m_setups;
    QWidget *m_messageParent;
    BeforeSave m_beforeSave;
};
