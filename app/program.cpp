#include "app/program.h"

#include "lang/languagemanager.h"
#include "store/datamodule/dmain.h"
#include "ui/about/fabout.h"
#include "ui/common/apptitle.h"
#include "ui/common/fonts.h"
#include "ui/common/windoworder.h"
#include "ui/main/images.h"

#include "ui/main/frmmain.h"
#include <QApplication>

namespace {
// The application's identity, and the font substitutes (fonts are asked for by name), must be in place before
// the first window is built.
bool prepareApplication() {
    apptitle::installIdentity();
    fonts::installFontSubstitutes();
    QApplication::setWindowIcon(images::emblemIcon());
    return true;
}
} // namespace

Program::Program(const AppSettings &settings)
    : m_settings(settings), m_prepared(prepareApplication()), m_dm(std::make_unique<TDMain>()),
      m_main(std::make_unique<Tfrmmain>(m_dm.get(), m_settings)) {}

Program::~Program() {
    m_about.reset();
    m_main.reset();
    m_dm.reset();
}

bool Program::start() {
    if (!m_main->FormCreate())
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
    return true;
}
