// What an idle logged-in client costs: the real client (data module, resource window,
// main window) logged in against the real parlomexd on loopback, its information
// ticker visible and scrolling, nothing else happening. The process's CPU time
// (utime + stime of /proc/self/stat) over a stretch of wall-clock time, as a share of
// one core.
//
// The floor, measured in the same run on the same client: the same stretch with the
// ticker hidden (the link, its keep-alive and the window's other timers still going).
// Goal: under 0.5 % of a core with the ticker visible.
//
// bench_idle_cpu [--seconds S]     (default 60; QT_QPA_PLATFORM=xcb under Xvfb works too)

#include "ClientBench.h"
#include "InfoTicker.h"
#include "MainFormClient.h"
#include "ProcessCpu.h"
#include "ServerProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

constexpr double kGoalPercent = 0.5;
const QString kName = QStringLiteral("measured");
const QString kPassword = QStringLiteral("bench-password");
// Longer than the ticker is wide, so that a pass takes a while and the texts cycle.
const QString kTickerText =
    QStringLiteral("Welcome to Parlomex: rooms for every subject, private conversations with your contacts, "
                   "and voice and video in the rooms of the service.");

void RunEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Stretch
{
    double percent = -1; // of one core
    int scrolledPixels = 0;
};

// The process's CPU share over `seconds` of the event loop, and how far the ticker moved.
Stretch Measure(const InfoTicker &ticker, int seconds)
{
    int scrolled = 0;
    int lastOffset = ticker.Offset();
    QTimer watch; // counts the ticker's movement across passes; wakes once a second only
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ticker.Offset() < lastOffset)
            scrolled += lastOffset - ticker.Offset();
        lastOffset = ticker.Offset();
    });
    watch.start(1000);
    QElapsedTimer wall;
    const double before = ProcessCpuSeconds();
    wall.start();
    RunEventLoopFor(seconds * 1000);
    const double after = ProcessCpuSeconds();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    if (before < 0 || after < 0)
        return {};
    return {100.0 * (after - before) / elapsed, scrolled};
}

} // namespace

int main(int argc, char *argv[])
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    PrintOnlyCriticalMessages();
    const int seconds = PositiveOption(QStringLiteral("--seconds"), 60);

    ServerProcess server;
    if (!server.AddAccount(kName, kPassword) ||
        server.Admin({QStringLiteral("ticker"), QStringLiteral("add"), kTickerText}).ExitCode != 0 ||
        !server.Start()) {
        std::fprintf(stderr, "bench_idle_cpu: parlomexd did not start: %s\n", qPrintable(server.Log()));
        return 1;
    }

    Client client(server.TextPort());
    if (!client.WaitLinkUp()) {
        std::fprintf(stderr, "bench_idle_cpu: the client did not reach the server\n");
        return 1;
    }
    client.Login(kName, kPassword);
    InfoTicker *ticker = client.window->InfoPanel;
    if (!client.WaitLoggedIn() || !QTest::qWaitFor([&] { return ticker->Running(); }, 10000)) {
        std::fprintf(stderr, "bench_idle_cpu: no login or no ticker text\n");
        return 1;
    }
    // Let the start-up's one-off work (the contact list, pictures) settle.
    RunEventLoopFor(2000);

    const Stretch visible = Measure(*ticker, seconds);
    ticker->hide();
    const Stretch hidden = Measure(*ticker, seconds);
    if (visible.percent < 0 || hidden.percent < 0) {
        std::fprintf(stderr, "bench_idle_cpu: /proc/self/stat cannot be read\n");
        return 1;
    }
    if (visible.scrolledPixels <= 0) {
        std::fprintf(stderr, "bench_idle_cpu: the ticker did not scroll\n");
        return 1;
    }
    std::printf("idle cpu: %.2f %% (ticker visible, %d s, platform %s; goal under %.1f %%: %s)\n", visible.percent,
                seconds, qPrintable(QGuiApplication::platformName()), kGoalPercent,
                visible.percent < kGoalPercent ? "met" : "MISSED");
    std::printf("floor, the same client with the ticker hidden: %.2f %%; the ticker's share %.2f %%; scrolled "
                "%d px (%.0f px/s)\n",
                hidden.percent, visible.percent - hidden.percent, visible.scrolledPixels,
                double(visible.scrolledPixels) / seconds);
    return visible.percent < kGoalPercent ? 0 : 2;
}
