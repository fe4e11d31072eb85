#include "AdminCommands.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "MigrateCommand.h"
#include "ServeCommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <sodium.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parlomexd"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (sodium_init() < 0) {
        err << "parlomexd: libsodium cannot start" << Qt::endl;
        return 1;
    }

    const CommandLine line = CommandLine::Parse(QCoreApplication::arguments().mid(1));
    if (line.Help) {
        out << CommandLine::Usage();
        return 0;
    }
    if (!line.Error.isEmpty() || line.Words.isEmpty()) {
        err << "parlomexd: " << (line.Error.isEmpty() ? QStringLiteral("no command; see --help") : line.Error)
            << Qt::endl;
        return 1;
    }

    const QString dataDir = line.Option(QStringLiteral("data-dir"), DataFolder::Default());
    if (line.Words.first() == u"serve")
        return RunServe(line, dataDir);

    if (line.Words.first() == u"migrate-to")
        return RunMigrateTo(line, dataDir, out, err);

    QTextStream in(stdin);
    AdminCommands commands(dataDir, in, out, err);
    return commands.Run(line);
}
