// `sorbek-tool lookup`: prints the article(s) for a word the way the search box finds them, as text or JSON.
// Qt-free, so that a script calling it in a loop pays a few milliseconds per call, not the start of Qt.
#pragma once

#include <span>

namespace lookup {

// Runs the subcommand on the arguments after "lookup"; the process's exit code.
int runLookupCommand(std::span<char *const> args);

} // namespace lookup
