/*
 * Checks the reverb effect on interleaved 16-bit buffers at fixed sample rates. Each case builds a
 * preset from Plain and passes it to Configure before calling Process. It then feeds the effect a
 * single pulse or a steady full-scale level and compares the output sample by sample. Delays are
 * given in milliseconds and gains in percent, so at Rate a 10 ms delay lands 80 frames after the
 * pulse. Overflowed is read after processing, and reading it clears it.
 */
#include "Reverb.h"

#include <QTest>

#include <vector>

// The effect on buffers: an impulse shows every reflection at its delay and gain.
class ReverbTest : public QObject
{
    Q_OBJECT

private:
    static constexpr int Rate = 8000; // 8 frames per millisecond
    // Percentage gains of this value give whole samples: 50% of it is 5000 and 30% is 3000.
    static constexpr qint16 Pulse = 10000;

    // Input and output gain are at 100%, so expected samples come from the reflections alone. The
    // cases also rely on the other defaults adding no repeats, pan or filtering: "one reflection"
    // allows only two non-silent frames in 1200.
    static ReverbPreset Plain()
    {
        ReverbPreset preset;
        preset.inputGain = 100;
        preset.outputGain = 100;
        return preset;
    }

    // Runs `frames` frames holding one pulse at frame 0 on every channel through the
    // effect in uneven pieces, so that the delay lines must carry across calls.
    static std::vector<qint16> PulseThrough(Reverb &reverb, int frames, int channels, int rate = Rate)
    {
        std::vector<qint16> sound(size_t(frames * channels), 0);
        for (int c = 0; c < channels; ++c)
            sound[size_t(c)] = Pulse;
        int done = 0;
        // Piece sizes run 1, 4, 13, 40, 121, 364, then the remainder. For 1200 frames the last
        // piece is 1200 - 543 = 657, so most reflections land in a later call than their pulse.
        int piece = 1;
        while (done < frames) {
            const int n = std::min(piece, frames - done);
            reverb.Process(sound.data() + size_t(done * channels), n, channels, rate);
            done += n;
            piece = piece * 3 + 1;
        }
        return sound;
    }

private Q_SLOTS:
    void impulseResponse_data()
    {
        QTest::addColumn<ReverbPreset>("preset");
        QTest::addColumn<int>("channels");
        // frame -> expected sample of channel 0 (and of channel 1 when stereo); every
        // other frame must stay silent.
        QTest::addColumn<QList<QPair<int, QPair<int, int>>>>("expected");

        using E = QList<QPair<int, QPair<int, int>>>;
        {
            ReverbPreset p = Plain();
            p.reflections[0] = {10, 50};
            // 10 ms at 8 frames per ms is frame 80, and 50% of 10000 is 5000.
            QTest::newRow("one reflection") << p << 1 << E{{0, {10000, 0}}, {80, {5000, 0}}};
        }
        {
            ReverbPreset p = Plain();
            p.reflections[0] = {10, 50};
            p.reflections[1] = {0, 0}; // silent: no tap at all
            // 25 ms is frame 200, and -30% of the pulse gives -3000, so a negative gain flips the
            // sign.
            p.reflections[2] = {25, -30};
            QTest::newRow("negative gain, silent slot between")
                << p << 1 << E{{0, {10000, 0}}, {80, {5000, 0}}, {200, {-3000, 0}}};
        }
        {
            ReverbPreset p = Plain();
            p.reflections[0] = {0, 60};
            // A zero delay lands on the pulse itself: 10000 + 60% of 10000 = 16000.
            QTest::newRow("no delay adds to the dry sound") << p << 1 << E{{0, {16000, 0}}};
        }
        {
            ReverbPreset p = Plain();
            p.inputGain = 80;
            p.outputGain = 50;
            p.reflections[0] = {5, 100};
            // Both gains scale the dry sound as well as the reflection: 10000 * 80% * 50% = 4000
            // at frame 0, and 10000 * 80% * 100% * 50% = 4000 at frame 40 (5 ms).
            QTest::newRow("input and output gains") << p << 1 << E{{0, {4000, 0}}, {40, {4000, 0}}};
        }
        {
            ReverbPreset p = Plain();
            // Each repeat comes 80 frames after the last at 40% of it, rounded: 8000, 3200, 1280,
            // 512, 205, and so on down to 1 at frame 880, then 0.
            p.feedback = 50;
            p.reflections[0] = {10, 80};
            // Each pass through the line is fed back: 80% of 50%*80% of the last.
            QTest::newRow("feedback repeats the reflection")
                << p << 1 << E{{0, {10000, 0}}, {80, {8000, 0}}, {160, {3200, 0}}, {240, {1280, 0}}, {320, {512, 0}},
                               {400, {205, 0}}, {480, {82, 0}}, {560, {33, 0}}, {640, {13, 0}}, {720, {5, 0}},
                               {800, {2, 0}}, {880, {1, 0}}};
        }
        {
            ReverbPreset p = Plain();
            p.inputPan = 100;
            p.reflections[0] = {10, 50};
            // Full right pan leaves channel 0 silent and gives channel 1 the whole pulse and its
            // reflection.
            QTest::newRow("stereo panned right") << p << 2 << E{{0, {0, 10000}}, {80, {0, 5000}}};
        }
        {
            ReverbPreset p = Plain();
            p.inputPan = -50;
            p.reflections[3] = {30, 20};
            // Pan -50 keeps the left at full level and halves the right. 30 ms is frame 240, where
            // 20% gives 2000 and 1000.
            QTest::newRow("stereo leaning left") << p << 2 << E{{0, {10000, 5000}}, {240, {2000, 1000}}};
        }
    }

