// `sorbek-tool lookup`: looks a word up in the store from the command line with the search box's rules and
// prints the headword(s) and article(s) as UTF-8 text or JSON. Reads the store only.
#pragma once

#include <QStringList>

// Returns the process exit code: 0 found, 1 nothing found, 2 bad usage, 3 the store cannot be opened or read.
int runLookupCommand(const QStringList &arguments);
