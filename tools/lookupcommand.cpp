/*
 * Turns a command line into one search of the store and one block of output. Usage checks come
 * before the store is touched, so a mistyped option is reported even where no store is installed.
 * The options reduce to a table, a match rule, an entry limit and whether articles are wanted; the
 * store is then opened and each hit becomes a decoded Entry. The whole list is formatted before a
 * single write to stdout, and messages go to stderr, so a failed read leaves stdout empty.
 */
#include "tools/lookupcommand.h"

#include "store/storereader.h"
#include "tools/storelocation.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <limits>

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
// Applies to --prefix without --limit. kHelp spells the number out, so the two must change
// together.
constexpr qint64 kDefaultPrefixLimit = 20;

// QString::arg puts kStoreLocationHelp in place of the %1 below, so a percent sign followed by a
// digit anywhere else in this text would also be read as a place marker.
const char *const kHelp =
    "NAME\n"
    "    sorbek-tool lookup - look a word up in the dictionary store\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool lookup [--direction tj-ru|ru-tj] [--exact | --prefix [--articles]] [--limit N]\n"
    "                       [--json] [--store DIR] [--key-file FILE] [--] WORD\n"
    "\n"
    "DESCRIPTION\n"
    "    Finds WORD the way the dictionary's search box does and prints what it finds as UTF-8 text.\n"
    "    WORD is compared byte for byte with the stored headwords, as its first 150 bytes of UTF-8 with\n"
    "    trailing blanks dropped, so letter case matters; when nothing matches, WORD is tried once more in\n"
    "    lower case (a capitalised word finds its headword stored in small letters).\n"
    "\n"
    "    Without --exact or --prefix, the first headword in dictionary order that begins with WORD (the one\n"
    "    the search box moves to) is printed on a line of its own, followed by its article.\n"
    "\n"
    "OPTIONS\n"
    "    -d, --direction tj-ru|ru-tj\n"
    "        The dictionary to search: tj-ru, Tajik headwords with Russian articles (the default), or\n"
    "        ru-tj, Russian headwords with Tajik articles.\n"
    "    -e, --exact\n"
    "        Only headwords equal to WORD, each followed by its article; all of them when the headword\n"
    "        occurs more than once.\n"
    "    -p, --prefix\n"
    "        The headwords that begin with WORD, in dictionary order, one per line. WORD may be empty.\n"
    "    -a, --articles\n"
    "        With --prefix: each headword followed by its article.\n"
    "    -n, --limit N\n"
    "        At most N entries (default: 20 with --prefix, all with --exact).\n"
    "    -j, --json\n"
    "        Print a JSON array of objects {\"headword\": TEXT, \"article\": TEXT, \"code\": NUMBER} instead "
    "of\n"
    "        text, always with the articles; code identifies the entry's row in its table. An empty array\n"
    "        when nothing is found.\n"
    "    -s, --store DIR\n"
    "        The dictionary directory holding sorbek.ADD (see STORE AND KEY FILE).\n"
    "    -k, --key-file FILE\n"
    "        The installation's key file (see STORE AND KEY FILE).\n"
    "    -h, --help\n"
    "        This text.\n"
    "    --  Ends the options; a WORD that begins with '-' follows it.\n"
    "\n"
    "OUTPUT\n"
    "    Entries are separated by an empty line. A headword or article that is missing, or whose stored\n"
    "    bytes are not UTF-8 by the store's reading rule, prints as empty text.\n"
    "\n"
    "%1"
    "    When a table's sorted word list is out of date (the table was changed after the list was built),\n"
    "    lookup says so on stderr and searches the table itself: the same answers, slower on a big store.\n"
    "\n"
    "EXIT STATUS\n"
    "    0  found\n"
    "    1  nothing found\n"
    "    2  bad usage\n"
    "    3  the store cannot be opened or read (the message names the path and the reason)\n"
    "\n"
    "EXAMPLES\n"
    "    sorbek-tool lookup китоб\n"
    "    sorbek-tool lookup --direction ru-tj --prefix --limit 5 вод\n"
    "    sorbek-tool lookup --exact --json Об | jq -r '.[].article'\n"
    "    sorbek-tool lookup --store /srv/sorbek/DBase --key-file /etc/sorbek/sorbek.key китоб\n";

