// Added latency of voice: from the speaker's capture of a marked 20 ms of sound to the
// listener's playback of it, through the real parlomexd on loopback, with the client's
// own voice pipeline and links on synthetic devices paced in real time (20 ms of
// capture and one 20 ms playback request every 20 ms). Quiet sound runs before the mark
// so that the default mode has filled its start cushion, as in a conversation.
// Floor, measured in the same run: the blob's own trip through the server (send to
// arrival at the listener's link), which no playback mode can beat.
//
// bench_voice_latency [--runs K] [--codec SpeexN]
//   Prints each run and the medians:
//   voice latency: low-latency N ms, default M ms (floor: relay trip F ms)
#include "BenchFigures.h"
#include "ServerProcess.h"
#include "SyntheticAudio.h"
#include "TestClient.h"
#include "VoiceLink.h"
#include "WireMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-password");
constexpr int kTickMs = 20;
constexpr int kQuietMs = 3000; // long enough for the default mode's cushion
constexpr qint16 kMarkThreshold = 4000;

QByteArray Sound(int sampleRate, bool loud, qint64 &phase)
{
    const int samples = sampleRate * kTickMs / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < samples; ++i, ++phase)
        out[i] = qint16((loud ? 14000.0 : 150.0) * std::sin(2.0 * M_PI * 440.0 * double(phase) / sampleRate));
    return pcm;
}

bool HasMark(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    return std::any_of(s, s + pcm.size() / 2, [](qint16 v) { return std::abs(int(v)) > kMarkThreshold; });
}

struct Side
{
    std::unique_ptr<TestClient> Text;
    SyntheticAudioDevices Devices{false};
    std::unique_ptr<VoiceLink> Voice;
};

bool Enter(ServerProcess &server, const QString &room, const QString &codec, int n, Side &side)
{
    const QStringList names = server.ImportAccounts({QStringLiteral("lat")}, QString::number(n), kPassword);
    if (names.isEmpty())
        return false;
    side.Text = std::make_unique<TestClient>(server.TextPort());
    TestClient &client = *side.Text;
    if (!client.LogInWithList(names.first(), kPassword))
        return false;
    const bool joined = QTest::qWaitFor([&] {
        client.Send(u"JoinRoom", {client.View.OwnName, QStringLiteral("Chad"), room, QString(), QStringLiteral("0"),
                                  QString()});
        return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
    });
    client.Clear();
    if (!joined)
        return false;
    side.Voice = std::make_unique<VoiceLink>(&side.Devices, AudioChoice{});
    side.Voice->Pipeline().LoadCodec(codec);
    side.Voice->Connect(QStringLiteral("127.0.0.1"), server.VoicePort(),
                        [room] { return BuildWireMessage(u"SetRoom", {room}); });
    if (!QTest::qWaitFor([&] { return side.Voice->Active(); }))
        return false;
    return server.WaitForLog(QStringLiteral(":%1 bound").arg(side.Voice->LocalPort()));
}

// Milliseconds from capturing the mark to the playback request that hands it over;
// negative when it never came.
double MeasureOnce(Side &speaker, Side &listener, bool lowLatency)
{
    VoicePipeline &out = speaker.Voice->Pipeline();
    VoicePipeline &in = listener.Voice->Pipeline();
    in.StopDevices();
    in.SetOptions({false, false, lowLatency});
    const int rate = out.Format().sampleRate;
    out.StartCapture();
    auto *capture = speaker.Devices.LastCapture();
    qint64 phase = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 markAt = -1;
    qint64 heardAt = -1;
    int tick = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    pacer.setInterval(kTickMs);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        // The devices' own pace: a request and a capture per 20 ms of wall time.
        const qint64 due = clock.elapsed() / kTickMs;
        for (; tick <= due; ++tick) {
            const bool loud = tick * kTickMs >= kQuietMs && markAt < 0;
            if (loud)
                markAt = clock.elapsed();
            Q_EMIT capture->PcmReady(Sound(rate, loud, phase));
            if (RecordingPlayback *speakerOut = listener.Devices.LastPlayback(); speakerOut && in.Playing()) {
                const QByteArray played = speakerOut->Pull(qint64(rate) * kTickMs / 1000 * 2);
                if (markAt >= 0 && heardAt < 0 && HasMark(played))
                    heardAt = clock.elapsed();
            }
        }
    });
    pacer.start();
    (void)QTest::qWaitFor([&] { return heardAt >= 0; }, kQuietMs + 10000);
    pacer.stop();
    out.StopCapture();
    return heardAt < 0 ? -1 : double(heardAt - markAt);
}

