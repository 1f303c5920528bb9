// The command line of a whole-store subcommand (import, export, verify): one way to say a usage error, to
// print the help and to refuse stray arguments, so the subcommands cannot drift apart in how they do it.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

class SubcommandLine {
public:
    static constexpr int kExitHelp = 0;
    static constexpr int kExitUsage = 2;

    // command: the subcommand's name as typed; help: its --help text, where %1 (if any) stands for the
    // paragraphs that tell where the store and the key file are found.
    SubcommandLine(const char *command, const char *help);

    // Parses the arguments with the subcommand's options (-h/--help is added here). Returns the exit status
    // to stop with when the arguments do not parse, when --help was asked for (the help printed), or when a
    // stray argument is given and the subcommand takes none; otherwise nothing, and the options can be read.
    std::optional<int> parse(const QStringList &arguments, const QList<QCommandLineOption> &options,
                             bool takesArguments = false);

    // "sorbek-tool <command>: <text> (see sorbek-tool <command> --help)" on stderr.
    void usageError(const QString &text) const;

    const QCommandLineParser &parser() const { return m_parser; }

private:
    const char *m_command;
    const char *m_help;
    QCommandLineParser m_parser;
};
