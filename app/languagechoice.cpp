#include "app/languagechoice.h"

#include "lang/languagemanager.h"
#include "store/datamodule/settingstable.h"
#include "ui/common/messages.h"

#include <climits>

LanguageChoice::LanguageChoice(LanguageManager &manager, store::SettingsTable &setups, QWidget *messageParent)
    : m_manager(manager), m_setups(setups), m_messageParent(messageParent) {}

void LanguageChoice::RestoreSavedLanguage() {
    if (!m_setups.isOpen())
        return;
    // An empty table, a null or a non-integer value means no language was saved; the About window's refresh
    // then brings the interface to Russian, with no error box on every start.
    const std::optional<qint64> saved = m_setups.lang();
    if (!saved || *saved < INT_MIN || *saved > INT_MAX)
        return;
    m_manager.setCurrentLanguageIndex(int(*saved));
}

void LanguageChoice::choose(int index) {
    m_manager.setCurrentLanguageIndex(index);
    const QString notSaved = QStringLiteral("Не удалось сохранить выбранный язык интерфейса.\n");
    if (m_beforeSave) {
        if (const std::optional<QString> failure = m_beforeSave()) {
            messages::showError(notSaved + *failure, m_messageParent);
            return;
        }
    }
    try {
        m_setups.close();
        m_setups.open();
        m_setups.edit();
        m_setups.setLang(index);
        m_setups.post();
    } catch (const std::exception &e) {
        // The write is one transaction, so the store keeps the previous value.
        messages::showError(notSaved + QString::fromStdString(e.what()), m_messageParent);
    }
}
