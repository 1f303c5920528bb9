#include "tools/servercommands.h"

#include "settings/installation.h"
#include "store/building/sourceformat.h"
#include "store/core/openfailuretext.h"
#include "store/core/searchbox.h"
#include "store/core/storecodes.h"
#include "store/core/storedtext.h"
#include "store/server/serverimport.h"
#include "store/server/serversearch.h"
#include "store/server/serverstore.h"
#include "text/utf8.h"
#include "tools/lookup/commandline.h"
#include "tools/lookup/fulltextlookup.h"
#include "tools/lookup/lookupoutput.h"
#include "tools/subcommandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <limits>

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

// The server a subcommand works on: --store, else SORBEK_STORE, else the installation's settings. A
// password in the settings file is dropped: it belongs in ~/.pgpass.
std::string serverLocation(const QString &storeOption) {
    if (!storeOption.isEmpty())
        return storeOption.toStdString();
    if (const std::string fromEnvironment = environment("SORBEK_STORE"); !fromEnvironment.empty())
        return fromEnvironment;
    const InstallationSettings settings = InstallationSettings::load(runningToolDirectory() + '/');
    return store::server::withoutPassword(settings.serverConninfo());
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

// The one line that tells why the server store cannot be used: the connect code's reason, never a password.
std::string connectFailure(const store::EngineError &e, const std::string &conninfo) {
    const std::string where = store::server::withoutPassword(conninfo);
    switch (e.code()) {
    case store::kStoreNotFound:
        return "cannot open the store " + store::server::describeTarget(conninfo) + ": " + e.what();
    case store::kStoreBusy:
        return "cannot reach the server (" + where + "): " + e.what();
    case store::kBadLogin:
        return "the server refused the login (" + where + "): " + e.what();
    case store::kUserBlocked:
        return "access is blocked (" + where + "): " + e.what();
    default:
        return "cannot open the store (" + where + "): " + e.what();
    }
}

} // namespace

