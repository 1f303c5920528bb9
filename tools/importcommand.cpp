/*
 * Checks an import command line, opens the store it names and hands the source files to that
 * store's editor, then reports the outcome as text and an exit code. runImportCommand rejects
 * contradictory options before it opens anything; whether a store is already there, and so whether
 * --replace or --append is needed, is known only after opening. Everything the import needs is
 * gathered in one options object. The interruption handler gets the editor's temporary path just
 * before the import runs and has it cleared again on success and on a caught failure alike.
 * ProgressLine is the callback that draws progress, attached only when standard error is a
 * terminal.
 */
#include "tools/importcommand.h"

#include "formats/sourceformat.h"
#include "store/building/dictionaryeditor.h"
#include "store/building/storebuilder.h"
#include "store/engines/storefactory.h"
#include "store/file/keyfile.h"
#include "store/file/schema.h"
#include "tools/interruption.h"
#include "tools/storeopening.h"
#include "tools/subcommandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kExitImported = 0;
// Also covers a store that cannot be opened, for which export has a code of its own (3).
constexpr int kExitFailed = 1;
// Taken from SubcommandLine so that the usage errors found here and the ones it finds while
// parsing end with the same code.
constexpr int kExitUsage = SubcommandLine::kExitUsage;

// The whole manual as one string: adjacent literals are joined by the compiler, so a text line
// ends only where \n stands, not where a literal does. The defaults and limits told here (60
// seconds of lock wait, the exit codes, the option names) are set separately in runImportCommand
// and have to be changed together with it.
const char *const kHelp =
    "NAME\n"
    "    sorbek-tool import - read dictionaries (TSV, StarDict, dictd, XDXF, Lingvo DSL) into the store\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool import (--out DIR | --store STORE) [--format FORMAT] [--replace | --append] [--strict]\n"
    "                       [--tj-ru FILE]... [--ru-tj FILE]... [--table ru|tj|both] [FILE...]\n"
    "                       [--key-file FILE] [--lang N] [--allow-duplicates] [--keep-invalid-utf8]\n"
    "                       [--allow-empty] [--lock-wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads dictionary entries from the given files and writes them into the store DIR/sorbek.ADD, or\n"
    "    into the store --store names as lookup's --store does: a directory, or a PostgreSQL server by its\n"
    "    connection string (postgresql://..., service=NAME), where only members of sorbek_editor import.\n"
    "    Each table of the store takes the entries of its own files:\n"
    "        --tj-ru FILE   Tajik headwords with Russian articles (table acr_wt_ru, \"ru\")\n"
    "        --ru-tj FILE   Russian headwords with Tajik articles (table acr_wt_tj, \"tj\")\n"
    "    Either option may be given more than once; the files are read in the order given and their rows\n"
    "    numbered (the rows' codes) in that order. With --table ru or --table tj (also accepted as tj-ru "
    "and\n"
    "    ru-tj), files named without an option go to that table; --table both only checks that both tables\n"
    "    are given files.\n"
    "\n"
    "    When DIR holds no store yet, a new one is made, and a table given no files stays empty. When a\n"
    "    store is there already, say what becomes of it:\n"
    "        --replace   each table given files gets their entries instead of its rows (codes from 1 "
    "again);\n"
    "        --append    each table given files keeps its rows and their codes and gets the new entries\n"
    "                    after them.\n"
    "    Either way the other table, the users and the saved settings are carried over unchanged.\n"
    "\n"
    "    The new store is written under a temporary name beside the old one and renamed into place only\n"
    "    when it is complete, so a failed or interrupted import leaves the old store exactly as it was (it\n"
    "    needs room for a second copy while it runs). Only one writer changes a store at a time: an import\n"
    "    or build that finds another at work on the same store waits for it (see --lock-wait). Interrupted\n"
    "    (Ctrl-C, SIGTERM), it says so in one line and leaves the store as it was; a temporary store left\n"
    "    by a killed import is removed by the next import or build.\n"
    "\n"
    "    A FILE may be anything that can be read to its end: a file, a pipe, a FIFO, a device, or \"-\" for\n"
    "    standard input (name its format with --format). Sources are read as streams: memory grows with\n"
    "    the number of entries (the sorted word lists need them), not with the size of the files; a line\n"
    "    may be at most 64 MiB long. On a terminal the progress (rows, percent of the files read when\n"
    "    their size is known, rows per second) is shown on standard error.\n"
    "\n"
    "    Lines end in LF or CR LF. A carriage return anywhere else (a file with the old Mac line ends, CR\n"
    "    alone) stops the import with its line (in tsv only the headword may hold one, as export writes\n"
    "    it; an article writes it as \\r): convert such a file first, e.g. tr '\\r' '\\n'. A zero\n"
    "    byte stops it too. An import whose files give a table no entries at all (an empty file, a\n"
    "    byte-order mark alone, /dev/null) stops rather than leave the table empty, unless --allow-empty.\n"
    "\n"
    "FORMATS\n"
    "    tsv      The builder's own form, UTF-8: one entry per line, headword TAB article. In the article\n"
    "             \\n is a line break, \\t a tab, \\r a carriage return and \\\\ a backslash; any other\n"
    "             backslash stays as it is. The headword is taken as it stands. Blank lines are skipped; a\n"
    "             byte-order mark and CR LF line ends are accepted. `sorbek-tool export` writes this form.\n"
    "    tabfile  StarDict's tabfile, UTF-8: headword TAB definition, split at the first TAB, with \\n, \\t\n"
    "             and \\\\ undone in the definition. A headword may come on several lines (one per sense);\n"
    "             each line stays a row of its own, so repeated headwords are accepted from tabfiles.\n"
    "    dsl      ABBYY Lingvo DSL: UTF-16 with or without a byte-order mark, UTF-8 with or without one,\n"
    "             or the code page that a #SOURCE_CODE_PAGE header names; CR LF or LF line ends. The\n"
    "             header must give #NAME, #INDEX_LANGUAGE and #CONTENTS_LANGUAGE. Each headword line of a\n"
    "             card, and each sub-card \"@ phrase\", becomes a row whose article is the card's text;\n"
    "             optional parts \"(...)\" give a headword for every combination, unsorted parts \"{...}\"\n"
    "             are left out of the headword. The card keeps its markup: bold, italics, colours,\n"
    "             examples, comments, transcription, labels (with their full form from the _abrv.dsl file\n"
    "             beside it) and references; [mN] indents a line by N tabs, ~ is the card's headword, media\n"
    "             ([s], [video]) and {{comments}} are dropped. A .dsl.dz is read as it inflates. A card\n"
    "             with a malformed tag keeps its text and is noted (file:line); --strict stops instead.\n"
    "    stardict A StarDict dictionary, named by its .ifo: the .idx (or .idx.gz), .dict (or .dict.dz)\n"
    "             and .syn beside it; a synonym is a headword of the same article. HTML, XDXF and Pango\n"
    "             fields keep their emphasis, colours and links as markup, any other tag only its text;\n"
    "             sounds and pictures are left out and counted.\n"
    "    dictd    A dictd database, named by its .index, with the .dict or .dict.dz beside it.\n"
    "    xdxf     An XDXF dictionary (.xdxf or .xdxf.dz), read as a stream.\n"
    "    Entries a damaged dictionary cannot give are left out and told after the import (the first\n"
    "    twenty places and a count); --strict refuses the dictionary at its first fault instead.\n"
    "    A tsv or tabfile source in UTF-16 is refused with the command that converts it to UTF-8.\n"
    "    Without --format, each file's name gives its format: .tsv, .tab or .txt (tabfile), .dsl or\n"
    "    .dsl.dz, .ifo (stardict), .index (dictd), .xdxf or .xdxf.dz.\n"
    "\n"
    "OPTIONS\n"
    "    --out DIR\n"
    "        The dictionary directory; the store is DIR/sorbek.ADD. Made when missing.\n"
    "    --format tsv|tabfile|dsl|stardict|dictd|xdxf\n"
    "        The format of every file given.\n"
    "    --strict\n"
    "        Refuse a dictionary at its first damaged entry or malformed card instead of leaving the\n"
    "        entry out (or mending the card) and telling so.\n"
    "    --tj-ru FILE, --ru-tj FILE, --table ru|tj|both\n"
    "        Which table a file fills (see above).\n"
    "    --replace, --append\n"
    "        What becomes of a store already in DIR (see above); one of them is required when there is one.\n"
    "    --key-file FILE\n"
    "        The store's key file (default: sorbek.key in the parent of DIR). A new store reuses it when it\n"
    "        exists and creates it (mode 0600) when it does not; an existing store is opened with it.\n"
    "    --lang N\n"
    "        Saves N as the interface language (Setups.Lang: 0 English, 1 Russian). Without it a new "
    "store's\n"
    "        settings stay empty and an existing store's are kept.\n"
    "    --allow-duplicates\n"
    "        Accept a headword that a table already has (from the same files, or a row kept by --append).\n"
    "        Without it the import stops at the first repeat, naming both places.\n"
    "    --allow-empty\n"
    "        Accept files that give a table no entries, leaving it empty (with --replace: emptying it).\n"
    "    --lock-wait SECONDS\n"
    "        How long to wait for another import or build of the same store to finish (default 60); then\n"
    "        the import stops without changing anything.\n"
    "    --keep-invalid-utf8\n"
    "        Keep text the dictionary cannot show (bytes that are not UTF-8, characters beyond U+FFFF) as "
    "it\n"
    "        is instead of stopping at it.\n"
    "    -h, --help\n"
    "        Shows this text.\n"
    "\n"
    "EXIT STATUS\n"
    "    0   imported; one line on standard output tells the rows of each table and the time taken.\n"
    "    1   a bad source line, a repeated headword, files without entries, a read error, another writer\n"
    "        still at work, or a failure to read the old store or write the new one; the message names the\n"
    "        file and line, and the old store is untouched.\n"
    "    2   bad usage, including an existing store without --replace or --append.\n"
    "\n"
    "EXAMPLES\n"
    "    Make a store from the two TSV sources (as `sorbek-tool build` does):\n"
    "        sorbek-tool import --tj-ru tj-ru.tsv --ru-tj ru-tj.tsv --out /srv/sorbek/DBase\n"
    "    Replace the Russian-Tajik table of an existing store with a Lingvo dictionary:\n"
    "        sorbek-tool import --ru-tj RuTj.dsl --replace --out /srv/sorbek/DBase\n"
    "    Add the words of a StarDict tabfile to the Tajik-Russian table:\n"
    "        sorbek-tool import --format tabfile --table ru --append --out /srv/sorbek/DBase words.txt\n";

