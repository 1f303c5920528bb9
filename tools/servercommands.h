// The subcommands of sorbek-tool on a store kept on a PostgreSQL server: import (and build) with
// --store postgresql://..., and pg-roles, which prints the SQL that sets up the readers' and editors' roles.
// sorbek-tool runs them here in sorbek-tool-store, which links libpq.
#pragma once

#include <QStringList>

// Whether the arguments of an import or build name a server store: --store with a server location
// (postgresql://..., service=NAME, host=...), or none and SORBEK_STORE naming one.
bool namesServerStore(const QStringList &arguments);

// Each returns the process exit status; arguments[0] is the program, the subcommand's name removed.
int runServerImportCommand(const QStringList &arguments);
int runPgRolesCommand(const QStringList &arguments);
