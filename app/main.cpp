// The program entry: the program's objects and its start-up sequence (Program), then the event loop until
// the main window closes.
#include "app/program.h"
#include "app/startupprobe.h"
#include "store/file/keyfile.h"
#include "ui/main/frmmain.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {
// Without a display the toolkit would abort with a terse message; say plainly what is missing instead.
bool haveDisplay() {
    if (!qgetenv("QT_QPA_PLATFORM").isEmpty())
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}
} // namespace

int main(int argc, char *argv[]) {
    store::protectProcessSecrets();
    if (!haveDisplay()) {
        std::fputs("sorbek: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "Start it from a desktop session, or under a virtual display: xvfb-run -a ./sorbek\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);

    const QString exeDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator();
    Program program(AppSettings::load(exeDir));
    if (!program.start())
        return 1;
    program.mainWindow().show();
    StartupProbe startupProbe(&program.mainWindow()); // inert unless a benchmark asks for it
    return QApplication::exec();
}