// One status line on a terminal, rewritten at most ten times a second.
class ProgressLine {
public:
    // Called by the import with its running totals. A new stage or table moves the starting point
    // for the rate, and that happens before the time check below, so a stage that begins while the
    // line is held back is still measured from its own start.
    void operator()(const store::ImportProgress &p) {
        if (p.stage != m_stage || p.table != m_table || !m_started) {
            m_stage = p.stage;
            m_table = p.table;
            m_started = true;
            m_stageSeconds = p.seconds;
            m_stageRows = p.rows;
        }
        // Less than 100 ms after the last drawing the report is dropped, not queued. The last
        // report of a stage may therefore never appear, which is harmless because the caller
        // erases the line at the end.
        if (m_shown.isValid() && m_shown.elapsed() < 100)
            return;
        m_shown.start();
        const char *table = store::tableName(p.table);
        // Integer division rounds down, so 999 of 1000 shows 99%, and the cap keeps the figure at
        // 100 should `done` run past `total`. A total of zero counts as finished, which also
        // avoids dividing by it. A negative total while reading means the size is unknown; the 100
        // computed for it is then not printed.
        const qint64 percent = p.total > 0 ? std::min<qint64>(100, p.done * 100 / p.total) : 100;
        // A stream without a known size (a pipe, standard input) has no percentage to show.
        const bool sized = p.stage != store::ImportProgress::Stage::Reading || p.total >= 0;
        // The rate covers the current stage only. If a stage began at 10 s with 5000 rows and the
        // report says 12 s and 25000 rows, it is 20000 / 2 = 10000 rows/s. In the first 0.05 s it
        // is given as 0, since so short a time would give a wild figure or a division by zero.
        const double elapsed = p.seconds - m_stageSeconds;
        const qint64 rate = elapsed > 0.05 ? qint64(double(p.rows - m_stageRows) / elapsed) : 0;
        switch (p.stage) {
        case store::ImportProgress::Stage::Copying:
            // \r goes back to the start of the line and \033[K erases the rest of it, so a shorter
            // text leaves no tail of a longer one. No newline is written, which keeps the cursor
            // on the line for the next report.
            std::fprintf(stderr, "\r\033[K%s: keeping %lld rows of the old store, %lld%%", table,
                         static_cast<long long>(p.rows), static_cast<long long>(percent));
            break;
        case store::ImportProgress::Stage::Reading:
            if (sized)
                std::fprintf(stderr, "\r\033[K%s: %lld rows, %lld%%, %lld rows/s", table,
                             static_cast<long long>(p.rows), static_cast<long long>(percent),
                             static_cast<long long>(rate));
            else
                std::fprintf(stderr, "\r\033[K%s: %lld rows, %lld rows/s", table,
                             static_cast<long long>(p.rows), static_cast<long long>(rate));
            break;
        // Here and in the indexing stage the row count printed is the total, so it stands still
        // while the percentage moves.
        case store::ImportProgress::Stage::Sorting:
            std::fprintf(stderr, "\r\033[K%s: word list of %lld rows, %lld%%", table,
                         static_cast<long long>(p.total), static_cast<long long>(percent));
            break;
        case store::ImportProgress::Stage::Indexing:
            std::fprintf(stderr, "\r\033[K%s: article index of %lld rows, %lld%%", table,
                         static_cast<long long>(p.total), static_cast<long long>(percent));
            break;
        }
    }

private:
    store::ImportProgress::Stage m_stage = store::ImportProgress::Stage::Copying;
    store::DictTable m_table = store::DictTable::TajikRussian;
    // Needed because the initial stage and table are real values: a first report of copying the
    // Tajik-Russian table would match them, and the rate would then be counted from zero instead
    // of from that report.
    bool m_started = false;
    double m_stageSeconds = 0;
    qint64 m_stageRows = 0;
    // Not started until the first drawing. An unstarted QElapsedTimer is invalid, so the first
    // report passes the time check and shows at once.
    QElapsedTimer m_shown;
};

} // namespace