void printUsageError(const QString &text) {
    std::fprintf(stderr, "sorbek-tool lookup: %s (see sorbek-tool lookup --help)\n",
                 text.toUtf8().constData());
}

// One hit, decoded for printing. An empty article can mean that the row has none, that its bytes
// are not UTF-8 or that articles were not asked for; code reaches the output only as JSON.
struct Entry {
    QString headword;
    QString article;
    qint64 code;
};

// The empty line between entries appears only with articles, which keeps a plain --prefix listing
// at one headword per line. Entries (a, x) and (b, y) with articles give a, x, an empty line, b,
// y, each line ended by a newline; without articles, just a and b. No entries give no output at
// all.
QByteArray asText(const std::vector<Entry> &entries, bool withArticles) {
    QByteArray out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (withArticles && i > 0)
            out += '\n';
        out += entries[i].headword.toUtf8() + '\n';
        if (withArticles && !entries[i].article.isEmpty()) {
            out += entries[i].article.toUtf8();
            // An article may already end in a newline; a second one would look like the empty line
            // that separates entries.
            if (!out.endsWith('\n'))
                out += '\n';
        }
    }
    return out;
}

// An empty list still gives [] and a newline, so a reader of the JSON gets a valid document when
// nothing is found.
QByteArray asJson(const std::vector<Entry> &entries) {
    QJsonArray array;
    for (const Entry &e : entries)
        array.append(QJsonObject{{QStringLiteral("headword"), e.headword},
                                 {QStringLiteral("article"), e.article},
                                 {QStringLiteral("code"), e.code}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// QCommandLineParser takes the first element of arguments as the program name and skips it, so the
// caller must leave one there.
int runLookupCommand(const QStringList &arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption direction({QStringLiteral("d"), QStringLiteral("direction")}, QString(),
                                       QStringLiteral("direction"));
    const QCommandLineOption exact({QStringLiteral("e"), QStringLiteral("exact")}, QString());
    const QCommandLineOption prefix({QStringLiteral("p"), QStringLiteral("prefix")}, QString());
    const QCommandLineOption articles({QStringLiteral("a"), QStringLiteral("articles")}, QString());
    const QCommandLineOption limit({QStringLiteral("n"), QStringLiteral("limit")}, QString(),
                                   QStringLiteral("N"));
    const QCommandLineOption json({QStringLiteral("j"), QStringLiteral("json")}, QString());
    const QCommandLineOption storeDir({QStringLiteral("s"), QStringLiteral("store")}, QString(),
                                      QStringLiteral("DIR"));
    const QCommandLineOption keyFile({QStringLiteral("k"), QStringLiteral("key-file")}, QString(),
                                     QStringLiteral("FILE"));
    parser.addOptions({help, direction, exact, prefix, articles, limit, json, storeDir, keyFile});
    // parse() only reports failure, where process() would print its own message and exit, so the
    // wording and the exit status are decided here.
    if (!parser.parse(arguments)) {
        printUsageError(parser.errorText());
        return kExitUsage;
    }
    // Tested before the WORD count, so that --help works on its own.
    if (parser.isSet(help)) {
        std::fputs(QString::fromUtf8(kHelp).arg(QString::fromUtf8(kStoreLocationHelp)).toUtf8().constData(),
                   stdout);
        return kExitFound;
    }

    const QStringList words = parser.positionalArguments();
    if (words.size() != 1) {
        printUsageError(
            words.isEmpty()
                ? QStringLiteral("no WORD given")
                : QStringLiteral("one WORD expected, %1 given (quote a phrase)").arg(words.size()));
        return kExitUsage;
    }
    const QString word = words.first();
    if (parser.isSet(exact) && parser.isSet(prefix)) {
        printUsageError(QStringLiteral("--exact and --prefix exclude each other"));
        return kExitUsage;
    }
    if (word.isEmpty() && !parser.isSet(prefix)) {
        printUsageError(QStringLiteral("WORD is empty (only --prefix lists from an empty beginning)"));
        return kExitUsage;
    }
    // The table is named after the language of its articles, not of its headwords: tj-ru, Tajik
    // headwords with Russian articles, is Ru. Ru also serves when --direction is absent.
    store::DictTable table = store::DictTable::Ru;
    if (parser.isSet(direction)) {
        const QString value = parser.value(direction);
        if (value == QLatin1String("ru-tj"))
            table = store::DictTable::Tj;
        else if (value != QLatin1String("tj-ru")) {
            printUsageError(QStringLiteral("--direction is tj-ru or ru-tj, not \"%1\"").arg(value));
            return kExitUsage;
        }
    }
    qint64 maxEntries = parser.isSet(prefix) ? kDefaultPrefixLimit : std::numeric_limits<qint64>::max();
    if (parser.isSet(limit)) {
        bool ok = false;
        // ok turns false for text that is not a number and for a number too large for 64 bits; 0
        // and negative numbers parse and are caught by the comparison.
        maxEntries = parser.value(limit).toLongLong(&ok);
        if (!ok || maxEntries < 1) {
            printUsageError(QStringLiteral("--limit needs a whole number of at least 1"));
            return kExitUsage;
        }
    }
    const store::HeadwordMatch match =
        parser.isSet(exact) ? store::HeadwordMatch::Exact : store::HeadwordMatch::Prefix;
    // Must follow the --limit step, because it overrides it: --limit 5 without --exact or --prefix
    // is still checked but yields at most one entry.
    if (!parser.isSet(exact) && !parser.isSet(prefix))
        maxEntries = 1; // the one headword the search box moves to
    // Only a plain --prefix goes without articles: --prefix gives false, --prefix --articles and
    // --prefix --json give true, and so do --exact and the default mode.
    const bool withArticles = !parser.isSet(prefix) || parser.isSet(articles) || parser.isSet(json);

    const StoreLocation where = resolveStoreLocation(parser.value(storeDir), parser.value(keyFile));
    std::optional<store::StoreReader> reader = openStoreForReading(where, "lookup", UserCheck::Required);
    if (!reader)
        return kExitCannotOpen;

    std::vector<Entry> entries;
    try {
        // The notice goes to stderr so that text or JSON piped from stdout stays unmixed, and the
        // search carries on.
        if (!reader->usesWordList(table))
            std::fprintf(stderr,
                         "sorbek-tool lookup: the word list of %s is out of date; searching the table itself "
                         "(slower)\n",
                         store::tableName(table));
        for (const store::HeadwordHit &hit : reader->lookUp(table, word, match, maxEntries)) {
            Entry e{store::decodeStoredUtf8(hit.bytes), QString(), hit.code};
            // Fetched by the row's code, not by headword, so each of several equal headwords gets
            // its own article; a row without one gives empty text, not an error.
            if (withArticles)
                e.article = reader->article(table, hit.code).value_or(QString());
            entries.push_back(std::move(e));
        }
    } catch (const store::StoreError &e) {
        std::fprintf(stderr, "sorbek-tool lookup: cannot read the store %s: %s\n",
                     where.storePath.toUtf8().constData(), e.text().toUtf8().constData());
        return kExitCannotOpen;
    }

    const QByteArray out = parser.isSet(json) ? asJson(entries) : asText(entries, withArticles);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    // Follows the entries, not the output: with --json an empty result prints [] and still exits
    // with 1.
    return entries.empty() ? kExitNotFound : kExitFound;
}
