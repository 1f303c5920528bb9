/*
 * Writes one table of a store out as TSV, to a file or to standard output, and turns the outcome
 * into an exit code. The command line is settled first, then the store is opened, and then the
 * editor's exportTable does the reading and writing while a callback here draws the progress. Bad
 * usage therefore ends the run before the store is touched. Messages written here go to standard
 * error, since standard output may be carrying the table itself.
 */
#include "tools/exportcommand.h"

#include "store/building/dictionaryeditor.h"
#include "store/building/tsvexport.h"
#include "store/engines/storefactory.h"
#include "store/file/storeerror.h"
#include "tools/lookup/commandline.h"
#include "tools/storeopening.h"
#include "tools/subcommandline.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kExitExported = 0;
constexpr int kExitFailed = 1;
// Taken from SubcommandLine, so usage errors found in this file end with the code that class
// defines.
constexpr int kExitUsage = SubcommandLine::kExitUsage;

const char *const kHelp =
    "NAME\n"
    "    sorbek-tool export - write a table of the store out as a TSV source\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool export --table ru|tj --out FILE [--store DIR] [--key-file FILE]\n"
    "\n"
    "DESCRIPTION\n"
    "    Writes every row of one table of the store to FILE in the form that `sorbek-tool build` and\n"
    "    `sorbek-tool import` read: one row per line in the order of the rows' codes, the headword as it is\n"
    "    stored, a TAB, and the article with a backslash, line feed, tab and carriage return written as\n"
    "    \\\\, \\n, \\t and \\r. Importing the file again gives the same rows: the same headword and "
    "article\n"
    "    bytes in the same order. A row with no article is written with an empty one, which reads back as\n"
    "    no article.\n"
    "\n"
    "    FILE is written under a temporary name beside it and renamed into place only when the export is\n"
    "    complete; a new FILE's mode follows the umask, an existing one keeps its mode. FILE must be a\n"
    "    regular file or a new name: a device, a FIFO or a directory (or a link to one) is refused; to\n"
    "    write into one, say --out - and redirect standard output. \"-\" writes to standard output.\n"
    "\n"
    "    A row that the form cannot carry (a headword that is null, empty, longer than 150 bytes or holds a\n"
    "    TAB, line feed or zero byte; an article that holds a zero byte) stops the export,\n"
    "    naming the row's code. Rows that are not valid UTF-8 are written byte for byte; a note says how\n"
    "    many, since importing them needs --keep-invalid-utf8; another says how many rows repeat the\n"
    "    headword of an earlier row, since importing them needs --allow-duplicates. The store is only read.\n"
    "\n"
    "OPTIONS\n"
    "    --table ru|tj\n"
    "        ru: acr_wt_ru, Tajik headwords with Russian articles (also accepted as tj-ru);\n"
    "        tj: acr_wt_tj, Russian headwords with Tajik articles (also accepted as ru-tj).\n"
    "    --out FILE\n"
    "        Where the TSV goes; \"-\" for standard output.\n"
    "    --store DIR, --key-file FILE\n"
    "        The store and its key file (see below).\n"
    "    -h, --help\n"
    "        Shows this text.\n"
    "\n"
    "%1"
    "\n"
    "EXIT STATUS\n"
    "    0   exported; a line on standard error tells the rows written (nothing else is printed there when\n"
    "        FILE is \"-\").\n"
    "    1   a row the form cannot carry, or FILE cannot be written (FILE is left as it was).\n"
    "    2   bad usage.\n"
    "    3   the store cannot be opened (missing, wrong key file, damaged).\n"
    "\n"
    "EXAMPLES\n"
    "    Save the Tajik-Russian table, edit it, and put it back:\n"
    "        sorbek-tool export --table ru --out tj-ru.tsv --store /srv/sorbek/DBase\n"
    "        sorbek-tool import --tj-ru tj-ru.tsv --replace --out /srv/sorbek/DBase\n"
    "    Count the Russian-Tajik headwords that begin with \"вод\":\n"
    "        sorbek-tool export --table tj --out - | cut -f1 | grep -c '^вод'\n";

void printError(const QString &text) {
    // The temporary from toUtf8 lives until the end of the whole statement, so the pointer stays
    // valid during the call.
    std::fprintf(stderr, "sorbek-tool export: %s\n", text.toUtf8().constData());
}

} // namespace

