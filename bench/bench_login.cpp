// From the login button to a filled contact list, as the user sees it: the real client
// (data module, resource window, main window, offscreen) against the real parlomexd on
// loopback. The account has 40 contacts, 10 of them logged in, and an Argon2id password
// hash of the server's default (interactive) strength.
//
// The floor, measured in the same run against the same server: a bare client on the
// link that sends the same login and the same contact-list request and waits for the
// same answers (the server's own work and the round trips, no windows). Goal: under
// 300 ms from the click to the last contact row.
//
// bench_login [--runs R]

#include "BenchFigures.h"
#include "ClientBench.h"
#include "MainFormClient.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kContacts = 40;
constexpr int kOnline = 10;
constexpr double kGoalMs = 300;
const QString kName = QStringLiteral("measured");
const QString kPassword = QStringLiteral("bench-password");

// Runs the event loop until the condition holds, checking after every batch of events
// (QTest::qWaitFor sleeps in steps of 10 ms, too coarse for this figure). False on
// time-out.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // so that the time-out is noticed even when nothing arrives
    wake.start(50);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The contacts' names: "contact00" ... "contact39"; the first kOnline are logged in.
QStringList ContactNames()
{
    QStringList names;
    for (int i = 0; i < kContacts; ++i)
        names << QStringLiteral("contact%1").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

bool PrepareServer(ServerProcess &server)
{
    const QStringList contacts = ContactNames();
    if (server.ImportAccounts(contacts, QString(), kPassword).isEmpty())
        return false;
    // The measured account's hash has the server's default strength, as a real one has.
    server.SetSetting(QStringLiteral("passwords/opslimit"), 2);
    server.SetSetting(QStringLiteral("passwords/memlimit"), 67108864);
    if (!server.AddAccount(kName, kPassword))
        return false;
    for (const QString &contact : contacts)
        if (!server.AddContact(kName, contact))
            return false;
    return server.Start();
}

// One login of the real client: from the click on "Login" to every contact in its group.
double ClientRun(quint16 port)
{
    Client client(port);
    if (!client.WaitLinkUp())
        return -1;
    client.window->cbName->setEditText(kName);
    client.window->edPassword->setText(kPassword);
    const auto filled = [&] {
        // The own row is in the online group too.
        return client.TreeTexts(QStringLiteral("AIM")).size() == kOnline + 1 &&
               client.TreeTexts(QStringLiteral("PIM")).size() == kContacts - kOnline;
    };
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(client.window->btnLogin, Qt::LeftButton);
    if (!WaitUntil(filled))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// The floor: the same login and list request on a bare link.
double FloorRun(quint16 port)
{
    TestClient bare(port);
    if (!bare.Connect() || !bare.Handshake())
        return -1;
    bool loggedIn = false;
    const auto filled = [&] {
        return bare.View.Online.size() >= kOnline && bare.View.Offline.size() == kContacts - kOnline;
    };
    QElapsedTimer clock;
    clock.start();
    bare.SendText(TestClient::FreshLogin(kName, kPassword));
    if (!WaitUntil([&] {
            loggedIn = !bare.TakeAll(u"RLogin").isEmpty();
            return loggedIn;
        }))
        return -1;
    bare.SendText(BuildWireMessage(u"GetAllOnLine", {kName}) + BuildWireMessage(u"GetCList", {kName}) +
                  BuildWireMessage(u"GetBInfo", {kName}));
    if (!WaitUntil(filled))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    PrintOnlyCriticalMessages();
    const int runs = PositiveOption(QStringLiteral("--runs"), 7);

    ServerProcess server;
    if (!PrepareServer(server)) {
        std::fprintf(stderr, "bench_login: parlomexd did not start: %s\n", qPrintable(server.Log()));
        return 1;
    }
    // The logged-in contacts.
    std::vector<std::unique_ptr<TestClient>> online;
    const QStringList contacts = ContactNames();
    for (int i = 0; i < kOnline; ++i) {
        online.push_back(std::make_unique<TestClient>(server.TextPort()));
        const std::optional<WireMessage> answer = online.back()->LogIn(contacts.at(i), kPassword);
        if (!answer || answer->Field(1) != u"OK") {
            std::fprintf(stderr, "bench_login: %s could not log in\n", qPrintable(contacts.at(i)));
            return 1;
        }
    }

    std::vector<double> client;
    std::vector<double> floor;
    for (int run = 1; run <= runs; ++run) {
        const double floorMs = FloorRun(server.TextPort());
        const double clientMs = ClientRun(server.TextPort());
        if (floorMs < 0 || clientMs < 0) {
            std::fprintf(stderr, "bench_login: run %d did not reach a filled contact list\n", run);
            return 1;
        }
        floor.push_back(floorMs);
        client.push_back(clientMs);
        std::printf("run %d: client %.1f ms, floor %.1f ms\n", run, clientMs, floorMs);
    }
    const double clientMedian = Median(client);
    const double floorMedian = Median(floor);
    std::printf("login to contact list: %.0f ms (median of %d runs; goal under %.0f ms: %s; %d contacts, %d "
                "online)\n",
                clientMedian, runs, kGoalMs, clientMedian < kGoalMs ? "met" : "MISSED", kContacts, kOnline);
    std::printf("floor, a bare link's login and list request: %.0f ms; client/floor %.2f\n", floorMedian,
                clientMedian / floorMedian);
    return clientMedian < kGoalMs ? 0 : 2;
}
