// The server's cost of relaying one private message between two logged-in members,
// as CPU time of the parlomexd process per message, against a floor measured in the
// same run on the same server: a version request (CLIENT_GETVER), which also costs
// one envelope opened and one sealed but touches no member state.
//
// bench_private_relay [--pairs N] [--messages M] [--runs R] [--server PATH]
//   N pairs of members on loopback; each sender sends M messages to its partner per
//   run, in rounds of ten; the server's user plus system time is read from
//   /proc/PID/stat around each phase. Prints each run and the medians.

#include "BenchFigures.h"
#include "BenchOptions.h"
#include "ProcessCpu.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-password");
constexpr int kRound = 10;

struct Options
{
    int Pairs = 50;
    int Messages = 200;
    int Runs = 3;
    QString Server; // the parlomexd to measure; empty: the one built beside this program
};

Options ReadOptions()
{
    Options options;
    options.Server = TextOption(QStringLiteral("--server"));
    options.Pairs = PositiveOption(QStringLiteral("--pairs"), options.Pairs);
    options.Messages = PositiveOption(QStringLiteral("--messages"), options.Messages);
    options.Runs = PositiveOption(QStringLiteral("--runs"), options.Runs);
    return options;
}

struct Pair
{
    std::unique_ptr<TestClient> Sender;
    std::unique_ptr<TestClient> Receiver;
    QString SenderName;
    QString ReceiverName;
};

// Every sender sends `messages` requests made by `request`, in rounds; true when every
// receiver got the `expected` command once per request (empty: nothing to count).
bool Drive(std::vector<Pair> &pairs, int messages, const std::function<QByteArray(const Pair &, int)> &request,
           QStringView expected)
{
    for (int sent = 0; sent < messages; sent += kRound) {
        for (Pair &pair : pairs) {
            for (int i = 0; i < kRound; ++i)
                pair.Sender->SendText(request(pair, sent + i));
        }
        for (Pair &pair : pairs)
            if (!pair.Sender->Sync())
                return false;
        for (Pair &pair : pairs) {
            if (!pair.Receiver->Sync())
                return false;
            if (!expected.isEmpty() && pair.Receiver->TakeAll(expected).size() != kRound)
                return false;
            pair.Sender->Clear();
            pair.Receiver->Clear();
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ReadOptions();

    ServerProcess server(options.Server.isEmpty() ? QStringLiteral(PARLOMEXD_PATH) : options.Server);
    server.SetSetting(QStringLiteral("limits/requests_per_second"), 1000000);
    server.SetSetting(QStringLiteral("limits/request_burst"), 1000000);
    server.SetSetting(QStringLiteral("private/messages_per_second"), 1000000);
    server.SetSetting(QStringLiteral("private/message_burst"), 1000000);
    server.SetSetting(QStringLiteral("session/keepalive_seconds"), 3600);
    QStringList bases;
    for (int i = 0; i < options.Pairs; ++i)
        bases << QStringLiteral("sender%1").arg(i) << QStringLiteral("receiver%1").arg(i);
    if (server.ImportAccounts(bases, QString(), kPassword).isEmpty() || !server.Start()) {
        std::fprintf(stderr, "bench_private_relay: the server did not start\n%s\n", qPrintable(server.Log()));
        return 1;
    }

    std::vector<Pair> pairs(size_t(options.Pairs));
    for (int i = 0; i < options.Pairs; ++i) {
        Pair &pair = pairs[size_t(i)];
        pair.SenderName = bases.at(2 * i);
        pair.ReceiverName = bases.at(2 * i + 1);
        pair.Sender = std::make_unique<TestClient>(server.TextPort());
        pair.Receiver = std::make_unique<TestClient>(server.TextPort());
        if (!pair.Sender->LogInWithList(pair.SenderName, kPassword) ||
            !pair.Receiver->LogInWithList(pair.ReceiverName, kPassword)) {
            std::fprintf(stderr, "bench_private_relay: login failed\n");
            return 1;
        }
    }

    const QString html = QStringLiteral("<font face=\"Tahoma\" size=\"2\">a private message of some length</font>");
    auto relay = [&html](const Pair &pair, int n) {
        return BuildWireMessage(u"PrivMsg", {pair.ReceiverName, pair.SenderName, html, QString::number(n)});
    };
    auto version = [](const Pair &, int) {
        return BuildWireMessage(u"CLIENT_GETVER", {QString::fromLatin1(TestClient::kVersion)});
    };

    const double total = double(options.Pairs) * options.Messages;
    std::vector<double> relayCosts, floorCosts;
    std::printf("pairs=%d messages per run=%.0f\n", options.Pairs, total);
    for (int run = 0; run < options.Runs; ++run) {
        double before = ProcessCpuSeconds(server.Pid()) * 1e6;
        if (!Drive(pairs, options.Messages, version, u""))
            return 1;
        const double floor = (ProcessCpuSeconds(server.Pid()) * 1e6 - before) / total;
        before = ProcessCpuSeconds(server.Pid()) * 1e6;
        if (!Drive(pairs, options.Messages, relay, u"PrivMsg")) {
            std::fprintf(stderr, "bench_private_relay: messages were lost\n");
            return 1;
        }
        const double cost = (ProcessCpuSeconds(server.Pid()) * 1e6 - before) / total;
        floorCosts.push_back(floor);
        relayCosts.push_back(cost);
        std::printf("run %d: relay %.1f us/message, floor (version request) %.1f us, ratio %.2f\n", run + 1, cost,
                    floor, cost / floor);
    }
    const double relayCost = Median(relayCosts), floorCost = Median(floorCosts);
    std::printf("median: relay %.1f us/message, floor %.1f us, ratio %.2f\n", relayCost, floorCost,
                relayCost / floorCost);
    return 0;
}
