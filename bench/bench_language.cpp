// sorbek-bench-language: times a language switch with every kind of window existing (main window, keyboard,
// About, three article cards) and the reading of a 10,000-line language file. Prints median and max.
//
// usage: sorbek-bench-language PROGRAMDIR [SWITCHES]
//   PROGRAMDIR is laid out like the program's own directory: DBase/sorbek.ADD, sorbek.key, ENU.txt, RUS.txt
//   (the build tree's app/ folder after scripts/setup.sh).
#include "app/program.h"
#include "lang/languagemanager.h"
#include "lang/translationtable.h"
#include "ui/about/fabout.h"
#include "ui/card/cardform.h"
#include "ui/common/messages.h"
#include "ui/common/windoworder.h"
#include "ui/main/frmmain.h"
#include "ui/main/searchedit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Stats {
    std::vector<double> ms;
    void report(const char *what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-34s median %7.3f ms   max %7.3f ms   (%zu runs)\n", what, ms[ms.size() / 2], ms.back(),
                    ms.size());
    }
};

template <typename F> double timed(F &&f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: sorbek-bench-language PROGRAMDIR [SWITCHES]\n", stderr);
        return 2;
    }
    const int switches = argc > 2 ? std::atoi(argv[2]) : 200;
    messages::setInterceptor([](messages::Kind, const QString &text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    });

    Program program(
        AppSettings::load(QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QDir::separator()));
    if (!program.start())
        return 1;
    Tfrmmain &w = program.mainWindow();
    w.show();
    QCoreApplication::processEvents();
    // Three cards: the About window taking the focus in between makes each translation open a new one.
    for (int i = 0; i < 3; ++i) {
        w.TEdit->setText(QString()); // an empty text finds the list's first row
        w.TEdit->setText(QStringLiteral("а"));
        w.TEdit->setText(QString());
        w.acTransExecute();
        WindowOrder::instance().windowFocused(program.aboutWindow());
        WindowOrder::instance().windowFocused(&w);
        QCoreApplication::processEvents();
    }
    std::printf("windows: %lld (cards: %zu)\n", static_cast<long long>(w.CnLangManager1->windows().size()),
                w.cards().size());

    Stats pass, menu;
    for (int i = 0; i < switches; ++i) {
        pass.ms.push_back(timed([&] {
            w.CnLangManager1->setCurrentLanguageIndex(i % 2);
            QCoreApplication::processEvents();
        }));
    }
    for (int i = 0; i < switches / 4; ++i) {
        menu.ms.push_back(timed([&] {
            (i % 2 ? w.dxBarButton3 : w.dxBarButton4)->trigger();
            QCoreApplication::processEvents();
        }));
    }
    pass.report("switch (read file, translate all)");
    menu.report("menu item (switch and save)");

    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("BIG.txt")));
    big.open(QIODevice::WriteOnly);
    for (int i = 0; i < 10000; ++i)
        big.write("Tfrmmain.Component" + QByteArray::number(i) + ".Caption=\xD2\xE5\xEA\xF1\xF2 " +
                  QByteArray::number(i) + "<BR>\xE2\xF2\xEE\xF0\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0\r\n");
    big.close();
    // Processor time as well: on a busy machine the wall clock mostly measures the neighbours.
    Stats read, readCpu;
    for (int i = 0; i < 50; ++i) {
        TranslationTable table;
        const std::clock_t cpu = std::clock();
        read.ms.push_back(timed([&] { table.readFile(big.fileName()); }));
        readCpu.ms.push_back(1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC);
    }
    read.report("read a 10,000-line language file");
    readCpu.report("  the same, processor time");
    return 0;
}
