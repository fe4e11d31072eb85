/*
 * Entry point of the server binary. It starts libsodium, parses the command line and answers help
 * requests. It then refuses a missing or unknown command and an unreadable settings file. Finally
 * it hands the words to the serve, cert or migrate-to runners, or, for every other known command,
 * to AdminCommands. Each early failure writes one line, prefixed with the program name, to stderr
 * and exits with 1.
 */
#include "AdminCommands.h"
#include "CommandHelp.h"
#include "CertCommand.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "MigrateCommand.h"
#include "ServeCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <sodium.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parlomexd"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // sodium_init returns a negative value only when it fails; later commands may use libsodium,
    // so nothing runs without it.
    if (sodium_init() < 0) {
        err << "parlomexd: libsodium cannot start" << Qt::endl;
        return 1;
    }

    const CommandLine line = CommandLine::Parse(QCoreApplication::arguments().mid(1));
    if (line.Help || line.Words.value(0) == u"help") {
        // "help serve" and "--help serve" both give the topic ["serve"]; with no words left, the
        // general usage is printed.
        const QStringList topic = line.Words.value(0) == u"help" ? line.Words.mid(1) : line.Words;
        const QString help = topic.isEmpty() ? CommandHelp::Usage() : CommandHelp::HelpOn(topic);
        // An empty text means HelpOn found no such command.
        if (help.isEmpty()) {
            err << "parlomexd: no command \"" << topic.join(u' ') << "\"; see --help" << Qt::endl;
            return 1;
        }
        out << help;
        return 0;
    }
    if (!line.Error.isEmpty() || line.Words.isEmpty()) {
        err << "parlomexd: " << (line.Error.isEmpty() ? QStringLiteral("no command; see --help") : line.Error)
            << Qt::endl;
        return 1;
    }
    if (!CommandHelp::Find(line.Words)) {
        err << "parlomexd: unknown command \"" << line.Words.join(u' ') << "\"; see --help" << Qt::endl;
        return 1;
    }
    // A settings file named on the command line is the administrator's: a wrong name
    // must not quietly leave the server on its defaults.
    if (line.Options.contains(QStringLiteral("config"))) {
        const QFileInfo config(line.Option(QStringLiteral("config")));
        if (!config.isFile() || !config.isReadable()) {
            err << "parlomexd: cannot read the settings file " << config.filePath() << Qt::endl;
            return 1;
        }
    }

    // The data folder is resolved once, before dispatch, so every command, the administrative ones
    // included, works on the same folder.
    const QString dataDir = line.Option(QStringLiteral("data-dir"), DataFolder::Default());
    if (line.Words.first() == u"serve")
        return RunServe(line, dataDir);
    if (line.Words.first() == u"cert")
        return RunCert(line, dataDir, out, err);

    if (line.Words.first() == u"migrate-to")
        return RunMigrateTo(line, dataDir, out, err);

    QTextStream in(stdin);
    AdminCommands commands(dataDir, in, out, err);
    return commands.Run(line);
}
