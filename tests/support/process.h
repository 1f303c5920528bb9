// Runs another program to its end for a test and keeps what it said; never throws.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct Run {
    int exitCode = -1; // -1: could not start, crashed or did not finish in time
    QByteArray out;
    QByteArray err;
};

// With an empty `env` the program inherits this process's environment. A program still running after
// `timeoutMs` is killed.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
        int timeoutMs = 300000);
