// Program entry: the options, the program folder, one running program per folder, then
// the long-lived objects in their fixed order and the event loop.
#include "ProgramFolder.h"
#include "SingleInstance.h"
#include "StartOptions.h"
#include "TDM.h"
#include "TResForm.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlomex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Parlomex"));
    QApplication::setApplicationVersion(QStringLiteral("0.0.1.6"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Parlomex Messenger: voice, video and text chat."));
    parser.addHelpOption();
    parser.addVersionOption();
    AddStartOptions(parser);
    parser.process(app);

    QString error;
    const std::optional<StartOptions> options = ReadStartOptions(parser, &error);
    if (!options) {
        std::fprintf(stderr, "parlomex: %s\n", qPrintable(error));
        return 2;
    }

    const QString folder = ProgramFolder(options->dataDir);
    if (!PrepareProgramFolder(folder)) {
        std::fprintf(stderr, "parlomex: cannot create the program folder %s\n", qPrintable(folder));
        return 1;
    }

    // A second start on the same folder hands over to the running one and ends quietly.
    SingleInstance instance(folder);
    if (!instance.Claim())
        return 0;

    TDM dm(folder, options->server);
    TResForm resources(dm);

    // The main window is the next thing to join this order; until it does there is
    // nothing to show, and the program ends once start-up has run.
    std::fprintf(stderr, "parlomex: start-up done in %s; there is no main window yet\n", qPrintable(folder));
    return 0;
}
