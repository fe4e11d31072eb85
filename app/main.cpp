// Program entry: the options, the program folder, one running program per folder, then
// the long-lived objects in their fixed order and the event loop.
#include "AudioOutputCheck.h"
#include "ContactWindows.h"
#include "ConversationWindows.h"
#include "DesktopShell.h"
#include "FavouritesAndInvitations.h"
#include "MessageBoxDialogs.h"
#include "ParlomexVersion.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "RoomDirectoryWindows.h"
#include "RoomWindows.h"
#include "SessionServices.h"
#include "SingleInstance.h"
#include "StaffWindows.h"
#include "StartOptions.h"
#include "TComClient.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TResForm.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlomex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Parlomex"));
    QApplication::setApplicationVersion(QStringLiteral(PARLOMEX_VERSION));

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

    // The main window shows what the data module holds and acts through it, so it comes
    // after the data module and the resource window; the session starts once all three
    // exist.
    TDM dm(folder, options->server);
    if (options->tlsVerify)
        dm.UseTls(true, *options->tlsVerify);
    if (options->site)
        dm.SiteUrl = *options->site;
    TResForm resources(dm);
    PasswordStore passwords(folder);
    DesktopShell shell;
    MessageBoxDialogs dialogs;
    TMainForm window(dm, resources, dialogs, shell, passwords);
    // Boxes that no window asks for (the server's messages) belong to the main window.
    dialogs.SetMainWindow(&window);

    SessionServices services;
    services.resources = &resources;
    services.window = &window;
    services.dialogs = &dialogs;
    services.shell = &shell;
    services.passwords = &passwords;
    services.showDownloadWindow = [&window] { window.ShowDownloadWindow(); };
    dm.StartSession(services);
    // Finding and adding contacts, profiles, privacy and saved status messages.
    ContactWindows contacts(dm, resources, dialogs, shell, window);
    // Private conversations: opened from the contact list and by arriving messages; a
    // sender in the settings window's blocked list is refused.
    const auto blocked = [&contacts](const QString &name) { return contacts.BlockedListHolds(name); };
    ConversationWindows conversations(dm, resources, dialogs, shell, window, blocked);
    // The room directory and the two join dialogs; the room windows ask it whether a
    // room was listed as a favourite.
    RoomDirectoryWindows directory(dm, resources, dialogs, shell, window);
    // Room windows: made by the server's join answers.
    RoomWindows rooms(dm, resources, dialogs, shell, window, conversations,
                      [&directory](const QString &room) { return directory.ListsAsFavourite(room); });
    // The staff's support panel and command window.
    StaffWindows staff(dm, dialogs, window);
    // Favourite rooms, invitations, whispers and web bookmarks.
    FavouritesAndInvitations favourites(dm, resources, dialogs, shell, window, rooms);

    QObject::connect(&instance, &SingleInstance::ActivationRequested, &window,
                     [&window] { window.ShowWindow(); });
    // Hidden windows (the wait window, the tray) must not keep the program alive, nor
    // may closing the last visible one end it while the main window is only hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &TMainForm::Closed, &app, &QApplication::quit, Qt::QueuedConnection);

    window.show();
    // The audio back end is tried once; a machine without sound devices is not a failure
    // and a device that fails is reported without ending the program.
    if (const std::optional<QString> problem = AudioOutputProblem())
        dialogs.Show(Dialogs::Kind::Error, *problem);
    return QApplication::exec();
}
