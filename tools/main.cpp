// sorbek-tool: command-line companion of the dictionary store.
#include "store/keyfile.h"
#include "tools/buildcommand.h"
#include "tools/exportcommand.h"
#include "tools/importcommand.h"
#include "tools/lookupcommand.h"
#include "tools/verifycommand.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {
struct Command {
    const char *name;
    int (*run)(const QStringList &arguments); // arguments[0] is the program, the subcommand removed
    const char *summary;
};

// One line per subcommand.
const Command kCommands[] = {
    {"build", runBuildCommand, "build a store from the two TSV sources"},
    {"lookup", runLookupCommand, "print the article(s) for a word, as text or JSON"},
    {"verify", runVerifyCommand, "check a store and report its problems"},
    {"import", runImportCommand, "read TSV, StarDict tabfile or Lingvo DSL sources into a store"},
    {"export", runExportCommand, "write a table of a store out as a TSV source"},
};

void usage(FILE *out) {
    std::fputs("usage: sorbek-tool <command> [options]   (sorbek-tool <command> --help for details)\n\n", out);
    for (const Command &c : kCommands)
        std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
}
} // namespace

int main(int argc, char *argv[]) {
    store::protectProcessSecrets();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorbek-tool"));
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.value(1);
    for (const Command &c : kCommands)
        if (command == QLatin1String(c.name))
            return c.run(args.mid(0, 1) + args.mid(2));
    const bool asked = command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h");
    usage(asked ? stdout : stderr);
    return asked ? 0 : 2;
}
