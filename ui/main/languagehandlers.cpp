// Tfrmmain's interface-language handlers: restoring the saved language, the two language menu items with the
// save to `Setups.Lang`, and the About window.
#include "ui/main/frmmain.h"

#include "lang/languagemanager.h"
#include "store/datamodule/dmain.h"
#include "ui/about/fabout.h"
#include "ui/common/messages.h"

void Tfrmmain::RestoreSavedLanguage() {
    store::SettingsTable *setups = m_dm->tbSetups;
    if (!setups->isOpen())
        return;
    store::Field *lang = setups->fieldByName(QStringLiteral("Lang"));
    // An empty table, a null or a non-integer value means no language was saved; the About window's refresh
    // then brings the interface to Russian, with no error box on every start.
    const std::optional<qint64> saved = lang ? lang->asInteger() : std::nullopt;
    if (!saved || *saved < INT_MIN || *saved > INT_MAX)
        return;
    CnLangManager1->setCurrentLanguageIndex(int(*saved));
}

void Tfrmmain::switchAndSaveLanguage(int index) {
    CnLangManager1->setCurrentLanguageIndex(index);
    // The choice is written even when the language was already current.
    store::SettingsTable *setups = m_dm->tbSetups;
    try {
        setups->close();
        setups->open();
        setups->edit();
        setups->setFieldValue(QStringLiteral("Lang"), qint64(index));
        setups->post();
    } catch (const std::exception &e) {
        // The interface stays switched; the store keeps the previous value (the write is one transaction).
        messages::showError(QStringLiteral("Не удалось сохранить выбранный язык интерфейса.\n") +
                                QString::fromStdString(e.what()),
                            this);
    }
}

void Tfrmmain::dxBarButton3Click() {
    switchAndSaveLanguage(LanguageManager::kRussian);
}

void Tfrmmain::dxBarButton4Click() {
    switchAndSaveLanguage(LanguageManager::kEnglish);
}

void Tfrmmain::N5Click() {
    if (m_about)
        m_about->exec();
}
