// Renders the login panel and the logged-in main window to PNG files for the README:
//     mainform_screenshots OUTPUT_FOLDER
// It starts its own parlomexd with two demo members, logs one of them in and grabs the
// window offscreen.
#include "MainFormClient.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QApplication>

#include <cstdio>

// Sets up the server with bob and alice as each other's contacts, logs bob in over the bare
// protocol so that alice later sees him online, then drives the real client window: one picture
// with the credentials typed but not sent, one after alice's login. Exit code 2 means the folder
// argument is missing; 1 means the server, bob's login, the link or alice's login failed. A
// missing bob only prints a warning, so the second picture is still taken.
int main(int argc, char *argv[])
{
    // Set before QApplication is built, because the platform plugin is chosen when the application
    // is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mainform_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    ServerProcess server;
    server.AddAccount(QStringLiteral("alice"), QStringLiteral("alice123"));
    server.AddAccount(QStringLiteral("bob"), QStringLiteral("bob12345"));
    server.AddContact(QStringLiteral("alice"), QStringLiteral("bob"));
    server.AddContact(QStringLiteral("bob"), QStringLiteral("alice"));
    server.Admin({QStringLiteral("ticker"), QStringLiteral("add"), QStringLiteral("Welcome to Parlomex.")});
    if (!server.Start()) {
        std::fprintf(stderr, "mainform_screenshots: the server did not start\n");
        return 1;
    }
    // Connect and Handshake run first, so LogInWithList's own LogIn finds the link up and shaken
    // and goes straight to the login.
    TestClient bob(server.TextPort());
    if (!bob.Connect() || !bob.Handshake() ||
        !bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("bob12345")))
        return 1;

    // A fresh program folder whose favorite.dat turns automatic login off, so the first picture
    // shows the unsent login panel.
    Client client(server.TextPort());
    if (!client.WaitLinkUp())
        return 1;
    client.window->cbName->setEditText(QStringLiteral("alice"));
    client.window->edPassword->setText(QStringLiteral("alice123"));
    client.window->grab().save(out + QStringLiteral("/login-panel.png"));

    client.Login(QStringLiteral("alice"), QStringLiteral("alice123"));
    if (!client.WaitLoggedIn())
        return 1;
    // Runs the online-list step now, as ContactWindowsClient::LogIn does, so bob's row can appear
    // without waiting.
    client.window->OthersOnlineTimer();
    if (!QTest::qWaitFor(
            [&] { return client.TreeTexts(QStringLiteral("AIM")).contains(QStringLiteral("bob")); }, 10000))
        std::fprintf(stderr, "mainform_screenshots: bob did not appear online\n");
    client.window->edStatusMsg->setText(QStringLiteral("Happy to chat"));
    QTest::qWait(300); // let the ticker move into view
    client.window->grab().save(out + QStringLiteral("/main-window.png"));
    // The two written paths go to stdout, one per line.
    std::printf("%s/login-panel.png\n%s/main-window.png\n", qPrintable(out), qPrintable(out));
    return 0;
}
