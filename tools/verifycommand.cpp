/*
 * Runs one check over a whole store and prints the result. The arguments become an address, the
 * address an editor, and the editor's check a report. The report goes to stdout, usage and opening
 * errors go to stderr, and the exit status tells the outcomes apart for a calling script.
 */
#include "tools/verifycommand.h"

#include "store/building/dictionaryeditor.h"
#include "store/engines/storefactory.h"
#include "tools/lookup/commandline.h"
#include "tools/storeopening.h"
#include "tools/subcommandline.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// These two, with the usage and opening codes from the shared headers, are the statuses listed in
// kHelp, so a change to one side needs the other.
constexpr int kExitClean = 0;
constexpr int kExitProblems = 1;

// SubcommandLine::parse puts the store location paragraphs in place of every %1, so new help text
// must not use that marker for anything else.
const char *const kHelp =
    "NAME\n"
    "    sorbek-tool verify - check a dictionary store and report what is wrong with it\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool verify [--store DIR] [--key-file FILE]\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads the whole store once and prints a short report, then the problems it found, one per line:\n"
    "      integrity  the engine's integrity check; reading every page also checks each page's\n"
    "                 authentication code, so a changed byte anywhere in the file shows here;\n"
    "      schema     every table (with its columns), index and trigger that `sorbek-tool build` makes;\n"
    "      acr_wt_ru, acr_wt_tj\n"
    "                 row counts; headwords and articles that read as empty text by the store's reading\n"
    "                 rule, or are not strict UTF-8; null and empty headwords; headwords that occur\n"
    "                 more than once; null or empty articles are counted (import takes an empty\n"
    "                 article, and export writes it back), not reported as problems; the sorted word list: "
    "current, the same rows\n"
    "                 as the table in order, and no orphaned codes (list entries whose code has no row\n"
    "                 in the table, rows missing from the list);\n"
    "      Users      the row of the user adsSys, present and not blocked;\n"
    "      Setups     no row or one row; its Lang value (0 English, 1 Russian);\n"
    "      sorbek_sources\n"
    "                 where each table's entries came from (one record per file an import or build read),\n"
    "                 when the store keeps it (stores made before it was kept have none, which is no\n"
    "                 problem): each record names a table, a format (tsv, tabfile, dsl), a count of rows\n"
    "                 and a time, and no table holds fewer rows than its records gave;\n"
    "      leftovers  temporary stores (.sorbek.ADD.build-PID) beside the store: one whose process is\n"
    "                 gone was left by an interrupted import or build and is a problem (the next import\n"
    "                 or build removes it); one whose process runs is an import at work.\n"
    "    A problem names the rows concerned by their codes (the first few of them).\n"
    "\n"
    "OPTIONS\n"
    "    -s, --store DIR\n"
    "        The dictionary directory holding sorbek.ADD (see STORE AND KEY FILE).\n"
    "    -k, --key-file FILE\n"
    "        The installation's key file (see STORE AND KEY FILE).\n"
    "    -h, --help\n"
    "        This text.\n"
    "\n"
    "%1"
    "\n"
    "EXIT STATUS\n"
    "    0  no problems found\n"
    "    1  problems found (listed)\n"
    "    2  bad usage\n"
    "    3  the store cannot be opened (the message names the path and the reason)\n"
    "\n"
    "EXAMPLES\n"
    "    sorbek-tool verify\n"
    "    sorbek-tool verify --store /srv/sorbek/DBase --key-file /etc/sorbek/sorbek.key\n";

// The text goes through %s because a store name or a problem may itself hold percent signs, which
// printf would otherwise read as a format. The output is UTF-8 whatever the locale.
void printLine(const QString &text) {
    std::printf("%s\n", text.toUtf8().constData());
}

} // namespace

int runVerifyCommand(const QStringList &arguments) {
    SubcommandLine line("verify", kHelp);
    // The descriptions stay empty since --help prints kHelp, not the parser's own list. The value
    // name DIR is what makes the option take a value.
    const QCommandLineOption storeDir({QStringLiteral("s"), QStringLiteral("store")}, QString(),
                                      QStringLiteral("DIR"));
    const QCommandLineOption keyFile({QStringLiteral("k"), QStringLiteral("key-file")}, QString(),
                                     QStringLiteral("FILE"));
    // A status here means the message or the help is already printed; no store has been opened
    // yet.
    if (const std::optional<int> stop = line.parse(arguments, {storeDir, keyFile}))
        return *stop;
    const QCommandLineParser &parser = line.parser();

    // An option not given reads as an empty string, which leaves the choice to the environment and
    // then the installation.
    const store::StoreAddress where = resolveStoreAddress(parser.value(storeDir), parser.value(keyFile));
    // A blocked or missing user is one of the things to report, so it does not stop the check.
    store::CheckReport report;
    // The name and the report are declared outside the try block because the editor is destroyed
    // at its end, before the printing starts.
    QString storeName;
    try {
        const std::unique_ptr<store::DictionaryEditor> editor = store::openDictionaryEditor(where);
        storeName = editor->name();
        report = editor->check();
    } catch (const store::EngineError &e) {
        // An EngineError from the check ends here as well as one from opening: both give status 3
        // and print no part of the report.
        std::fprintf(stderr, "sorbek-tool verify: %s\n", store::openFailureText(where, e).c_str());
        return kExitCannotOpen;
    }
    printLine(QStringLiteral("store: %1").arg(storeName));
    for (const QString &line : report.lines)
        printLine(line);
    if (report.clean()) {
        printLine(QStringLiteral("no problems found"));
        return kExitClean;
    }
    // The inner text is filled first: three problems give "3 problems" and then "3 problems
    // found:", while a single one takes the singular.
    printLine(QStringLiteral("%1 found:")
                  .arg(report.problems.size() == 1
                           ? QStringLiteral("1 problem")
                           : QStringLiteral("%1 problems").arg(report.problems.size())));
    for (const QString &problem : report.problems)
        printLine(QStringLiteral("  ") + problem);
    std::fflush(stdout);
    return kExitProblems;
}
