// pg-roles, the one subcommand of sorbek-tool that is the server's alone: it prints the SQL that sets up the
// readers' and editors' roles of a store on a PostgreSQL server. Everything else reaches a server's store
// through the store interface like any other.
#pragma once

#include <QStringList>

// Returns the process exit status; arguments[0] is the program, the subcommand's name removed.
int runPgRolesCommand(const QStringList &arguments);
