/*
 * Parses a subcommand's arguments and turns each outcome that should stop it into an exit status,
 * with the message already printed.
 */
#include "tools/subcommandline.h"

#include "tools/lookup/storelocation.h"

#include <cstdio>

SubcommandLine::SubcommandLine(const char *command, const char *help) : m_command(command), m_help(help) {}

std::optional<int> SubcommandLine::parse(const QStringList &arguments,
                                         const QList<QCommandLineOption> &options, bool takesArguments) {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    m_parser.addOption(help);
    m_parser.addOptions(options);
    // parse() only reports an error, where process() would print its own message and exit. Errors
    // are handled before --help, so an unknown option beside --help gives status 2.
    if (!m_parser.parse(arguments)) {
        usageError(m_parser.errorText());
        return kExitUsage;
    }
    if (m_parser.isSet(help)) {
        QString text = QString::fromUtf8(m_help);
        // arg() warns at run time when the text has no marker to fill, so a help without %1 skips
        // it.
        if (text.contains(QLatin1String("%1")))
            text = text.arg(QString::fromUtf8(kStoreLocationHelp));
        std::fputs(text.toUtf8().constData(), stdout);
        return kExitHelp;
    }
    if (!takesArguments && !m_parser.positionalArguments().isEmpty()) {
        usageError(QStringLiteral("unexpected argument \"%1\"").arg(m_parser.positionalArguments().first()));
        return kExitUsage;
    }
    return std::nullopt;
}

void SubcommandLine::usageError(const QString &text) const {
    std::fprintf(stderr, "sorbek-tool %s: %s (see sorbek-tool %s --help)\n", m_command,
                 text.toUtf8().constData(), m_command);
}