// The blob's trip alone: a blob sent on the speaker's link until it reaches the
// listener's link.
double RelayTrip(Side &speaker, Side &listener)
{
    VoicePipeline &in = listener.Voice->Pipeline();
    in.StopDevices();
    in.SetOptions({false, false, true});
    bool arrived = false;
    const auto connection = QObject::connect(listener.Voice.get(), &VoiceLink::BlobReceived, [&] { arrived = true; });
    QElapsedTimer clock;
    clock.start();
    speaker.Voice->Pipeline().SendBlob(QByteArray(60, 'x'));
    (void)QTest::qWaitFor([&] { return arrived; }, 5000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return arrived ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    QString codec = QStringLiteral("Speex15");
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == u"--runs")
            runs = qMax(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == u"--codec")
            codec = arguments.at(i + 1);
    }
    ServerProcess server(QStringLiteral(PARLOMEXD_PATH));
    if (server.Admin({QStringLiteral("category"), QStringLiteral("add"), QStringLiteral("Africa")}).ExitCode != 0 ||
        server.Admin({QStringLiteral("subcategory"), QStringLiteral("add"), QStringLiteral("Africa"),
                      QStringLiteral("Chad")})
                .ExitCode != 0 ||
        server.Admin({QStringLiteral("room"), QStringLiteral("add"), QStringLiteral("Latency"),
                      QStringLiteral("--subcategory"), QStringLiteral("Chad")})
                .ExitCode != 0 ||
        !server.Start()) {
        std::fprintf(stderr, "the server did not start\n%s\n", qPrintable(server.Log()));
        return 1;
    }
    Side speaker, listener;
    if (!Enter(server, QStringLiteral("Latency"), codec, 1, speaker) ||
        !Enter(server, QStringLiteral("Latency"), codec, 2, listener)) {
        std::fprintf(stderr, "setting up the room failed\n%s\n", qPrintable(server.Log()));
        return 1;
    }
    TestClient &holder = *speaker.Text;
    holder.Send(u"SetMic", {holder.View.OwnName, QStringLiteral("Latency"), QStringLiteral("Chad")});
    if (!holder.Next(u"SetMic")) {
        std::fprintf(stderr, "the microphone was not granted\n");
        return 1;
    }

    std::vector<double> low, standard, floors;
    for (int run = 0; run < runs; ++run) {
        const double trip = RelayTrip(speaker, listener);
        const double l = MeasureOnce(speaker, listener, true);
        const double d = MeasureOnce(speaker, listener, false);
        if (trip < 0 || l < 0 || d < 0) {
            std::fprintf(stderr, "the mark was not heard (run %d)\n", run + 1);
            return 1;
        }
        floors.push_back(trip);
        low.push_back(l);
        standard.push_back(d);
        std::printf("run %d: low-latency %.0f ms, default %.0f ms, relay trip %.2f ms\n", run + 1, l, d, trip);
        std::fflush(stdout);
    }
    std::printf("voice latency: low-latency %.0f ms, default %.0f ms (floor: relay trip %.2f ms; %s, medians of %d)\n",
                Median(low), Median(standard), Median(floors), qPrintable(codec), runs);
    std::printf("goal: low-latency at most 150 ms: %s\n", Median(low) <= 150.0 ? "met" : "NOT met");
    return 0;
}