// Works in a fixed order: parse, check the options against each other, open the store, fill the
// import options, run the import, report. Each early return before importEntries leaves without
// having started an import.
int runImportCommand(const QStringList &arguments) {
    SubcommandLine line("import", kHelp);
    // The descriptions are left empty because the text for users is kHelp. A new option has to be
    // declared here, listed in the parse call below and described in kHelp.
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("format"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption storeOption(QStringList{QStringLiteral("s"), QStringLiteral("store")}, QString(),
                                         QStringLiteral("STORE"));
    const QCommandLineOption tjRu(QStringLiteral("tj-ru"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption ruTj(QStringLiteral("ru-tj"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption table(QStringLiteral("table"), QString(), QStringLiteral("table"));
    const QCommandLineOption key(QStringLiteral("key-file"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("N"));
    // With no value name, QCommandLineOption makes a plain flag: it takes no argument, and isSet
    // is the only question to ask about it.
    const QCommandLineOption replace(QStringLiteral("replace"), QString());
    const QCommandLineOption append(QStringLiteral("append"), QString());
    const QCommandLineOption allowDup(QStringLiteral("allow-duplicates"), QString());
    const QCommandLineOption keepInvalid(QStringLiteral("keep-invalid-utf8"), QString());
    const QCommandLineOption allowEmpty(QStringLiteral("allow-empty"), QString());
    const QCommandLineOption lockWait(QStringLiteral("lock-wait"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption strict(QStringLiteral("strict"), QString());
    // A value in `stop` means the command is to end now with that exit code; an empty one means
    // the arguments were parsed and the work goes on.
    if (const std::optional<int> stop =
            line.parse(arguments,
                       {format, out, storeOption, tjRu, ruTj, table, key, lang, replace, append, allowDup,
                        keepInvalid, allowEmpty, lockWait, strict},
                       true))
        return *stop;
    const QCommandLineParser &parser = line.parser();

    // The two are equal when both options are given or when neither is, and both cases are wrong:
    // exactly one has to name the store. The message is then picked by asking about either one.
    if (parser.isSet(out) == parser.isSet(storeOption)) {
        line.usageError(parser.isSet(out) ? QStringLiteral("--out and --store name the same thing: give one")
                                          : QStringLiteral("--out DIR is required (or --store STORE)"));
        return kExitUsage;
    }
    // Each list keeps the order of the command line, which matters because rows are numbered in
    // the order their files are read. They are not const because files named without an option are
    // added to them below.
    QStringList tajikRussianFiles = parser.values(tjRu);
    QStringList russianTajikFiles = parser.values(ruTj);
    const QStringList loose = parser.positionalArguments();
    // The table's direction is accepted as well as its short name: tj-ru for ru, ru-tj for tj.
    const QString tableGiven = parser.value(table);
    // From here on only the short names are compared, while `tableGiven` keeps what the user typed
    // for the messages. With --table tj-ru the checks see "ru" and an error still quotes "tj-ru".
    // Without --table the value is empty and matches none of the names.
    const QString tableValue = tableGiven == u"tj-ru"   ? QStringLiteral("ru")
                               : tableGiven == u"ru-tj" ? QStringLiteral("tj")
                                                        : tableGiven;
    if (parser.isSet(table) && tableValue != u"ru" && tableValue != u"tj" && tableValue != u"both") {
        line.usageError(QStringLiteral("--table is ru, tj or both, not \"%1\"").arg(tableGiven));
        return kExitUsage;
    }
    // Files named without an option need one definite table, so "both" is refused here as well as
    // a missing --table. They are put after the files of the matching option: --tj-ru a.tsv
    // --table ru b.tsv reads a.tsv, then b.tsv.
    if (!loose.isEmpty()) {
        if (tableValue != u"ru" && tableValue != u"tj") {
            line.usageError(
                QStringLiteral("files named without --tj-ru or --ru-tj need --table ru or --table tj"));
            return kExitUsage;
        }
        (tableValue == u"ru" ? tajikRussianFiles : russianTajikFiles) << loose;
    }
    // Has to come after the loose files are shared out, and refuses a table choice that the file
    // options contradict, such as --table ru together with --ru-tj FILE.
    if ((tableValue == u"ru" && !russianTajikFiles.isEmpty()) ||
        (tableValue == u"tj" && !tajikRussianFiles.isEmpty())) {
        line.usageError(QStringLiteral("--table %1 but files for the other table are given").arg(tableGiven));
        return kExitUsage;
    }
    // "both" directs no file anywhere; it only demands that neither list is empty.
    if (tableValue == u"both" && (tajikRussianFiles.isEmpty() || russianTajikFiles.isEmpty())) {
        line.usageError(QStringLiteral("--table both needs files for both tables (--tj-ru and --ru-tj)"));
        return kExitUsage;
    }
    // Asked only now that the loose files are in the lists; earlier, a command naming nothing but
    // loose files would have been refused.
    if (tajikRussianFiles.isEmpty() && russianTajikFiles.isEmpty()) {
        line.usageError(QStringLiteral("no source files given"));
        return kExitUsage;
    }
    // Stays empty without --format, and then each file's name decides. When set it holds for all
    // files, even one whose name suggests another format.
    std::optional<store::SourceFormat> forAll;
    if (parser.isSet(format)) {
        forAll = store::sourceFormatNamed(parser.value(format));
        if (!forAll) {
            line.usageError(
                QStringLiteral("--format is tsv, tabfile, dsl, stardict, dictd or xdxf, not \"%1\"")
                    .arg(parser.value(format)));
            return kExitUsage;
        }
    }
    if (parser.isSet(replace) && parser.isSet(append)) {
        line.usageError(QStringLiteral("--replace and --append exclude each other"));
        return kExitUsage;
    }
    // Optional rather than a plain number because 0 is a language of its own (English) and must
    // stay distinct from "not given", which leaves the saved setting alone.
    std::optional<int> langValue;
    if (parser.isSet(lang)) {
        bool ok = false;
        langValue = parser.value(lang).toInt(&ok);
        if (!ok) {
            line.usageError(QStringLiteral("--lang needs an integer"));
            return kExitUsage;
        }
    }

    int lockWaitSeconds = 60;
    if (parser.isSet(lockWait)) {
        bool ok = false;
        lockWaitSeconds = parser.value(lockWait).toInt(&ok);
        // 0 is allowed. The upper limit, one day, also keeps the later conversion to milliseconds
        // within an int: 86400 * 1000 is 86,400,000.
        if (!ok || lockWaitSeconds < 0 || lockWaitSeconds > 86400) {
            line.usageError(QStringLiteral("--lock-wait needs a whole number of seconds from 0 to 86400"));
            return kExitUsage;
        }
    }

    // Passes the directory only when --out was given, so an absent option is told apart from an
    // empty value. The checks above ensure that either this or the --store value names the target.
    TargetStore target = openTargetStore(parser.isSet(out) ? std::optional(parser.value(out)) : std::nullopt,
                                         parser.value(storeOption), parser.value(key),
                                         "sorbek-tool import: ", "sorbek-tool import: failed: ");
    // No editor means the store could not be opened or prepared; that is a failure, not bad usage,
    // so the code is 1.
    if (!target.editor)
        return kExitFailed;
    const std::unique_ptr<store::DictionaryEditor> editor = std::move(target.editor);
    const bool existing = target.existing;
    const QString storeName = editor->name();
    // Bad usage, yet it can be found only here, because it takes the opened target to tell whether
    // a store exists. A new store needs neither option.
    if (existing && !parser.isSet(replace) && !parser.isSet(append)) {
        line.usageError(
            QStringLiteral("%1 exists: say --replace (the tables given files get their entries instead "
                           "of their rows) or --append (the entries are added)")
                .arg(storeName));
        return kExitUsage;
    }
    store::ImportOptions options;
    // Replace is also what a new store gets when neither option was given. For an existing store
    // the check above has made sure that the user chose it.
    options.existing = parser.isSet(append) ? store::ExistingStore::Append : store::ExistingStore::Replace;
    options.lang = langValue;
    options.allowDuplicates = parser.isSet(allowDup);
    options.allowEmpty = parser.isSet(allowEmpty);
    options.lockWaitMilliseconds = lockWaitSeconds * 1000;
    // Called if another writer holds the store, with that writer's process number. It keeps a
    // reference to `storeName`, which therefore has to outlive the import; as a local of this
    // function it does, even after the options are moved away.
    options.onLockWait = [&storeName, lockWaitSeconds](qint64 holder) {
        std::fprintf(
            stderr, "sorbek-tool import: another writer (process %lld) is changing %s; waiting up to %d s\n",
            static_cast<long long>(holder), QFile::encodeName(storeName).constData(), lockWaitSeconds);
    };
    store::SourceOptions sourceOptions;
    sourceOptions.keepInvalidUtf8 = parser.isSet(keepInvalid);
    sourceOptions.strict = parser.isSet(strict);
    // The pairs hold pointers to the two lists, so no list is copied. Tajik-Russian files are
    // added first, and within a table the order of the command line is kept.
    for (auto [files, which] : {std::pair{&tajikRussianFiles, store::DictTable::TajikRussian},
                                std::pair{&russianTajikFiles, store::DictTable::RussianTajik}}) {
        for (const QString &file : *files) {
            const std::optional<store::SourceFormat> fileFormat =
                forAll ? forAll : store::sourceFormatOfFile(file);
            // Reached only without --format, when the name does not tell the format. One such file
            // refuses the whole command, though files before it were already added to the options:
            // nothing has been imported yet.
            if (!fileFormat) {
                line.usageError(
                    QStringLiteral("cannot tell the format of %1 from its name: say --format").arg(file));
                return kExitUsage;
            }
            store::addSourceFile(options, which, *fileFormat, file, sourceOptions);
        }
    }
    // Progress is drawn only on a terminal, so a log file or pipe on standard error gets no erase
    // codes and no half-finished lines.
    const bool terminal = ::isatty(STDERR_FILENO);
    if (terminal)
        options.progress = ProgressLine();

    // Must come before the import starts, so that a signal at any moment of it finds the path
    // ready. The path is copied into a fixed buffer, since a signal handler may not build strings;
    // with an empty path the handler removes no file.
    handleInterruption("import", editor->unfinishedWorkPath());

    try {
        // The options are moved, not copied, and must not be used after this call.
        const store::ImportResult result = editor->importEntries(std::move(options));
        // Comes before any reporting: it empties the path the handler would delete, so a signal
        // during the output below cannot remove a file that has since been made under that name.
        interruptionHandled();
        if (terminal)
            std::fputs("\r\033[K", stderr);
        // The speed counts only entries read in this run, not rows kept from the old store: 3000
        // and 1000 entries in 2 s give 2000 entries/s. A time of zero prints 0 instead of dividing
        // by it.
        const qint64 read = result.tajikRussianAdded + result.russianTajikAdded;
        std::printf("imported into %s: acr_wt_ru %lld rows (%lld read), acr_wt_tj %lld rows (%lld read), "
                    "%.2f s, %.0f entries/s%s\n",
                    QFile::encodeName(storeName).constData(), static_cast<long long>(result.tajikRussianRows),
                    static_cast<long long>(result.tajikRussianAdded),
                    static_cast<long long>(result.russianTajikRows),
                    static_cast<long long>(result.russianTajikAdded), result.seconds,
                    result.seconds > 0 ? double(read) / result.seconds : 0.0,
                    result.keyFileCreated ? " (new key file created)" : "");
        // Notes go to standard error, so standard output keeps its single result line for scripts.
        // They do not change the exit code: an import with notes still returns 0.
        for (const QString &note : result.notes)
            std::fprintf(stderr, "sorbek-tool import: note: %s\n", note.toLocal8Bit().constData());
        return kExitImported;
    } catch (const std::exception &e) {
        // Same order as on success: first the path is cleared, then the progress line erased, so
        // that the message starts on a clean line and is not overwritten.
        interruptionHandled();
        if (terminal)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "sorbek-tool import: failed: %s\n", e.what());
        return kExitFailed;
    }
}
