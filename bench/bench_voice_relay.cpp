// The server's cost of relaying voice: CPU time of the parlomexd process per blob
// delivered, with five speakers' worth of blobs (five 40 ms blobs per round) from the
// room's microphone holder into a room of 100 listeners, each with its voice link on
// loopback. Against a floor measured in the same run: blobs into a room of one listener
// (twenty times the rounds, to stay well above the clock tick), where the per-blob
// costs (reading, the hop to the main thread, the decision) are not shared among many
// deliveries.
//
// bench_voice_relay [--listeners N] [--rounds R] [--runs K] [--server PATH]
//   Prints each run and the medians:
//   voice relay: X us per delivered blob (N listeners); floor, 1 listener: Y us; ratio X/Y

#include "BenchFigures.h"
#include "BenchOptions.h"
#include "BlobClient.h"
#include "ProcessCpu.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-password");
constexpr int kSpeakers = 5;      // blobs per round: five speakers' 40 ms each
constexpr int kBlobBytes = 80;    // a Speex blob of 40 ms at a middling rate

struct Options
{
    int Listeners = 100;
    int Rounds = 1000;
    int Runs = 3;
    QString Server;
};

Options ReadOptions()
{
    Options options;
    options.Server = TextOption(QStringLiteral("--server"));
    options.Listeners = PositiveOption(QStringLiteral("--listeners"), options.Listeners);
    options.Rounds = PositiveOption(QStringLiteral("--rounds"), options.Rounds);
    options.Runs = PositiveOption(QStringLiteral("--runs"), options.Runs);
    return options;
}

struct Member
{
    std::unique_ptr<TestClient> Text;
    std::unique_ptr<BlobClient> Voice;
};

// A room with a holder and listeners, every voice link bound.
struct Room
{
    QString Name;
    Member Holder;
    std::vector<Member> Listeners;
};

int g_members = 0;

bool AddMember(ServerProcess &server, const QString &room, Member &member)
{
    const int n = ++g_members;
    const QString address = QStringLiteral("127.0.%1.%2").arg(n / 250 + 1).arg(n % 250 + 2);
    const QStringList names = server.ImportAccounts({QStringLiteral("voice")}, QString::number(n), kPassword);
    if (names.isEmpty())
        return false;
    member.Text = std::make_unique<TestClient>(server.TextPort());
    member.Text->LocalAddress = address;
    if (!member.Text->LogInWithList(names.first(), kPassword))
        return false;
    TestClient &client = *member.Text;
    const bool joined = QTest::qWaitFor([&] {
        client.Send(u"JoinRoom", {client.View.OwnName, QStringLiteral("Chad"), room, QString(), QStringLiteral("0"),
                                  QString()});
        return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
    });
    client.Clear();
    member.Voice = std::make_unique<BlobClient>();
    if (!joined || !member.Voice->Connect(server.VoicePort(), address))
        return false;
    member.Voice->Name(u"SetRoom", {room});
    return server.WaitForLog(QStringLiteral("peer=%1:%2 bound").arg(address).arg(member.Voice->Socket.localPort()));
}

bool MakeRoom(ServerProcess &server, const QString &name, int listeners, Room &room)
{
    room.Name = name;
    if (server.Admin({QStringLiteral("room"), QStringLiteral("add"), name, QStringLiteral("--subcategory"), QStringLiteral("Chad")}).ExitCode != 0 ||
        !AddMember(server, name, room.Holder))
        return false;
    room.Listeners.resize(size_t(listeners));
    for (Member &listener : room.Listeners)
        if (!AddMember(server, name, listener))
            return false;
    TestClient &holder = *room.Holder.Text;
    holder.Send(u"SetMic", {holder.View.OwnName, name, QStringLiteral("Chad")});
    return holder.Next(u"SetMic").has_value();
}

// Server CPU seconds for rounds of five blobs from the holder, each round waited for at
// every listener; negative when a blob went missing.
double Drive(ServerProcess &server, Room &room, int rounds, int &serial)
{
    const double before = ProcessCpuSeconds(server.Pid());
    for (int round = 0; round < rounds; ++round) {
        QByteArray last;
        for (int i = 0; i < kSpeakers; ++i) {
            last = QByteArray::number(++serial).leftJustified(kBlobBytes, '.');
            room.Holder.Voice->Send(last);
        }
        // Waits on the sockets themselves: a polling wait would sleep in steps longer
        // than a round.
        QElapsedTimer waited;
        waited.start();
        const auto arrived = [&] {
            return std::all_of(room.Listeners.begin(), room.Listeners.end(),
                               [&](const Member &listener) { return listener.Voice->Blobs.contains(last); });
        };
        while (!arrived()) {
            if (waited.elapsed() > 10000)
                return -1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        for (Member &listener : room.Listeners)
            listener.Voice->Blobs.clear();
    }
    return ProcessCpuSeconds(server.Pid()) - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ReadOptions();
    ServerProcess server(options.Server.isEmpty() ? QStringLiteral(PARLOMEXD_PATH) : options.Server);
    server.SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
    if (server.Admin({QStringLiteral("category"), QStringLiteral("add"), QStringLiteral("Africa")}).ExitCode != 0 ||
        server.Admin({QStringLiteral("subcategory"), QStringLiteral("add"), QStringLiteral("Africa"), QStringLiteral("Chad")}).ExitCode != 0 || !server.Start()) {
        std::fprintf(stderr, "the server did not start\n%s\n", qPrintable(server.Log()));
        return 1;
    }
    Room crowd;
    Room pair;
    if (!MakeRoom(server, QStringLiteral("Crowd"), options.Listeners, crowd) ||
        !MakeRoom(server, QStringLiteral("Pair"), 1, pair)) {
        std::fprintf(stderr, "setting up the rooms failed\n");
        return 1;
    }
    std::vector<double> relayed;
    std::vector<double> floors;
    int serial = 0;
    for (int run = 0; run < options.Runs; ++run) {
        const double crowdCpu = Drive(server, crowd, options.Rounds, serial);
        const double pairCpu = Drive(server, pair, options.Rounds * 20, serial);
        if (crowdCpu < 0 || pairCpu < 0) {
            std::fprintf(stderr, "a blob went missing\n");
            return 1;
        }
        const double crowdUs = crowdCpu * 1e6 / (double(options.Rounds) * kSpeakers * options.Listeners);
        const double pairUs = pairCpu * 1e6 / (double(options.Rounds) * 20 * kSpeakers);
        relayed.push_back(crowdUs);
        floors.push_back(pairUs);
        std::fflush(stdout);
        std::printf("run %d: %.3f us per delivered blob (%d listeners); floor, 1 listener: %.3f us\n", run + 1,
                    crowdUs, options.Listeners, pairUs);
    }
    const double x = Median(relayed);
    const double y = Median(floors);
    std::printf("voice relay: %.3f us per delivered blob (%d listeners); floor, 1 listener: %.3f us; ratio %.3f\n", x,
                options.Listeners, y, y > 0 ? x / y : 0.0);
    return 0;
}
