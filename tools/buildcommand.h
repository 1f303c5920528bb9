// `sorbek-tool build`: parses its options, builds the store with progress on the terminal, reports the
// result.
#pragma once

#include <QStringList>

// Returns the process exit code: 0 built, 1 bad input or failure, 2 bad usage.
int runBuildCommand(const QStringList &arguments);
