#include "tests/support/appfixture.h"

#include "ui/card/cardform.h"
#include "ui/main/searchflags.h"

#include <QFile>
#include <QTest>

AppFixture::AppFixture(const Entries &ru, const Entries &tj, std::optional<int> lang,
                       const std::function<void(StoreFixture &)> &plant) {
    m_store = std::make_unique<StoreFixture>(ru, tj, lang);
    if (plant)
        plant(*m_store);
    QFile ini(m_store->dir() + "dezodadi.ini");
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[PATHES]\nDBF_PATH=" + m_store->dbfPath().toUtf8() + "\n[STORE]\nKEY_FILE=" +
                  m_store->keyFile().toUtf8() + "\n");
    ini.close();
    messages::setInterceptor([this](messages::Kind, const QString &text) { messages << text; });
    TCardFrm::setMessageBoxHook([this](QWidget *, const QString &text) { messages << text; });
    LastLocateFound = false;
    SkipNextSearch = false;
    m_settings = std::make_unique<AppSettings>(AppSettings::load(m_store->dir()));
    m_dm = std::make_unique<TDMain>();
    m_window = std::make_unique<Tfrmmain>(m_dm.get(), *m_settings);
    m_started = m_window->FormCreate();
}

AppFixture::~AppFixture() {
    m_window.reset();
    m_dm.reset();
    messages::setInterceptor({});
    TCardFrm::setMessageBoxHook({});
}

QStringList AppFixture::takeMessages() {
    QStringList taken = messages;
    messages.clear();
    return taken;
}

void AppFixture::showAndActivate() {
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("the main window did not become active");
}
