#include "tools/servercommands.h"

#include "settings/installation.h"
#include "store/building/sourceformat.h"
#include "store/core/storecodes.h"
#include "store/engines/storefactory.h"
#include "store/server/serverimport.h"
#include "store/server/serverstore.h"
#include "tools/subcommandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kImportHelp =
    "NAME\n"
    "    sorbek-tool import --store CONNINFO - import dictionary sources into the store on a server\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool import --store CONNINFO [--format tsv|tabfile|dsl] [--tj-ru FILE]... [--ru-tj FILE]...\n"
    "                       [--allow-duplicates] [--keep-invalid-utf8]\n"
    "\n"
    "DESCRIPTION\n"
    "    CONNINFO is a libpq connection string or URI (postgresql://editor@db.example/sorbek,\n"
    "    service=sorbek, host=/run/postgresql dbname=sorbek). The password comes from ~/.pgpass,\n"
    "    PGPASSFILE or the service file, never from the command line. Each table given files is replaced\n"
    "    by their entries (codes from 1): the rows, the sorted word list and the article index are\n"
    "    streamed into new tables with COPY and take the old ones' places in one transaction, so readers\n"
    "    see the old dictionary or the new one, never a mix; a failure leaves the old one. A table given\n"
    "    no files is left as it is. The tables, the settings and users tables are made when missing.\n"
    "    Run it as a role of the editors' group (see sorbek-tool pg-roles).\n"
    "\n"
    "OPTIONS\n"
    "    --store CONNINFO   the server and database\n"
    "    --tj-ru FILE, --ru-tj FILE, --format, --allow-duplicates, --keep-invalid-utf8\n"
    "                       as for the file store (sorbek-tool import --help)\n"
    "\n"
    "EXIT STATUS\n"
    "    0 imported; 1 a bad source or a failure on the server (nothing changed); 2 bad usage\n";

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

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

QString storeArgument(const QStringList &arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if ((a == QLatin1String("--store") || a == QLatin1String("-s")) && i + 1 < arguments.size())
            return arguments[i + 1];
        if (a.startsWith(QLatin1String("--store=")))
            return a.mid(8);
    }
    return {};
}

} // namespace

bool namesServerStore(const QStringList &arguments) {
    const QString option = storeArgument(arguments);
    // An import names its target with --out; only a lookup falls back on the installation's engine.
    const std::string named = !option.isEmpty() ? option.toStdString() : environment("SORBEK_STORE");
    return !named.empty() && !store::isStoreFile(store::storeAddressNamed(named, {}));
}

int runServerImportCommand(const QStringList &arguments) {
    SubcommandLine line("import", kImportHelp);
    const QCommandLineOption storeOption(QStringList{QStringLiteral("s"), QStringLiteral("store")},
                                         QStringLiteral("server"), QStringLiteral("CONNINFO"));
    const QCommandLineOption tjRu(QStringLiteral("tj-ru"), QStringLiteral("file"), QStringLiteral("FILE"));
    const QCommandLineOption ruTj(QStringLiteral("ru-tj"), QStringLiteral("file"), QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("format"), QStringLiteral("F"));
    const QCommandLineOption duplicates(QStringLiteral("allow-duplicates"), QStringLiteral("duplicates"));
    const QCommandLineOption invalid(QStringLiteral("keep-invalid-utf8"), QStringLiteral("invalid"));
    if (const std::optional<int> stop =
            line.parse(arguments, {storeOption, tjRu, ruTj, format, duplicates, invalid}))
        return *stop;
    const QCommandLineParser &p = line.parser();
    const std::string conninfo = p.value(storeOption).toStdString();
    if (conninfo.empty()) {
        line.usageError(QStringLiteral("--store CONNINFO is required"));
        return SubcommandLine::kExitUsage;
    }
    if (p.values(tjRu).isEmpty() && p.values(ruTj).isEmpty()) {
        line.usageError(QStringLiteral("no files given (--tj-ru, --ru-tj)"));
        return SubcommandLine::kExitUsage;
    }
    std::optional<store::SourceFormat> named;
    if (p.isSet(format)) {
        named = store::sourceFormatNamed(p.value(format));
        if (!named) {
            line.usageError(QStringLiteral("--format is tsv, tabfile or dsl"));
            return SubcommandLine::kExitUsage;
        }
    }
    try {
        store::server::PgConnection db = store::server::PgConnection::connect(conninfo);
        for (const auto &[table, files] : {std::pair{store::DictTable::TajikRussian, p.values(tjRu)},
                                           std::pair{store::DictTable::RussianTajik, p.values(ruTj)}}) {
            if (files.isEmpty())
                continue;
            std::vector<std::unique_ptr<store::EntrySource>> sources;
            bool repeats = p.isSet(duplicates);
            for (const QString &file : files) {
                const std::optional<store::SourceFormat> f = named ? named : store::sourceFormatOfFile(file);
                if (!f) {
                    line.usageError(
                        QStringLiteral("the format of %1 is not known; name it with --format").arg(file));
                    return SubcommandLine::kExitUsage;
                }
                repeats = repeats || store::formatRepeatsHeadwords(*f);
                sources.push_back(store::makeEntrySource(*f, file, p.isSet(invalid)));
            }
            const store::server::TableImportResult result =
                store::server::importSources(db, table, std::move(sources), repeats);
            const auto perSecond = [&](double seconds) {
                return seconds > 0 ? double(result.rows) / seconds : 0.0;
            };
            std::printf("%s: %lld rows in %.1f s (%.0f rows/s); rows and article index streamed in %.1f s "
                        "(%.0f rows/s); word list, near spellings, indexes and swap %.1f s\n",
                        store::tableName(table), static_cast<long long>(result.rows), result.seconds,
                        perSecond(result.seconds), result.streamSeconds, perSecond(result.streamSeconds),
                        result.seconds - result.streamSeconds);
        }
        return 0;
    } catch (const store::EngineError &e) {
        std::fprintf(stderr, "sorbek-tool import: %s\n",
                     store::openFailureText(store::storeAddressNamed(conninfo, {}), e).c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sorbek-tool import: %s\n", e.what());
        return 1;
    }
}

int runPgRolesCommand(const QStringList &arguments) {
    SubcommandLine line("pg-roles", kRolesHelp);
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("database"),
                                      QStringLiteral("NAME"), QStringLiteral("sorbek"));
    if (const std::optional<int> stop = line.parse(arguments, {database}))
        return *stop;
    std::fputs(store::server::rolesSql(line.parser().value(database).toStdString()).c_str(), stdout);
    return 0;
}
