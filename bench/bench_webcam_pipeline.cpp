// The client's webcam frame pipeline at 640 x 480: a grabbed picture coded at quality
// 90, decoded at half scale, coded again at 50 with the name trailer (what every
// published frame costs the sender), beside two floors measured in the same run: a plain
// copy of the frame's bytes, and the half-scale decode alone. Goal: under 5 ms a frame.
#include "BenchFigures.h"
#include "JpegCodec.h"
#include "SyntheticCamera.h"
#include "VideoFrames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kFramesPerRound = 60;

// Milliseconds per call of work, as the median over rounds of the mean of a round.
template <typename Work>
double MillisecondsPerCall(Work &&work)
{
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kFramesPerRound; ++i)
            work(round * kFramesPerRound + i);
        rounds.push_back(double(clock.nsecsElapsed()) / 1e6 / kFramesPerRound);
    }
    return Median(rounds);
}

} // namespace

int main(int argc, char **argv)
{
    // The test pattern is drawn with QPainter, which wants a GUI application for text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Frames that change, as a live camera's do.
    std::vector<QImage> frames;
    for (int i = 0; i < 16; ++i)
        frames.push_back(SyntheticCamera::Pattern({640, 480}, quint64(i * 7)));
    JpegCodec codec;
    std::vector<QByteArray> graded;
    for (const QImage &frame : frames)
        graded.push_back(codec.Encode(frame, VideoFrames::GrabQuality));

    QByteArray sink(int(frames[0].sizeInBytes()), '\0');
    size_t bytesOut = 0;
    const double copy = MillisecondsPerCall([&](int i) {
        const QImage &frame = frames[size_t(i) % frames.size()];
        std::memcpy(sink.data(), frame.constBits(), size_t(frame.sizeInBytes()));
        bytesOut += size_t(sink.at(i % sink.size()));
    });
    const double decode = MillisecondsPerCall([&](int i) {
        bytesOut += size_t(codec.Decode(graded[size_t(i) % graded.size()], 2).width());
    });
    const double pipeline = MillisecondsPerCall([&](int i) {
        bytesOut += size_t(VideoFrames::MakeFrameBlob(codec, frames[size_t(i) % frames.size()], QStringLiteral("ann")).size());
    });

    const QByteArray blob = VideoFrames::MakeFrameBlob(codec, frames[0], QStringLiteral("ann"));
    std::printf("webcam pipeline: %.3f ms per frame (640 x 480 in, %lld-byte 320 x 240 frame out; goal under 5 ms)\n",
                pipeline, static_cast<long long>(blob.size()));
    std::printf("floor, half-scale decode alone: %.3f ms per frame (pipeline / decode = %.1f)\n", decode,
                decode > 0 ? pipeline / decode : 0.0);
    std::printf("floor, copying the frame's bytes: %.3f ms per frame (pipeline / copy = %.0f)\n", copy,
                copy > 0 ? pipeline / copy : 0.0);
    std::printf("(checksum %zu)\n", bytesOut);
    return pipeline < 5.0 ? 0 : 1;
}
