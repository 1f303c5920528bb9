/*
 * Runs one store build, from command-line options to exit code. The required options are checked
 * first; then the target is opened, because whether a store is already there decides if
 * --overwrite is needed, and the remaining options are gathered into a store::BuildOptions. The
 * work itself is the editor's importEntries call, with importOptionsOfBuild translating the
 * options on the way in and buildResultOf the result on the way out. That call is bracketed by
 * handleInterruption and interruptionHandled. Progress and errors go to standard error, the result
 * line to standard output.
 */
#include "tools/buildcommand.h"

#include "formats/tsvsource.h"
#include "store/building/dictionaryeditor.h"
#include "store/building/storebuilder.h"
#include "store/engines/storefactory.h"
#include "store/file/keyfile.h"
#include "store/file/schema.h"
#include "tools/interruption.h"
#include "tools/storeopening.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

// The text is passed as an argument and not as the format, so a percent sign in a path or message
// is printed as it is.
void printErr(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

} // namespace

int runBuildCommand(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds the dictionary store sorbek.ADD from two UTF-8 TSV sources (headword TAB article per line,\n"
        "with \\n, \\t and \\\\ escapes in the article). The store is written under a temporary name and\n"
        "renamed into place only when complete; on any error nothing is written and the exit code is 1.\n"
        "A store already in the directory is not replaced (its tables, users and settings would be lost):\n"
        "use `sorbek-tool import --replace` to refill its tables, or --overwrite to build a new store."));
    parser.addHelpOption();
    const QCommandLineOption ru(QStringLiteral("tj-ru"),
                                QStringLiteral("Tajik–Russian entries (table acr_wt_ru)."),
                                QStringLiteral("file"));
    const QCommandLineOption tj(QStringLiteral("ru-tj"),
                                QStringLiteral("Russian–Tajik entries (table acr_wt_tj)."),
                                QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The dictionary directory."),
                                 QStringLiteral("dir"));
    const QCommandLineOption storeOption(
        QStringList{QStringLiteral("s"), QStringLiteral("store")},
        QStringLiteral("The store, as lookup's --store names it: a directory, or a PostgreSQL server by its "
                       "connection string (instead of --out)."),
        QStringLiteral("store"));
    const QCommandLineOption key(QStringLiteral("key-file"),
                                 QStringLiteral("The key file (default: sorbek.key in the parent of --out). "
                                                "Reused when present, else created with mode 0600."),
                                 QStringLiteral("file"));
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("Initial interface language saved in Setups.Lang (0 English, "
                       "1 Russian); without it the settings table is left empty."),
        QStringLiteral("n"));
    const QCommandLineOption keepInvalid(
        QStringLiteral("keep-invalid-utf8"),
        QStringLiteral("Keep lines that are not valid UTF-8, byte for byte."));
    const QCommandLineOption allowDup(QStringLiteral("allow-duplicates"),
                                      QStringLiteral("Accept a headword given more than once."));
    const QCommandLineOption overwrite(
        QStringLiteral("overwrite"),
        QStringLiteral("Replace a store already in the directory, discarding both its tables, its users and "
                       "its saved settings."));
    const QCommandLineOption allowEmpty(QStringLiteral("allow-empty"),
                                        QStringLiteral("Accept a source without entries (an empty table)."));
    const QCommandLineOption lockWait(
        QStringLiteral("lock-wait"),
        QStringLiteral("How long to wait for another build or import of the same store (default 60)."),
        QStringLiteral("seconds"));
    parser.addOptions(
        {ru, tj, out, storeOption, key, lang, keepInvalid, allowDup, overwrite, allowEmpty, lockWait});
    // Unlike process(), parse() neither prints nor exits, so the message and the exit code stay in
    // this function's hands. That is also why help is answered by hand below.
    if (!parser.parse(arguments)) {
        printErr(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    // The equality covers two mistakes at once: neither --out nor --store given, and both given
    // together. Help has been answered by now, so it works without any source named.
    if (!parser.isSet(ru) || !parser.isSet(tj) || parser.isSet(out) == parser.isSet(storeOption)) {
        printErr(QStringLiteral("build: --tj-ru, --ru-tj and --out (or --store) are required (see --help)"));
        return 2;
    }
    // An --out that was not given goes in as nullopt, which keeps it apart from an --out with an
    // empty value. For --store and --key-file an absent option reads as an empty string.
    TargetStore target =
        openTargetStore(parser.isSet(out) ? std::optional(parser.value(out)) : std::nullopt,
                        parser.value(storeOption), parser.value(key), "build failed: ", "build failed: ");
    // No message is added here; the prefixes for failure messages were handed to openTargetStore.
    if (!target.editor)
        return 1;
    const std::unique_ptr<store::DictionaryEditor> editor = std::move(target.editor);
    const bool existing = target.existing;
    const QString storePath = editor->name();

    store::BuildOptions options;
    options.tajikRussianSource = parser.value(ru);
    options.russianTajikSource = parser.value(tj);
    if (parser.isSet(lang)) {
        // toInt returns 0 for text that is not a number, and 0 is a valid language (English), so
        // ok has to be tested and not the value. Without --lang, options.lang keeps its default.
        bool ok = false;
        options.lang = parser.value(lang).toInt(&ok);
        if (!ok) {
            printErr(QStringLiteral("build: --lang needs an integer"));
            return 2;
        }
    }
    options.keepInvalidUtf8 = parser.isSet(keepInvalid);
    options.allowDuplicates = parser.isSet(allowDup);
    options.allowEmpty = parser.isSet(allowEmpty);
    options.overwrite = parser.isSet(overwrite);
    // Without --overwrite a store already at the target ends the run here, before importEntries is
    // reached. With it, the decision travels on in options.overwrite.
    if (!options.overwrite && existing) {
        printErr(QStringLiteral("build: %1 exists: building would discard both its tables, its users and its "
                                "saved settings. To refill its tables use sorbek-tool import --replace; to "
                                "build a new store in its place say --overwrite")
                     .arg(storePath));
        return 2;
    }
    int lockWaitSeconds = 60;
    if (parser.isSet(lockWait)) {
        bool ok = false;
        lockWaitSeconds = parser.value(lockWait).toInt(&ok);
        // 0 is accepted. The upper limit also keeps the conversion to milliseconds within int:
        // 86400 * 1000 is 86,400,000.
        if (!ok || lockWaitSeconds < 0 || lockWaitSeconds > 86400) {
            printErr(QStringLiteral("build: --lock-wait needs a whole number of seconds from 0 to 86400"));
            return 2;
        }
    }
    options.lockWaitMilliseconds = lockWaitSeconds * 1000;
    // storePath is captured by reference, so it must live as long as the callback can be called;
    // both are locals here and outlast importEntries.
    options.onLockWait = [&storePath, lockWaitSeconds](qint64 holder) {
        printErr(QStringLiteral("build: another writer (process %1) is changing %2; waiting up to %3 s")
                     .arg(holder)
                     .arg(storePath)
                     .arg(lockWaitSeconds));
    };
    const bool terminal = ::isatty(STDERR_FILENO);
    // On a terminal each status returns to the start of the line, erases it and writes without a
    // line feed, so it replaces the one before. Redirected to a file, each status becomes a line
    // of its own, free of control codes.
    options.progress = [terminal](const QString &status) {
        const QByteArray bytes = status.toUtf8();
        std::fprintf(stderr, terminal ? "\r\033[K%s" : "%s\n", bytes.constData());
    };

    // Called after the last of the usage checks, so no early return leaves it in force: both
    // returns below call interruptionHandled first.
    handleInterruption("build", editor->unfinishedWorkPath());

    try {
        const store::BuildResult result =
            store::buildResultOf(editor->importEntries(store::importOptionsOfBuild(options)));
        // Comes before any output about the result, as it does in the handler below.
        interruptionHandled();
        if (terminal)
            std::fputs("\r\033[K", stderr);
        // encodeName gives the path in the bytes the file system uses. The row counts are cast
        // because %lld needs exactly long long.
        std::printf("built %s: %lld rows in acr_wt_ru, %lld rows in acr_wt_tj, %.2f s%s\n",
                    QFile::encodeName(storePath).constData(), static_cast<long long>(result.tajikRussianRows),
                    static_cast<long long>(result.russianTajikRows), result.seconds,
                    result.keyFileCreated ? " (new key file created)" : "");
        // Notes do not change the exit code: the store has been built by this point.
        for (const QString &note : result.notes)
            printErr(QStringLiteral("build: note: %1").arg(note));
        return 0;
    } catch (const std::exception &e) {
        // The last progress line may still be on the screen without a line feed, so it is erased
        // before the error is printed; otherwise the two would run together.
        interruptionHandled();
        if (terminal)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "build failed: %s\n", e.what());
        return 1;
    }
}
