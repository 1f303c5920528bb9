// sorbek-tool: command-line companion of the dictionary store.
#include "tools/buildcommand.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorbek-tool"));
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("build"))
        return runBuildCommand(args.mid(0, 1) + args.mid(2));
    std::fputs("usage: sorbek-tool build --tj-ru FILE --ru-tj FILE --out DIR [--key-file FILE] [--lang N]\n"
               "                         [--keep-invalid-utf8] [--allow-duplicates]\n"
               "       sorbek-tool build --help\n",
               command.isEmpty() || command == QLatin1String("--help") ? stdout : stderr);
    return command.isEmpty() || command == QLatin1String("--help") ? 0 : 2;
}
