// `sorbek-tool import`: reads TSV, StarDict tabfile or ABBYY Lingvo DSL sources into a store (a new one, or
// an existing one whose tables are refilled or added to), atomically, with progress on a terminal.
#pragma once

#include <QStringList>

// Returns the process exit code: 0 imported, 1 bad input or failure (nothing changed), 2 bad usage.
int runImportCommand(const QStringList &arguments);