int runExportCommand(const QStringList &arguments) {
    SubcommandLine line("export", kHelp);
    // The descriptions are empty because kHelp describes the options; a new option has to be added
    // in both places.
    const QCommandLineOption table(QStringLiteral("table"), QString(), QStringLiteral("table"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption storeDir(QStringLiteral("store"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption keyFile(QStringLiteral("key-file"), QString(), QStringLiteral("FILE"));
    // A value here is an exit code to return at once; no value means that the command goes on.
    if (const std::optional<int> stop = line.parse(arguments, {table, out, storeDir, keyFile}))
        return *stop;
    const QCommandLineParser &parser = line.parser();
    if (!parser.isSet(table) || !parser.isSet(out)) {
        line.usageError(QStringLiteral("--table and --out are required"));
        return kExitUsage;
    }
    const QString tableValue = parser.value(table);
    // Left without a value on purpose of the branches below: each one either assigns it or
    // returns.
    store::DictTable which;
    // The short name is the language of the articles, so "ru" and "tj-ru" mean the same table, the
    // one with Tajik headwords. The comparison is exact: "RU" is refused.
    if (tableValue == u"ru" || tableValue == u"tj-ru") {
        which = store::DictTable::TajikRussian;
    } else if (tableValue == u"tj" || tableValue == u"ru-tj") {
        which = store::DictTable::RussianTajik;
    } else {
        line.usageError(QStringLiteral("--table is ru or tj, not \"%1\"").arg(tableValue));
        return kExitUsage;
    }
    const QString outPath = parser.value(out);
    // Affects only what is printed here; exportTable is given the "-" itself as its path.
    const bool toStdout = outPath == u"-";

    const store::StoreAddress where = resolveStoreAddress(parser.value(storeDir), parser.value(keyFile));
    // Declared outside the try block because the export below, and the handler that prints the
    // store's name, still need it.
    std::unique_ptr<store::DictionaryEditor> editor;
    try {
        editor = store::openDictionaryEditor(where);
    } catch (const store::EngineError &e) {
        printError(QString::fromStdString(store::openFailureText(where, e)));
        return kExitCannotOpen;
    }

    // With "-" no progress is drawn even if standard error is a terminal, where it would mix with
    // rows shown on the same screen.
    const bool terminal = !toStdout && ::isatty(STDERR_FILENO);
    QElapsedTimer shown;
    // Draws at most about ten times a second. The timer is invalid until the first draw, so the
    // first call gets through; later calls return until 100 ms have passed since the last draw.
    // The captures are references, since the timer is restarted here and has to keep its state
    // between calls.
    auto progress = [&](const store::ExportProgress &p) {
        if (!terminal || (shown.isValid() && shown.elapsed() < 100))
            return;
        shown.start();
        // The row count can pass the estimate, so the figure is capped: 1200 rows against an
        // estimate of 1000 would give 120 and are shown as 100. An estimate of 0 or less also
        // shows 100, which avoids a division by zero.
        const qint64 percent = p.estimate > 0 ? std::min<qint64>(100, p.rows * 100 / p.estimate) : 100;
        // For the first 0.05 s the rate is shown as 0, because dividing by a time near zero gives
        // a wild or infinite number. After that, 5000 rows in 2 s show as 2500 rows/s.
        std::fprintf(stderr, "\r\033[K%s: %lld rows, %lld%%, %lld rows/s", store::tableName(which),
                     static_cast<long long>(p.rows), static_cast<long long>(percent),
                     static_cast<long long>(p.seconds > 0.05 ? double(p.rows) / p.seconds : 0));
    };
    // Started after the store is open, so the time reported covers the export and not the opening.
    QElapsedTimer clock;
    clock.start();
    try {
        const store::ExportResult result = editor->exportTable(which, outPath, progress);
        // Progress lines end without a line feed, so the last one is erased before anything else
        // is printed. Each handler below does the same.
        if (terminal)
            std::fputs("\r\033[K", stderr);
        if (!toStdout)
            std::fprintf(stderr, "exported %s: %lld rows to %s, %.2f s\n", store::tableName(which),
                         static_cast<long long>(result.rows), outPath.toUtf8().constData(),
                         double(clock.nsecsElapsed()) / 1e9);
        // This note and the next leave the exit code at 0: the rows have been written, and the
        // notes only name the options that importing the file will need.
        if (result.notUtf8Rows > 0)
            std::fprintf(stderr,
                         "sorbek-tool export: note: %lld rows are not valid UTF-8; import the file with "
                         "--keep-invalid-utf8\n",
                         static_cast<long long>(result.notUtf8Rows));
        if (result.repeatedHeadwords > 0)
            std::fprintf(
                stderr,
                "sorbek-tool export: note: %lld rows repeat the headword of an earlier row; import the "
                "file with --allow-duplicates\n",
                static_cast<long long>(result.repeatedHeadwords));
        return kExitExported;
    } catch (const store::EngineError &e) {
        // An engine error in the middle of the export gets the same text and exit code as one
        // raised while opening.
        if (terminal)
            std::fputs("\r\033[K", stderr);
        printError(QString::fromStdString(store::openFailureText(where, e)));
        return kExitCannotOpen;
    } catch (const store::StoreError &e) {
        // Damage found while reading: the name says which store.
        if (terminal)
            std::fputs("\r\033[K", stderr);
        // editor is set by now, since a failed opening has already returned. The code is
        // kExitFailed and not kExitCannotOpen because the store did open.
        printError(QStringLiteral("%1: the store cannot be read: %2").arg(editor->name(), e.text()));
        return kExitFailed;
    } catch (const std::exception &e) {
        // This handler has to stay last: C++ takes the first one that matches, and this one would
        // also catch every class derived from std::exception.
        if (terminal)
            std::fputs("\r\033[K", stderr);
        printError(QString::fromUtf8(e.what()));
        return kExitFailed;
    }
}
