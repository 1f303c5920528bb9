// What a writing command does when it is interrupted (SIGINT, SIGTERM, SIGHUP): it removes its unfinished
// temporary store and the lock it holds, says so in one line, and ends. The store itself is never touched
// before the final rename, so nothing has changed.
#pragma once

#include <QString>

// From now until the process ends or interruptionHandled(false) is called, an interruption removes
// `temporaryPath` and prints "sorbek-tool <command>: interrupted; nothing was changed".
void handleInterruption(const char *command, const QString &temporaryPath);
// After the work has ended (the temporary is renamed or removed): an interruption just ends the process.
void interruptionHandled();
