// The server's cost of relaying webcams: CPU time of the parlomexd process per frame
// delivered, with 10 publishers in a room and 50 viewers each watching 3 of them (every
// publisher watched by 15), every link on loopback. Each round every publisher sends
// one frame (a picture of 4,000 bytes and its name trailer) and the round ends when
// every viewer has its three. Against a floor measured in the same run: one publisher
// and one viewer in a room of their own (fifteen times the rounds, to stay well above
// the clock tick), where the per-frame costs (reading, the hop to the main thread, the
// decision) are not shared among many deliveries.
//
// The viewers watch once, for longer than the run: the client's repeats of VCapFrom
// (every 20 ms for each viewer) are measured on their own, as CPU per request, beside
// the cheapest request there is, the keep-alive answer `p` (no answer, no work).
//
// bench_video_relay [--publishers N] [--viewers N] [--rounds R] [--runs K] [--server PATH]
//   Prints each run and the medians:
//   video relay: X us per delivered frame (P publishers, V viewers watching 3); floor,
//   1 viewer: Y us; ratio X/Y
//   watch repeat: Z us per VCapFrom; floor, keep-alive p: W us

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
const QString kCategory = QStringLiteral("Chad");
constexpr int kWatched = 3;          // publishers each viewer watches
constexpr int kPictureBytes = 4000;  // a 160 x 120 picture at quality 50 is 3 to 5 KB
constexpr int kFloorFactor = 15;     // the floor's rounds per round of the crowd

struct Options
{
    int Publishers = 10;
    int Viewers = 50;
    int Rounds = 300;
    int Runs = 5;
    QString Server;
};

Options ReadOptions()
{
    Options options;
    options.Server = TextOption(QStringLiteral("--server"));
    options.Publishers = PositiveOption(QStringLiteral("--publishers"), options.Publishers);
    options.Viewers = PositiveOption(QStringLiteral("--viewers"), options.Viewers);
    options.Rounds = PositiveOption(QStringLiteral("--rounds"), options.Rounds);
    options.Runs = PositiveOption(QStringLiteral("--runs"), options.Runs);
    return options;
}

struct Member
{
    std::unique_ptr<TestClient> Text;
    std::unique_ptr<BlobClient> Video;
    QString Name() const { return Text->View.OwnName; }
};

// A room with its publishers and viewers, every video link bound, every watch made.
struct Room
{
    QString Name;
    std::vector<Member> Publishers;
    std::vector<Member> Viewers;
};

int g_members = 0;

// A member of level 1 (Plus: three webcams at once) in the room, its video link bound.
bool AddMember(ServerProcess &server, const QString &room, Member &member)
{
    const int n = ++g_members;
    const QString address = QStringLiteral("127.0.%1.%2").arg(n / 250 + 1).arg(n % 250 + 2);
    const QStringList names = server.ImportAccounts({QStringLiteral("cam")}, QString::number(n), kPassword);
    if (names.isEmpty() ||
        server.Admin({QStringLiteral("account"), QStringLiteral("level"), names.first(), QStringLiteral("1")}).ExitCode != 0)
        return false;
    member.Text = std::make_unique<TestClient>(server.TextPort());
    member.Text->LocalAddress = address;
    if (!member.Text->LogInWithList(names.first(), kPassword))
        return false;
    TestClient &client = *member.Text;
    const bool joined = QTest::qWaitFor([&] {
        client.Send(u"JoinRoom", {client.View.OwnName, kCategory, room, QString(), QStringLiteral("0"), QString()});
        return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
    });
    client.Clear();
    member.Video = std::make_unique<BlobClient>();
    if (!joined || !member.Video->Connect(server.VideoPort(), address))
        return false;
    member.Video->Name(u"SetRoom", {room, client.View.OwnName});
    return server.WaitForLog(QStringLiteral("peer=%1:%2 bound").arg(address).arg(member.Video->Socket.localPort()));
}

bool MakeRoom(ServerProcess &server, const QString &name, int publishers, int viewers, int watched, Room &room)
{
    room.Name = name;
    if (server.Admin({QStringLiteral("room"), QStringLiteral("add"), name, QStringLiteral("--subcategory"), kCategory})
            .ExitCode != 0)
        return false;
    room.Publishers.resize(size_t(publishers));
    room.Viewers.resize(size_t(viewers));
    for (Member &publisher : room.Publishers) {
        if (!AddMember(server, name, publisher))
            return false;
        publisher.Text->Send(u"VCapON", {publisher.Name(), name, kCategory});
        if (!publisher.Text->Sync())
            return false;
    }
    for (size_t i = 0; i < room.Viewers.size(); ++i) {
        Member &viewer = room.Viewers[i];
        if (!AddMember(server, name, viewer))
            return false;
        for (int k = 0; k < watched; ++k) {
            const Member &publisher = room.Publishers[(i + size_t(k)) % room.Publishers.size()];
            viewer.Text->Send(u"VCapFrom", {viewer.Name(), publisher.Name(), QStringLiteral("3")});
        }
        if (!viewer.Text->Sync())
            return false;
    }
    return true;
}

QByteArray Frame(int serial, const QString &name)
{
    return QByteArray::number(serial).leftJustified(kPictureBytes, '.') + name.toUtf8().leftJustified(16, ' ');
}

