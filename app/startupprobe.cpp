#include "app/startupprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr const char *kVariable = "SORBEK_BENCH_STARTUP";

double clockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// When the kernel started this process, on the boot clock; only to the clock tick (10 ms on most systems).
std::optional<double> processStartBootSeconds() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself hold blanks and parentheses; the fields follow the last one.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    constexpr int kStartTime = 22 - 3; // field 22 of the line, counted from field 3 (the state)
    if (fields.size() <= kStartTime)
        return std::nullopt;
    bool ok = false;
    const qulonglong ticks = fields[kStartTime].toULongLong(&ok);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0)
        return std::nullopt;
    return double(ticks) / double(perSecond);
}

// Milliseconds since the process began. A launcher that wants better than the kernel's tick passes its own
// launch time as the variable's value, in seconds since the epoch with a fraction (bash: $EPOCHREALTIME).
std::optional<double> millisecondsSinceStart() {
    const QByteArray value = qgetenv(kVariable);
    if (value.contains('.')) {
        bool ok = false;
        const double launched = value.toDouble(&ok);
        if (ok)
            return (clockSeconds(CLOCK_REALTIME) - launched) * 1000.0;
    }
    const auto started = processStartBootSeconds();
    if (!started)
        return std::nullopt;
    return (clockSeconds(CLOCK_BOOTTIME) - *started) * 1000.0;
}

// Processor time used so far by all threads, user and system: steady when other programs load the machine.
double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The peak resident set size so far (VmHWM), in KiB.
std::optional<qlonglong> peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:"))
            continue;
        bool ok = false;
        const qlonglong kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok)
            return kb;
    }
    return std::nullopt;
}
} // namespace

StartupProbe::StartupProbe(QWidget *mainWindow, QObject *parent) : QObject(parent), m_window(mainWindow) {
    if (!qEnvironmentVariableIsSet(kVariable) || !mainWindow)
        return;
    // The first paint of any part of the main window: the window is exposed and the word list drawn.
    QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event) {
    if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() && m_window &&
        static_cast<QWidget *>(watched)->window() == m_window) {
        m_painted = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // The rest of this paint pass, and whatever it posted, runs before a zero timer fires.
        QTimer::singleShot(0, this, &StartupProbe::report);
    }
    return QObject::eventFilter(watched, event);
}

void StartupProbe::report() {
    const auto ms = millisecondsSinceStart();
    const double cpuMs = cpuMilliseconds();
    const auto peakKb = peakResidentKb();
    if (ms)
        std::fprintf(stderr, "startup-ms %.1f\n", *ms);
    else
        std::fputs("startup-ms unknown\n", stderr);
    std::fprintf(stderr, "startup-cpu-ms %.1f\n", cpuMs);
    if (peakKb)
        std::fprintf(stderr, "peak-rss-kb %lld\n", *peakKb);
    else
        std::fputs("peak-rss-kb unknown\n", stderr);
    std::fflush(stderr);
    QCoreApplication::quit();
}
