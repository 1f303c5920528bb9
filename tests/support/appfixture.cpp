/*
 * Brings up a whole program over a fresh store for a test and takes it down again. The order in
 * the constructor matters: the store, the settings file and the language files must be on disk,
 * and the message hooks set, before the program loads its settings and starts. Both hooks append
 * to the one list that takeMessages() hands over and clears.
 */
#include "tests/support/appfixture.h"

#include "ui/card/cardform.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

AppFixture::AppFixture(const Entries &ru, const Entries &tj, std::optional<int> lang,
                       const std::function<void(StoreFixture &)> &plant, const QStringList &languageFiles,
                       const QByteArray &moreSettings) {
    m_store = std::make_unique<StoreFixture>(ru, tj, lang);
    if (plant)
        plant(*m_store);
    QFile ini(m_store->dir() + "dezodadi.ini");
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[PATHES]\nDBF_PATH=" + m_store->dbfPath().toUtf8() +
                  "\n[STORE]\nKEY_FILE=" + m_store->keyFile().toUtf8() + "\n" + moreSettings);
    ini.close();
    messages::setDetailedInterceptor([this](messages::Kind, const QString &text, const QString &informative) {
        messages << text;
        informativeTexts << informative;
    });
    TCardFrm::setMessageBoxHook([this](QWidget *, const QString &text) { messages << text; });
    for (const QString &file : languageFiles)
        QFile::copy(file, m_store->dir() + QFileInfo(file).fileName());
    m_program = std::make_unique<Program>(AppSettings::load(m_store->dir()));
    m_started = m_program->start();
}

AppFixture::~AppFixture() {
    // The program ends first, while the hooks still catch its messages. The hooks hold a pointer
    // to this object, so they must be emptied before it goes.
    m_program.reset();
    messages::setDetailedInterceptor({});
    TCardFrm::setMessageBoxHook({});
}

QStringList AppFixture::takeMessages() {
    QStringList taken = messages;
    messages.clear();
    informativeTexts.clear();
    return taken;
}

void AppFixture::showAndActivate() {
    window().show();
    window().activateWindow();
    if (!QTest::qWaitForWindowActive(&window()))
        qWarning("the main window did not become active");
}