bool namesServerStore(const QStringList &arguments) {
    const QString option = storeArgument(arguments);
    if (!option.isEmpty())
        return isServerStoreLocation(option.toStdString());
    // An import names its target with --out; only a lookup falls back on the installation's engine.
    const std::string fromEnvironment = environment("SORBEK_STORE");
    return !fromEnvironment.empty() && isServerStoreLocation(fromEnvironment);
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
        std::fprintf(stderr, "sorbek-tool import: %s\n", connectFailure(e, conninfo).c_str());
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

int runServerLookupCommand(const QStringList &arguments) {
    // The same options as the lookup of the file store, read by the same parser.
    static constexpr lookup::OptionDefinition kOptions[] = {
        {'h', "help", false},     {'d', "direction", true}, {'e', "exact", false}, {'p', "prefix", false},
        {'a', "articles", false}, {'n', "limit", true},     {'j', "json", false},  {'s', "store", true},
        {'k', "key-file", true},  {'f', "fulltext", false}, {0, "no-fold", false},
    };
    std::vector<std::string> owned;
    for (int i = 1; i < arguments.size(); ++i)
        owned.push_back(arguments[i].toStdString());
    std::vector<char *> argv;
    for (std::string &a : owned)
        argv.push_back(a.data());
    std::string error;
    const std::optional<lookup::ParsedArguments> parsed =
        lookup::parseArguments(kOptions, std::span<char *const>(argv.data(), argv.size()), &error);
    const auto usage = [](const std::string &text) {
        std::fprintf(stderr, "sorbek-tool lookup: %s (see sorbek-tool lookup --help)\n", text.c_str());
        return 2;
    };
    if (!parsed)
        return usage(error);
    const std::string conninfo = serverLocation(QString::fromStdString(parsed->value("store")));
    store::DictTable table = store::DictTable::TajikRussian;
    if (parsed->isSet("direction")) {
        const std::string value = parsed->value("direction");
        if (value == "ru-tj")
            table = store::DictTable::RussianTajik;
        else if (value != "tj-ru")
            return usage("--direction is tj-ru or ru-tj, not \"" + value + "\"");
    }
    const bool exact = parsed->isSet("exact");
    const bool prefix = parsed->isSet("prefix");
    const bool json = parsed->isSet("json");
    std::int64_t limit = -1;
    if (parsed->isSet("limit")) {
        const std::string text = parsed->value("limit");
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos ||
            std::stoll(text) < 1)
            return usage("--limit needs a whole number of at least 1");
        limit = std::stoll(text);
    }
    std::string joined;
    for (const std::string &w : parsed->words) {
        if (!text::isValidUtf8(w))
            return usage("WORD is not UTF-8 text");
        joined += (joined.empty() ? "" : " ") + w;
    }
    if (parsed->words.empty())
        return usage("no WORD given");
    const std::u16string word = text::utf8ToUtf16(joined);
    const auto readable = [](std::string_view stored) {
        return text::utf16ToUtf8(store::decodeStoredText(stored));
    };

    try {
        store::server::PgConnection db = store::server::openServerStore(conninfo);
        store::server::ServerSearch search(db, table);
        std::string out;
        bool found = false;
        if (parsed->isSet("fulltext")) {
            const store::fulltext::Result result =
                search.findInArticles(word, size_t(limit > 0 ? limit : 20));
            found = !result.hits.empty();
            std::vector<std::string> articles;
            if (json)
                for (const store::fulltext::Hit &hit : result.hits)
                    articles.push_back(readable(search.article(hit.code).value_or(std::string())));
            out = json ? lookup::formatFullTextAsJson(result.hits, articles)
                       : lookup::formatFullTextAsText(result.hits);
        } else {
            if (parsed->words.size() != 1)
                return usage("one WORD expected (quote a phrase)");
            if (exact && prefix)
                return usage("--exact and --prefix exclude each other");
            if (!prefix && store::encodeStoredKey(word, store::kHeadwordFieldSize, true).empty())
                return usage("WORD is empty or only spaces");
            std::int64_t maxEntries = limit > 0 ? limit
                                      : prefix  ? 20
                                                : std::numeric_limits<std::int64_t>::max();
            if (!exact && !prefix)
                maxEntries = 1;
            const store::Match match = exact ? store::Match::Exact : store::Match::Prefix;
            const bool withArticles = !prefix || parsed->isSet("articles") || json;
            const bool fold = !parsed->isSet("no-fold") &&
                              InstallationSettings::load(runningToolDirectory() + '/').foldsLetters();
            std::vector<store::server::HeadwordEntry> hits;
            const auto key = [](std::u16string_view typed) {
                return store::encodeStoredKey(typed, store::kHeadwordFieldSize, true);
            };
            store::findAsTyped(
                word,
                [&](std::u16string_view typed) {
                    hits = search.findWithArticles(key(typed), match, maxEntries);
                    return !hits.empty();
                },
                false,
                fold ? std::function<bool(std::u16string_view)>([&](std::u16string_view folded) {
                    hits = search.findFoldedWithArticles(key(folded), match, maxEntries);
                    return !hits.empty();
                })
                     : std::function<bool(std::u16string_view)>());
            std::vector<lookup::FoundEntry> entries;
            for (const store::server::HeadwordEntry &hit : hits)
                entries.push_back(
                    {readable(hit.hit.bytes),
                     withArticles ? readable(hit.article.value_or(std::string())) : std::string(),
                     hit.hit.code});
            found = !entries.empty();
            std::vector<std::string> suggestions;
            if (!found) {
                for (const store::Suggestion &s : search.suggest(word))
                    suggestions.push_back(readable(s.bytes));
                if (suggestions.empty() && !search.hasNearIndex())
                    std::fprintf(stderr,
                                 "sorbek-tool lookup: the dictionary on the server has no index of "
                                 "near spellings; no words are suggested until it is imported again\n");
                if (!json)
                    lookup::printSuggestions(suggestions);
            }
            out = json ? (found ? lookup::formatAsJson(entries) : lookup::formatNotFoundAsJson(suggestions))
                       : lookup::formatAsText(entries, withArticles);
        }
        lookup::printLookupOutput(std::move(out), json);
        return found ? 0 : 1;
    } catch (const store::EngineError &e) {
        std::fprintf(stderr, "sorbek-tool lookup: %s\n", connectFailure(e, conninfo).c_str());
        return kExitCannotOpen;
    }
}
