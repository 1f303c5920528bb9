// sorbek-tool: command-line companion of the dictionary store. It starts without Qt, so that `lookup`, which
// scripts call in loops, costs a few milliseconds; the subcommands that work on whole stores run in
// sorbek-tool-store beside it, which this program replaces itself with.
#include "store/core/engine.h"
#include "store/core/secretfile.h"
#include "store/engines/storefactory.h"
#include "tools/lookup/lookupcommand.h"
#include "tools/lookup/storelocation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {
struct Command {
    const char *name;
    const char *summary;
};

// One line per subcommand; all but lookup run in sorbek-tool-store, and so does a lookup in a store this
// program has no engine for (it links the store file's engine alone).
const Command kCommands[] = {
    {"build", "build a store from the two TSV sources"},
    {"lookup", "print the article(s) for a word, as text or JSON"},
    {"verify", "check a store and report its problems"},
    {"import", "read TSV, StarDict tabfile or Lingvo DSL sources into a store"},
    {"export", "write a table of a store out as a TSV source"},
    {"pg-roles", "print the SQL that sets up the roles of a store on a PostgreSQL server"},
};

constexpr const char *kStoreCommandsProgram = "sorbek-tool-store";

void usage(FILE *out) {
    std::fputs("usage: sorbek-tool <command> [options]   (sorbek-tool <command> --help for details)\n\n",
               out);
    for (const Command &c : kCommands)
        std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
}

// Replaces this process with sorbek-tool-store from the tool's own directory (never a PATH search), with the
// same arguments. Returns only when that fails.
int runStoreCommands(char *argv[]) {
    const std::string program = runningToolDirectory() + "/" + kStoreCommandsProgram;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "sorbek-tool: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return 126;
}
} // namespace

int main(int argc, char *argv[]) {
    store::startCryptoForOneStore();
    store::protectProcessSecrets();
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "lookup")
            return lookup::runLookupCommand(std::span<char *const>(argv + 2, size_t(argc - 2)));
    } catch (const store::EngineNotBuiltIn &) {
        // A store this program has no engine for: the helper, which has them all, looks it up.
        return runStoreCommands(argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sorbek-tool %s: %s\n", command.c_str(), e.what());
        return 3;
    }
    for (const Command &c : kCommands)
        if (command == c.name)
            return runStoreCommands(argv);
    const bool asked = command.empty() || command == "--help" || command == "-h";
    usage(asked ? stdout : stderr);
    return asked ? 0 : 2;
}