// Server CPU seconds for rounds of one frame from every publisher, each round waited
// for at every viewer; negative when a frame went missing.
double Drive(ServerProcess &server, Room &room, int rounds, int perViewer, int &serial)
{
    const double before = ProcessCpuSeconds(server.Pid());
    for (int round = 0; round < rounds; ++round) {
        for (Member &publisher : room.Publishers)
            publisher.Video->Send(Frame(++serial, publisher.Name()));
        // Waits on the sockets themselves: a polling wait would sleep in steps longer
        // than a round.
        QElapsedTimer waited;
        waited.start();
        const auto arrived = [&] {
            return std::all_of(room.Viewers.begin(), room.Viewers.end(),
                               [&](const Member &viewer) { return viewer.Video->Blobs.size() >= perViewer; });
        };
        while (!arrived()) {
            if (waited.elapsed() > 10000)
                return -1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        for (Member &viewer : room.Viewers)
            viewer.Video->Blobs.clear();
    }
    return ProcessCpuSeconds(server.Pid()) - before;
}

// Server CPU seconds for requests from the viewers: each sends perViewer of them, one
// frame each as the client sends them, then one round trip. VCapFrom repeats the
// viewer's first watch; `p` is the keep-alive.
double Repeat(ServerProcess &server, Room &room, QStringView command, int perViewer)
{
    const double before = ProcessCpuSeconds(server.Pid());
    for (size_t i = 0; i < room.Viewers.size(); ++i) {
        Member &viewer = room.Viewers[i];
        const Member &publisher = room.Publishers[i % room.Publishers.size()];
        const QStringList fields = command == u"p" ? QStringList{viewer.Name()}
                                                   : QStringList{viewer.Name(), publisher.Name(), QStringLiteral("3")};
        for (int k = 0; k < perViewer; ++k)
            viewer.Text->Send(command, fields);
    }
    for (Member &viewer : room.Viewers)
        if (!viewer.Text->Sync())
            return -1;
    return ProcessCpuSeconds(server.Pid()) - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ReadOptions();
    ServerProcess server(options.Server.isEmpty() ? QStringLiteral(PARLOMEXD_PATH) : options.Server);
    server.SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
    server.SetSetting(QStringLiteral("video/watch_seconds"), 36000);
    if (server.Admin({QStringLiteral("category"), QStringLiteral("add"), QStringLiteral("Africa")}).ExitCode != 0 ||
        server.Admin({QStringLiteral("subcategory"), QStringLiteral("add"), QStringLiteral("Africa"), kCategory})
                .ExitCode != 0 ||
        !server.Start()) {
        std::fprintf(stderr, "the server did not start\n%s\n", qPrintable(server.Log()));
        return 1;
    }
    const int watched = std::min(kWatched, options.Publishers);
    Room crowd;
    Room pair;
    if (!MakeRoom(server, QStringLiteral("Crowd"), options.Publishers, options.Viewers, watched, crowd) ||
        !MakeRoom(server, QStringLiteral("Pair"), 1, 1, 1, pair)) {
        std::fprintf(stderr, "setting up the rooms failed\n%s\n", qPrintable(server.Log().right(2000)));
        return 1;
    }
    // Every watch was taken (a refusal would leave a viewer waiting for ever).
    if (server.Log().count(QStringLiteral(" watches ")) < options.Viewers * watched + 1) {
        std::fprintf(stderr, "some watches were refused\n%s\n", qPrintable(server.Log().right(2000)));
        return 1;
    }
    std::vector<double> relayed;
    std::vector<double> floors;
    std::vector<double> repeats;
    std::vector<double> keepAlives;
    int serial = 0;
    const double deliveries = double(options.Rounds) * options.Viewers * watched;
    // Within the request budget's burst for `p` (200, refilled at 50 a second).
    constexpr int kRepeatsPerViewer = 100;
    const int repeatCount = options.Viewers * kRepeatsPerViewer;
    for (int run = 0; run < options.Runs; ++run) {
        const double crowdCpu = Drive(server, crowd, options.Rounds, watched, serial);
        const double pairCpu = Drive(server, pair, options.Rounds * kFloorFactor, 1, serial);
        const double repeatCpu = Repeat(server, crowd, u"VCapFrom", kRepeatsPerViewer);
        const double keepAliveCpu = Repeat(server, crowd, u"p", kRepeatsPerViewer);
        if (crowdCpu < 0 || pairCpu < 0 || repeatCpu < 0 || keepAliveCpu < 0) {
            std::fprintf(stderr, "a frame or an answer went missing\n");
            return 1;
        }
        const double crowdUs = crowdCpu * 1e6 / deliveries;
        const double pairUs = pairCpu * 1e6 / (double(options.Rounds) * kFloorFactor);
        const double repeatUs = repeatCpu * 1e6 / repeatCount;
        const double keepAliveUs = keepAliveCpu * 1e6 / repeatCount;
        relayed.push_back(crowdUs);
        floors.push_back(pairUs);
        repeats.push_back(repeatUs);
        keepAlives.push_back(keepAliveUs);
        std::printf("run %d: %.3f us per delivered frame; floor, 1 viewer: %.3f us; watch repeat: %.3f us; "
                    "keep-alive: %.3f us\n",
                    run + 1, crowdUs, pairUs, repeatUs, keepAliveUs);
        std::fflush(stdout);
    }
    const double x = Median(relayed);
    const double y = Median(floors);
    std::printf("video relay: %.3f us per delivered frame (%d publishers, %d viewers watching %d); floor, 1 viewer: "
                "%.3f us; ratio %.3f\n",
                x, options.Publishers, options.Viewers, watched, y, y > 0 ? x / y : 0.0);
    const double r = Median(repeats);
    const double k = Median(keepAlives);
    std::printf("watch repeat: %.3f us per VCapFrom; floor, keep-alive p: %.3f us; ratio %.3f\n", r, k,
                k > 0 ? r / k : 0.0);
    return 0;
}
