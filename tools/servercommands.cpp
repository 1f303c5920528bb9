/*
 * Writes the SQL that sets up a store's roles to stdout, for an administrator to pass to psql; the
 * database name is the one option it adds.
 */
#include "tools/servercommands.h"

#include "store/server/serverstore.h"
#include "tools/subcommandline.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

const char *const kRolesHelp =
    "NAME\n"
    "    sorbek-tool pg-roles - print the SQL that sets up the dictionary's roles on a server\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool pg-roles [--database NAME]\n"
    "\n"
    "DESCRIPTION\n"
    "    Prints the statements an administrator runs once (psql -d NAME -f -): the group role\n"
    "    sorbek_reader, whose members read the dictionary and keep their own settings row (their\n"
    "    interface language), and sorbek_editor, whose members import. Each person gets a login role of\n"
    "    their own in one of the groups. The default database name is sorbek.\n";

} // namespace

int runPgRolesCommand(const QStringList &arguments) {
    SubcommandLine line("pg-roles", kRolesHelp);
    // The default sorbek is stated again in kRolesHelp, so the two must change together.
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("database"),
                                      QStringLiteral("NAME"), QStringLiteral("sorbek"));
    // A value from parse is an exit status and ends the command here; no value means that the SQL
    // is wanted.
    if (const std::optional<int> stop = line.parse(arguments, {database}))
        return *stop;
    std::fputs(store::server::rolesSql(line.parser().value(database).toStdString()).c_str(), stdout);
    return 0;
}
