// Seal plus open of a 200-byte wire text against the least libcrypto work the same
// envelope needs: a key schedule on each side (the sealer's and the opener's) and the
// block encryptions and decryptions of the same length. Then the server's side of a
// relayed message: opening a client's envelope under a key never seen before through
// the opening cache and sealing it with the key of the second, against the libcrypto
// work of one schedule. Prints medians of repeated runs and their ratios (CPU time, so
// that other load on the machine does not skew it).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include "EnvelopeKeys.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QByteArray WireText200()
{
    QByteArray text = BuildWireMessage(u"ChatMsg", {QStringLiteral("Lobby"), QStringLiteral("ann"),
                                                    QStringLiteral("<font color=\"#000080\">hello</font>")});
    text.append(QByteArray(200 - text.size(), 'x'));
    return text;
}

void EnvelopeSealOpen(benchmark::State &state)
{
    const QByteArray text = WireText200();
    for (auto _ : state) {
        const QByteArray sealed = SealEnvelope(text);
        std::optional<QByteArray> opened = OpenEnvelopes(sealed);
        benchmark::DoNotOptimize(opened);
    }
}

// A pool of client envelopes far larger than the cache, each under a key of its own.
void ServerOpenSeal(benchmark::State &state)
{
    const QByteArray text = WireText200();
    std::vector<QByteArray> envelopes;
    for (int i = 0; i < 4096; ++i)
        envelopes.push_back(SealEnvelope(text));
    OpeningCache cache;
    SealingKey sealing;
    size_t next = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> opened = cache.OpenEnvelopes(envelopes[next++ % envelopes.size()]);
        QByteArray relayed = sealing.Seal(*opened);
        benchmark::DoNotOptimize(relayed);
    }
}

// The libcrypto part alone: `schedules` key schedules, then the blocks of a 200-byte
// text padded to 208 enciphered and deciphered.
void CryptoFloor(benchmark::State &state)
{
    const int schedules = int(state.range(0));
    unsigned char block[208] = {};
    unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BF_KEY schedule;
    for (auto _ : state) {
        for (int i = 0; i < schedules; ++i) {
            key[0] = static_cast<unsigned char>(key[0] + 1);
            BF_set_key(&schedule, sizeof key, key);
        }
        for (bool encipher : {true, false}) {
            for (size_t at = 0; at < sizeof block; at += 8) {
                BF_LONG halves[2] = {qFromLittleEndian<quint32>(block + at),
                                     qFromLittleEndian<quint32>(block + at + 4)};
                if (encipher)
                    BF_encrypt(halves, &schedule);
                else
                    BF_decrypt(halves, &schedule);
                qToLittleEndian(quint32(halves[0]), block + at);
                qToLittleEndian(quint32(halves[1]), block + at + 4);
            }
        }
        benchmark::DoNotOptimize(block);
    }
}

BENCHMARK(EnvelopeSealOpen)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(ServerOpenSeal)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(CryptoFloor)->Arg(2)->Arg(1)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the median time of each benchmark while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double envelope = reporter.medians["EnvelopeSealOpen/repeats:7"];
    const double floor = reporter.medians["CryptoFloor/2/repeats:7"];
    const double oneSchedule = reporter.medians["CryptoFloor/1/repeats:7"];
    const double server = reporter.medians["ServerOpenSeal/repeats:7"];
    if (envelope <= 0 || floor <= 0 || server <= 0 || oneSchedule <= 0) {
        std::fprintf(stderr, "benchmark results missing\n");
        return 1;
    }
    std::printf("(libcrypto with a single key schedule: %.0f ns)\n", oneSchedule);
    std::printf("envelope seal+open: %.0f ns, floor %.0f ns, ratio %.2f\n", envelope, floor,
                envelope / floor);
    std::printf("server open (new key) + seal (key of the second): %.0f ns, floor %.0f ns, ratio %.2f\n",
                server, oneSchedule, server / oneSchedule);
    return 0;
}
