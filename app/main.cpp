// The program entry: the data module, the main window (whose creation runs the start-up sequence), then the
// event loop until the main window closes.
#include "app/settings.h"
#include "lang/languagemanager.h"
#include "store/dmain.h"
#include "ui/about/fabout.h"
#include "ui/common/windoworder.h"
#include "ui/main/frmmain.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

namespace {
// Without a display the toolkit would abort with a terse message; say plainly what is missing instead.
bool haveDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}
} // namespace

int main(int argc, char *argv[]) {
    if (!haveDisplay()) {
        std::fputs("sorbek: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "Start it from a desktop session, or under a virtual display: xvfb-run -a ./sorbek\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorbek"));
    QApplication::setApplicationDisplayName(QStringLiteral("Словарь"));

    const QString exeDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator();
    const AppSettings settings = AppSettings::load(exeDir);

    TDMain dataModule;
    Tfrmmain mainWindow(&dataModule, settings);
    if (!mainWindow.FormCreate())
        return 1;
    TfrmAbout about({settings.aboutSite(), settings.supportEmail(), settings.developerEmail()},
                    [&] {
                        WindowOrder::instance().registerWindow(&about);
                        mainWindow.CnLangManager1->RefreshLanguage();
                    },
                    &mainWindow);
    mainWindow.setAboutWindow(&about);
    mainWindow.show();
    return QApplication::exec();
}
