/*
 * Starts a program directly, without a shell, and waits for it; a failed start or a timeout comes
 * back as a Run with the reason in err.
 */
#include "tests/support/process.h"

#include <QProcess>

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs) {
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {-1, {}, "cannot start " + program.toUtf8() + ": " + p.errorString().toUtf8()};
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waiting after the kill lets the process end before its remaining output is collected.
        p.waitForFinished();
        return {-1, p.readAllStandardOutput(), "did not finish: " + p.readAllStandardError()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
