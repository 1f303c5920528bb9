// `sorbek-tool verify`: checks a store (integrity, schema, word lists, text, duplicates, orphaned codes,
// users and settings rows) and prints a short report. Reads the store only.
#pragma once

#include <QStringList>

// Returns the process exit code: 0 clean, 1 problems found (listed), 2 bad usage, 3 the store cannot be
// opened.
int runVerifyCommand(const QStringList &arguments);