    void impulseResponse()
    {
        QFETCH(ReverbPreset, preset);
        QFETCH(int, channels);
        using E = QList<QPair<int, QPair<int, int>>>;
        QFETCH(E, expected);

        Reverb reverb;
        reverb.Configure(preset);
        const int frames = 1200;
        const std::vector<qint16> sound = PulseThrough(reverb, frames, channels);
        // Frames absent from expected must be exactly 0, so a stray echo or a feedback tail that
        // is longer or shorter fails the case.
        for (int f = 0; f < frames; ++f) {
            int left = 0, right = 0;
            for (const auto &entry : expected) {
                if (entry.first == f) {
                    left = entry.second.first;
                    right = entry.second.second;
                }
            }
            QCOMPARE(int(sound[size_t(f * channels)]), left);
            if (channels == 2)
                QCOMPARE(int(sound[size_t(f * channels + 1)]), right);
        }
        QVERIFY(!reverb.Overflowed());
    }

    void filterDullsTheReflection()
    {
        ReverbPreset p = Plain();
        p.filter = true;
        p.reflections[0] = {10, 100};
        Reverb reverb;
        reverb.Configure(p);
        // At 44100 Hz, 10 ms is 441 frames, the first frame the reflection may touch.
        const std::vector<qint16> sound = PulseThrough(reverb, 1000, 1, 44100);
        // The dry pulse passes untouched; the reflection is spread over the frames after
        // its delay, lower at its start, with the same total.
        QCOMPARE(sound[0], Pulse);
        for (int f = 1; f < 441; ++f)
            QCOMPARE(sound[size_t(f)], qint16(0));
        QVERIFY(sound[441] > 0 && sound[441] < Pulse / 2);
        QVERIFY(sound[442] > 0 && sound[442] < sound[441]);
        long total = 0;
        for (int f = 1; f < 1000; ++f)
            total += sound[size_t(f)];
        // The filter may spread the 100% reflection but must keep the sum of its samples within 50
        // of the pulse.
        QVERIFY(qAbs(total - Pulse) < 50);
    }

    void fullScaleInput_data()
    {
        QTest::addColumn<ReverbPreset>("preset");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("clips");
        {
            ReverbPreset p = Plain();
            p.inputGain = 50;
            p.reflections[0] = {1, 40};
            p.reflections[1] = {2, 20};
            // With default feedback, a steady 32767 at 50% input gives about 32767 * 0.5 * (1 +
            // 0.4 + 0.2) ≈ 26214, below full scale.
            QTest::newRow("within range") << p << 32767 << false;
            QTest::newRow("within range, negative") << p << -32768 << false;
        }
        {
            ReverbPreset p = Plain();
            p.inputGain = 80;
            p.feedback = -10;
            // 80% input through the dry path plus a 150% tap at zero delay gives about twice full
            // scale from the first frame.
            p.reflections[0] = {0, 150};
            QTest::newRow("boost beyond full scale") << p << 32767 << true;
            QTest::newRow("boost beyond full scale, negative") << p << -32768 << true;
        }
        {
            ReverbPreset p = Plain();
            // Feedback of 99 through two 150% taps keeps raising the delayed signal until it
            // clips.
            p.feedback = 99;
            p.reflections[0] = {1, 150};
            p.reflections[1] = {2, 150};
            QTest::newRow("runaway feedback") << p << 32767 << true;
        }
    }

    // A steady full-scale input through reflections of one sign: what clips is
    // reported, and no sample wraps round to the other sign.
    void fullScaleInput()
    {
        QFETCH(ReverbPreset, preset);
        QFETCH(int, level);
        QFETCH(bool, clips);
        Reverb reverb;
        reverb.Configure(preset);
        const int frames = 4000;
        std::vector<qint16> sound(frames, qint16(level));
        reverb.Process(sound.data(), frames, 1, Rate);
        QCOMPARE(reverb.Overflowed(), clips);
        QVERIFY(!reverb.Overflowed()); // reading clears the flag

        bool sawFullScale = false;
        for (int f = 0; f < frames; ++f) {
            const qint16 s = sound[size_t(f)];
            // The frame number is printed on failure. A sample that wrapped instead of clipping
            // would show the other sign.
            QVERIFY2((s > 0) == (level > 0), qPrintable(QString::number(f)));
            sawFullScale = sawFullScale || s == 32767 || s == -32768;
        }
        QCOMPARE(sawFullScale, clips);
    }

    // A new preset and a sample rate change take effect at once, without echoes of the
    // sound before.
    void reconfigureForgetsOldSound()
    {
        ReverbPreset p = Plain();
        p.reflections[0] = {50, 50};
        Reverb reverb;
        reverb.Configure(p);
        std::vector<qint16> sound(200, 0);
        sound[0] = Pulse;
        // Only 200 frames pass, so this pulse's 400-frame (50 ms) reflection is still pending when
        // the preset changes.
        reverb.Process(sound.data(), 200, 1, Rate);

        p.reflections[0] = {10, 50};
        reverb.Configure(p);
        std::vector<qint16> silence(800, 0);
        reverb.Process(silence.data(), 800, 1, Rate);
        for (qint16 s : silence)
            QCOMPARE(s, qint16(0));

        const std::vector<qint16> at16k = [&] {
            std::vector<qint16> s(400, 0);
            s[0] = Pulse;
            // At 16000 Hz the 10 ms delay is 160 frames, not 80 as at Rate. Checking frame 80
            // shows the new rate is used.
            reverb.Process(s.data(), 400, 1, 16000);
            return s;
        }();
        QCOMPARE(at16k[160], qint16(5000));
        QCOMPARE(at16k[80], qint16(0));
    }
};

QTEST_APPLESS_MAIN(ReverbTest)
#include "tst_reverb.moc"
