#include "tools/interruption.h"

#include "store/file/writerlock.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Filled before the handler is installed: a handler may only use what is ready and async-signal-safe.
char g_temporaryPath[4096];
char g_message[256];

extern "C" void onInterruption(int signal) {
    if (g_temporaryPath[0])
        ::unlink(g_temporaryPath);
    store::removeHeldLockFileForExit();
    if (g_message[0] && ::write(STDERR_FILENO, g_message, std::strlen(g_message)) < 0) {
        // Nothing more can be done about a closed standard error.
    }
    ::_exit(128 + signal);
}

} // namespace

void handleInterruption(const char *command, const QString &temporaryPath) {
    qstrncpy(g_temporaryPath, QFile::encodeName(temporaryPath).constData(), sizeof g_temporaryPath);
    // On a terminal the line replaces the progress line.
    std::snprintf(g_message, sizeof g_message,
                  "%ssorbek-tool %s: interrupted; nothing was changed (the store is as it was)\n",
                  ::isatty(STDERR_FILENO) ? "\r\033[K" : "", command);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onInterruption);
}

void interruptionHandled() {
    g_temporaryPath[0] = 0;
}
