// `sorbek-tool export`: writes one table of a store back out in the builder's TSV form, which imports again
// into the same rows.
#pragma once

#include <QStringList>

// Returns the process exit code: 0 exported, 1 a row the form cannot carry or a write failure, 2 bad usage,
// 3 the store cannot be opened.
int runExportCommand(const QStringList &arguments);
