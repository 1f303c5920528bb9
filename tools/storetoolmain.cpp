// sorbek-tool-store: the subcommands of sorbek-tool that build, import, export and verify whole stores, and
// pg-roles, on Qt; sorbek-tool runs it for them. The lookup stays in sorbek-tool itself, which starts without
// Qt, except for a store whose engine only this program has (a server), which sorbek-tool sends here.
#include "store/file/keyfile.h"
#include "tools/buildcommand.h"
#include "tools/exportcommand.h"
#include "tools/importcommand.h"
#include "tools/lookup/lookupcommand.h"
#include "tools/servercommands.h"
#include "tools/verifycommand.h"

#include <QCoreApplication>
#include <cstdio>
#include <span>

namespace {
struct Command {
    const char *name;
    int (*run)(const QStringList &arguments); // arguments[0] is the program, the subcommand removed
};

const Command kCommands[] = {
    {"build", runBuildCommand},
    {"verify", runVerifyCommand},
    {"import", runImportCommand},
    {"export", runExportCommand},
};
} // namespace

int main(int argc, char *argv[]) {
    store::protectProcessSecrets();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorbek-tool"));
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.value(1);
    const QStringList rest = args.mid(0, 1) + args.mid(2);
    // A store sorbek-tool has no engine for: it sends such a lookup here, where every engine is.
    // The arguments as given: a WORD's bytes are the lookup's to judge.
    if (command == QLatin1String("lookup"))
        return lookup::runLookupCommand(std::span<char *const>(argv + 2, size_t(argc - 2)));
    if (command == QLatin1String("pg-roles"))
        return runPgRolesCommand(rest);
    for (const Command &c : kCommands)
        if (command == QLatin1String(c.name))
            return c.run(args.mid(0, 1) + args.mid(2));
    std::fputs("sorbek-tool-store: run through sorbek-tool (see sorbek-tool --help)\n", stderr);
    return 2;
}
