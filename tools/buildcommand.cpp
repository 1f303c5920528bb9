#include "tools/buildcommand.h"

#include "store/datamodule/keyfile.h"
#include "store/building/storebuilder.h"
#include "store/building/tsvsource.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// An interrupted build removes its unfinished file; the previous store is never touched either way.
char g_temporaryPath[4096];

extern "C" void removeTemporaryAndExit(int signal) {
    if (g_temporaryPath[0])
        ::unlink(g_temporaryPath);
    ::_exit(128 + signal);
}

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
        "renamed into place only when complete; on any error nothing is written and the exit code is 1."));
    parser.addHelpOption();
    const QCommandLineOption ru(QStringLiteral("tj-ru"),
                                QStringLiteral("Tajik–Russian entries (table acr_wt_ru)."),
                                QStringLiteral("file"));
    const QCommandLineOption tj(QStringLiteral("ru-tj"),
                                QStringLiteral("Russian–Tajik entries (table acr_wt_tj)."),
                                QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The dictionary directory."),
                                 QStringLiteral("dir"));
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
    parser.addOptions({ru, tj, out, key, lang, keepInvalid, allowDup});
    if (!parser.parse(arguments)) {
        printErr(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (!parser.isSet(ru) || !parser.isSet(tj) || !parser.isSet(out)) {
        printErr(QStringLiteral("build: --tj-ru, --ru-tj and --out are required (see --help)"));
        return 2;
    }

    store::BuildOptions options;
    options.ruSource = parser.value(ru);
    options.tjSource = parser.value(tj);
    options.targetDirectory = parser.value(out);
    options.keyFile = parser.isSet(key)
                          ? parser.value(key)
                          : QDir(options.targetDirectory)
                                .absoluteFilePath(QStringLiteral("../") + QLatin1String(store::kKeyFileName));
    options.keyFile = QDir::cleanPath(options.keyFile);
    if (parser.isSet(lang)) {
        bool ok = false;
        options.lang = parser.value(lang).toInt(&ok);
        if (!ok) {
            printErr(QStringLiteral("build: --lang needs an integer"));
            return 2;
        }
    }
    options.keepInvalidUtf8 = parser.isSet(keepInvalid);
    options.allowDuplicates = parser.isSet(allowDup);
    const bool terminal = ::isatty(STDERR_FILENO);
    options.progress = [terminal](const QString &status) {
        const QByteArray bytes = status.toUtf8();
        std::fprintf(stderr, terminal ? "\r\033[K%s" : "%s\n", bytes.constData());
    };

    const QByteArray temporary = QFile::encodeName(store::temporaryStorePath(options.targetDirectory));
    qstrncpy(g_temporaryPath, temporary.constData(), sizeof g_temporaryPath);
    std::signal(SIGINT, removeTemporaryAndExit);
    std::signal(SIGTERM, removeTemporaryAndExit);
    std::signal(SIGHUP, removeTemporaryAndExit);

    try {
        const store::BuildResult result = store::buildStore(options);
        g_temporaryPath[0] = 0;
        if (terminal)
            std::fputs("\r\033[K", stderr);
        std::printf("built %s: %lld rows in acr_wt_ru, %lld rows in acr_wt_tj, %.2f s%s\n",
                    QFile::encodeName(QDir(options.targetDirectory).filePath(QStringLiteral("sorbek.ADD")))
                        .constData(),
                    static_cast<long long>(result.ruRows), static_cast<long long>(result.tjRows),
                    result.seconds, result.keyFileCreated ? " (new key file created)" : "");
        return 0;
    } catch (const std::exception &e) {
        g_temporaryPath[0] = 0;
        if (terminal)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "build failed: %s\n", e.what());
        return 1;
    }
}
