#include "app/program.h"

#include "app/languagechoice.h"
#include "app/userstore.h"
#include "lang/languagemanager.h"
#include "store/datamodule/connectstore.h"
#include "store/datamodule/dmain.h"
#include "store/datamodule/storeconnection.h"
#include "store/engines/storefactory.h"
#include "ui/about/fabout.h"
#include "ui/common/apptitle.h"
#include "ui/common/fonts.h"
#include "ui/common/messages.h"
#include "ui/common/windoworder.h"
#include "ui/dictionaries/fdictionaries.h"
#include "ui/main/cardmanager.h"
#include "ui/main/frmmain.h"
#include "ui/main/images.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

namespace {
// The application's identity, and the font substitutes (fonts are asked for by name), must be in place before
// the first window is built. The window icon is not: see WindowIconAfterFirstPaint.
bool prepareApplication() {
    apptitle::installIdentity();
    fonts::installFontSubstitutes();
    return true;
}

// Gives the program its window icon once the main window has first been drawn. On X11 a window's icon goes to
// the server in every size the emblem has (up to 256 pixels, drawn from SVG), which would otherwise hold up
// the first window; every window, existing or later, takes the application's icon when it is set. A window
// that is not drawn soon (started minimised) gets it after kLatestMs all the same.
class WindowIconAfterFirstPaint : public QObject {
public:
    explicit WindowIconAfterFirstPaint(QWidget *window) : QObject(window), m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Counted from the main window's showing; until then nothing is set.
    void armLatest() {
        if (!m_armed) {
            m_armed = true;
            QTimer::singleShot(kLatestMs, this, &WindowIconAfterFirstPaint::setIcon);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            // After the rest of this paint pass.
            QTimer::singleShot(0, this, &WindowIconAfterFirstPaint::setIcon);
        } else if (event->type() == QEvent::Show && watched == m_window) {
            armLatest();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kLatestMs = 1000;

    void setIcon() {
        if (m_done)
            return;
        m_done = true;
        QCoreApplication::instance()->removeEventFilter(this);
        QApplication::setWindowIcon(images::emblemIcon());
    }

    QWidget *m_window;
    bool m_armed = false;
    bool m_done = false;
};
} // namespace

Program::Program(const AppSettings &settings)
    : m_settings(settings), m_prepared(prepareApplication()), m_dm(std::make_unique<TDMain>()),
      m_cards(std::make_unique<CardManager>(m_dm.get())),
      m_main(std::make_unique<Tfrmmain>(m_dm.get(), m_settings, *m_cards)),
      m_language(std::make_unique<LanguageChoice>(*m_main->CnLangManager1, *m_dm->tbSetups, m_main.get())) {
    LanguageChoice *language = m_language.get();
    m_main->setLanguageChosen([language](int index) { language->choose(index); });
    m_main->setStoreCheck([this] { useCurrentStoreOrTell(); });
    // The save box itself tells why a replaced store could not be reopened.
    m_language->setBeforeSave([this] {
        std::optional<QString> failure = useCurrentStore();
        if (failure)
            toldAboutCurrentFile();
        return failure;
    });
}

Program::~Program() {
    m_dictionaries.reset(); // waits for its work, which may still report to it
    m_about.reset();
    m_cards.reset();
    m_language.reset();
    m_main.reset();
    m_dm.reset();
}

bool Program::runStartupSequence() {
    Tfrmmain *main = m_main.get();
    m_setup.DbfPath = m_settings.dbfPath();
    // A user of an installed program starts with a store of their own, made here the first time; without
    // it there is nothing to connect to, so a failure ends start-up as a failed connection does.
    if (const std::optional<userstore::Plan> plan = userstore::planFor(m_settings)) {
        const QString reason = userstore::makeWithProgress(*plan);
        if (!reason.isEmpty()) {
            messages::showMessage(userstore::failureMessage(*plan, reason), main);
            return false;
        }
    }
    // The store file, or the store on a server (whose login is the user's own: libpq's ~/.pgpass).
    store::OpenRequest request;
    request.access = store::OpenRequest::Access::ReadWrite;
    request.user = store::kStoreUserDefault;
    if (!store::ConnectStore(*m_dm->AdsCn, storeAddress(), std::move(request),
                             [main](const QString &text) { messages::showMessage(text, main); }))
        return false;
    return openAfterConnect();
}

bool Program::openAfterConnect() {
    Tfrmmain *main = m_main.get();
    try {
        m_dm->openDatasets();
    } catch (const std::exception &e) {
        messages::showMessage(QString::fromStdString(e.what()), main);
    }
    // An error that ends the restore is shown in the application's error box; start-up goes on.
    try {
        m_language->RestoreSavedLanguage();
    } catch (const std::exception &e) {
        messages::showError(QString::fromStdString(e.what()), main);
    }
    return true;
}

store::StoreAddress Program::storeAddress() const {
    return store::storeAddressOf(m_settings.installation());
}

std::optional<QString> Program::useCurrentStore(Reopen when) {
    store::StoreConnection &connection = *m_dm->AdsCn;
    // The search run below after reopening comes back here through the window's lookup.
    if (m_reopening || (when == Reopen::WhenReplaced && !connection.storeReplaced()))
        return std::nullopt;
    m_reopening = true;
    const auto done = qScopeGuard([this] { m_reopening = false; });
    if (std::optional<QString> failure = store::ConnectAgain(connection))
        return failure;
    m_toldAbout.reset();
    try {
        m_dm->openDatasets();
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    m_main->searchAgain();
    return std::nullopt;
}

bool Program::toldAboutCurrentFile() {
    const std::optional<store::FileIdentity> now =
        store::identityOfPath(QFile::encodeName(store::storePathFor(m_setup.DbfPath)).toStdString());
    if (m_toldAbout && *m_toldAbout == now)
        return true;
    m_toldAbout = now;
    return false;
}

void Program::useCurrentStoreOrTell(Reopen when) {
    if (const std::optional<QString> failure = useCurrentStore(when); failure && !toldAboutCurrentFile())
        messages::showMessage(*failure, m_main.get());
}

bool Program::start() {
    if (!runStartupSequence())
        return false;
    Tfrmmain *main = m_main.get();
    m_about = std::make_unique<TfrmAbout>(
        TfrmAbout::Links{m_settings.aboutSite(), m_settings.supportEmail(), m_settings.developerEmail()},
        [main](TfrmAbout *about) {
            WindowOrder::instance().registerWindow(about);
            main->CnLangManager1->RefreshLanguage();
        },
        main);
    main->setAboutWindow(m_about.get());
    main->setDictionariesOpener([this] { openDictionaries(); });
    new WindowIconAfterFirstPaint(main); // owned by the main window
    return true;
}

void Program::openDictionaries() {
    Tfrmmain *main = m_main.get();
    if (!m_dictionaries) {
        // Made on first use: start-up does not pay for a window most runs never open.
        m_dictionaries = std::make_unique<TfrmDictionaries>(
            [address = storeAddress()] { return store::openDictionaryEditor(address); },
            [this] { reopenStore(); }, main);
        WindowOrder::instance().registerWindow(m_dictionaries.get());
        main->CnLangManager1->RefreshLanguage();
    } else {
        m_dictionaries->refresh();
    }
    m_dictionaries->show();
    m_dictionaries->raise();
    m_dictionaries->activateWindow();
}

void Program::reopenStore() {
    // Called from the window's event handling: an error is shown, never thrown on. A store file replaced by
    // the import is opened anew; a server's tables changed in place, and the datasets read them afresh.
    try {
        useCurrentStoreOrTell(Reopen::Always);
    } catch (const std::exception &e) {
        messages::showError(QString::fromStdString(e.what()), m_main.get());
    }
}
