/*
 * Checks the voice path in four layers: codec names and Speex encode/decode, the playback
 * pipeline's start cushion, low-latency concealment, sound switch and codec changes, the reverb
 * switch on capture, and the voice link over a real local socket. Each test builds its own
 * SyntheticAudioDevices and VoicePipeline, feeds bytes through Receive or simulated capture, and
 * reads the result back through the recording playback device or the link's peer socket. The
 * helpers make a test tone, measure its pitch from zero crossings, and add the link's length
 * prefix.
 */
#include "ReverbPreset.h"
#include "ReverbSwitch.h"
#include "SyntheticAudio.h"
#include "VoiceCodec.h"
#include "VoiceLink.h"
#include "VoicePipeline.h"

#include <QSignalSpy>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>

#include <QtEndian>

#include <cmath>

namespace {

// Fills `samples` 16-bit samples with a sine at amplitude 12000, well inside the qint16 range, so
// the result is `samples * 2` bytes of native-order PCM.
QByteArray Tone(double frequency, int sampleRate, int samples)
{
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < samples; ++i)
        out[i] = qint16(12000.0 * std::sin(2.0 * M_PI * frequency * i / sampleRate));
    return pcm;
}

// The tone's frequency as its zero crossings tell it.
double MeasuredFrequency(const QByteArray &pcm, int sampleRate)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = int(pcm.size() / 2);
    int crossings = 0;
    for (int i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    // Two sign changes make one cycle, so cycles per sample times the rate gives hertz; for
    // example 1600 samples of 440 Hz at 8000 Hz have about 176 crossings, and 176 / 2 * 8000 /
    // 1600 = 440.
    return crossings / 2.0 * sampleRate / n;
}

// Blob frames as the voice link writes them.
QByteArray Framed(const QByteArray &blob)
{
    QByteArray out(4, '\0');
    // The prefix is the blob's byte count as four little-endian bytes, so a 1000-byte blob goes
    // out as 1004 bytes.
    qToLittleEndian<quint32>(quint32(blob.size()), out.data());
    return out + blob;
}

} // namespace

class TestVoicePipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codecNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("quality");
        // Expected rate and quality for valid names come from this table alone; names with other
        // case, a missing number, a number beyond the table's range or trailing blanks must give
        // no format.
        QTest::newRow("Speex0") << "Speex0" << true << 8000 << 0;
        QTest::newRow("Speex15") << "Speex15" << true << 8000 << 5;
        QTest::newRow("Speex16") << "Speex16" << true << 16000 << 5;
        QTest::newRow("Speex32") << "Speex32" << true << 32000 << 10;
        QTest::newRow("beyond") << "Speex33" << false << 0 << 0;
        QTest::newRow("case") << "speex15" << false << 0 << 0;
        QTest::newRow("no number") << "Speex" << false << 0 << 0;
        QTest::newRow("trailing") << "Speex15 " << false << 0 << 0;
    }
    void codecNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        const auto format = VoiceCodecFormat::FromName(name);
        QCOMPARE(format.has_value(), valid);
        if (valid) {
            QFETCH(int, rate);
            QFETCH(int, quality);
            QCOMPARE(format->sampleRate, rate);
            QCOMPARE(format->quality, quality);
        }
    }

    // Each blob carries 40 ms, decodes on its own to all of its frames, and keeps the tone.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::newRow("narrowband") << "Speex15";
        QTest::newRow("wideband") << "Speex16";
        QTest::newRow("ultra-wideband") << "Speex29";
        QTest::newRow("narrowband best") << "Speex30";
    }
    void roundTrip()
    {
        QFETCH(QString, codec);
        const VoiceCodecFormat format = *VoiceCodecFormat::FromName(codec);
        VoiceEncoder encoder(format);
        // The blob length follows the rate: at 8000 Hz and 40 ms, 8000 * 40 / 1000 = 320 samples,
        // which is 640 bytes of PCM.
        QCOMPARE(encoder.SamplesPerBlob(), format.sampleRate * kVoiceBlobMs / 1000);
        const int blobs = 10;
        const QByteArray pcm = Tone(440.0, format.sampleRate, encoder.SamplesPerBlob() * blobs);
        VoiceDecoder decoder(format);
        QByteArray decoded;
        QList<qsizetype> sizes;
        for (int b = 0; b < blobs; ++b) {
            const QByteArray blob =
                encoder.Encode(reinterpret_cast<const qint16 *>(pcm.constData()) + b * encoder.SamplesPerBlob());
            sizes.append(blob.size());
            const QByteArray out = decoder.Decode(blob);
            // Each blob must decode by itself to exactly one blob's worth of PCM, with nothing
            // held back for the next call.
            QCOMPARE(out.size(), qsizetype(encoder.SamplesPerBlob()) * 2);
            decoded.append(out);
        }
        // Constant bit rate: every blob the same size.
        QCOMPARE(std::count(sizes.begin(), sizes.end(), sizes.first()), qsizetype(blobs));
        // Skip the codec's start-up and look at the tone.
        const QByteArray settled = decoded.mid(decoded.size() / 2);
        // A 40 Hz tolerance allows for codec distortion; the measured value is printed when the
        // check fails.
        QVERIFY2(std::abs(MeasuredFrequency(settled, format.sampleRate) - 440.0) < 40.0,
                 qPrintable(QString::number(MeasuredFrequency(settled, format.sampleRate))));
    }

    void damagedBlobsDecodeWithoutHarm()
    {
        VoiceDecoder decoder(*VoiceCodecFormat::FromName(QStringLiteral("Speex15")));
        // An empty blob must give empty PCM instead of failing.
        QVERIFY(decoder.Decode(QByteArray()).isEmpty());
        // Garbage decodes to at most the bounded number of frames, never beyond.
        const QByteArray out = decoder.Decode(QByteArray(5000, char(0xFF)));
        // The bound is 64 frames of 160 samples at 2 bytes a sample, 20480 bytes.
        QVERIFY(out.size() <= 64 * 160 * 2);
        // The result is not checked; this call only has to return.
        decoder.Decode(QByteArray(3, char(0x01)));
    }

    // Playback starts when 2048 bytes have arrived, however they were cut into blobs.
    void startCushion_data()
    {
        QTest::addColumn<QList<int>>("blobSizes");
        QTest::newRow("one blob") << QList<int>{2047};
        QTest::newRow("small blobs") << QList<int>{1000, 1000, 47};
        // This row is 2047 blobs of one byte each, to show that the cushion counts bytes and not
        // blobs.
        QTest::newRow("many tiny") << QList<int>(2047, 1);
    }
    void startCushion()
    {
        QFETCH(QList<int>, blobSizes);
        SyntheticAudioDevices devices(false);
        VoicePipeline pipeline(devices);
        for (int size : blobSizes)
            pipeline.Receive(QByteArray(size, 'x'));
        QVERIFY(!pipeline.Playing());
        // No codec is loaded and the bytes are plain 'x', so the store holds the raw received
        // bytes.
        QCOMPARE(pipeline.Store().Bytes(), qsizetype(2047));
        // An empty blob adds nothing and must not push the store over the cushion.
        pipeline.Receive(QByteArray());
        QVERIFY(!pipeline.Playing());
        // The 2048th byte is the one that starts playback.
        pipeline.Receive(QByteArray(1, 'x'));
        QVERIFY(pipeline.Playing());
    }

    // Each request takes all that arrived; what exceeds the request waits for the next;
    // an empty store ends playback until the next cushion.
    void feedingPlayback()
    {
        const VoiceCodecFormat format = *VoiceCodecFormat::FromName(QStringLiteral("Speex15"));
        VoiceEncoder encoder(format);
        SyntheticAudioDevices devices(false);
        VoicePipeline pipeline(devices);
        QVERIFY(pipeline.LoadCodec(QStringLiteral("Speex15")));
        const QByteArray pcm = Tone(440.0, 8000, encoder.SamplesPerBlob());
        const QByteArray blob = encoder.Encode(reinterpret_cast<const qint16 *>(pcm.constData()));
        int blobs = 0;
        while (!pipeline.Playing()) {
            pipeline.Receive(blob);
            ++blobs;
        }
        // The blob count is 2048 divided by the blob size, rounded up; with a 100-byte blob that
        // would be 21 blobs, 2100 bytes.
        QCOMPARE(blobs, int((2048 + blob.size() - 1) / blob.size()));
        RecordingPlayback *speaker = devices.LastPlayback();
        QVERIFY(speaker);
        const qint64 decodedBytes = qint64(blobs) * encoder.SamplesPerBlob() * 2;
        // Asking for 1000 bytes drains the whole store into decoded PCM; whatever is left beyond
        // the 1000 waits in the playback buffer.
        QCOMPARE(speaker->Pull(1000).size(), qsizetype(1000));
        QCOMPARE(pipeline.Store().Bytes(), qsizetype(0));
        // The second pull gets the decoded remainder, which is all blobs' PCM minus the 1000 bytes
        // already taken.
        QCOMPARE(speaker->Pull(decodedBytes).size(), qsizetype(decodedBytes - 1000));
        QVERIFY(speaker->Running());
        // The device keeps running, but with nothing left it returns empty and the pipeline stops
        // playing.
        QVERIFY(speaker->Pull(1000).isEmpty());
        QVERIFY(!pipeline.Playing());
        // Less than a cushion does not restart it.
        pipeline.Receive(blob);
        QVERIFY(!pipeline.Playing());
    }

    // Low latency: the first blob starts playback, it plays the tone sent, and 40 ms that
    // did not arrive are concealed instead of ending playback.
    void lowLatencyPlaysAtOnceAndConceals()
    {
        const VoiceCodecFormat format = *VoiceCodecFormat::FromName(QStringLiteral("Speex15"));
        VoiceEncoder encoder(format);
        SyntheticAudioDevices devices(false);
        VoicePipeline pipeline(devices);
        QVERIFY(pipeline.LoadCodec(QStringLiteral("Speex15")));
        // The third option turns on the low-latency mode these checks expect; the first two are
        // left off.
        pipeline.SetOptions({false, false, true});
        const QByteArray pcm = Tone(440.0, 8000, encoder.SamplesPerBlob() * 20);
        const auto blob = [&](int n) {
            return encoder.Encode(reinterpret_cast<const qint16 *>(pcm.constData()) + n * encoder.SamplesPerBlob());
        };
        const qint64 blobPcm = qint64(encoder.SamplesPerBlob()) * 2;
        pipeline.Receive(blob(0));
        QVERIFY(pipeline.Playing());
        RecordingPlayback *speaker = devices.LastPlayback();
        // The first blob alone is enough for playback to start and deliver one blob's worth of
        // PCM.
        QCOMPARE(speaker->Pull(blobPcm).size(), qsizetype(blobPcm));
        for (int n = 1; n < 20; ++n) {
            pipeline.Receive(blob(n));
            QCOMPARE(speaker->Pull(blobPcm).size(), qsizetype(blobPcm));
        }
        const QByteArray played = speaker->Recorded();
        // Only the second half is measured so the codec's start-up does not skew the frequency.
        QVERIFY(std::abs(MeasuredFrequency(played.mid(played.size() / 2), 8000) - 440.0) < 40.0);
        // Nothing more arrives: playback goes on with concealment, fading out.
        const QByteArray concealed = speaker->Pull(blobPcm * 10);
        QCOMPARE(concealed.size(), qsizetype(blobPcm * 10));
        QVERIFY(pipeline.Playing());
        // Points at the last 160 samples of the concealed PCM; the size is halved to count samples
        // instead of bytes.
        const auto *tail = reinterpret_cast<const qint16 *>(concealed.constData()) + concealed.size() / 2 - 160;
        // Fading means the tail stays below 2000, far under the tone's 12000 amplitude.
        QVERIFY(std::all_of(tail, tail + 160, [](qint16 s) { return std::abs(s) < 2000; }));
    }

    void soundOffKeepsNothing()
    {
        SyntheticAudioDevices devices(false);
        VoicePipeline pipeline(devices);
        // 3000 bytes are over the 2048-byte cushion, so playback starts at once.
        pipeline.Receive(QByteArray(3000, 'x'));
        QVERIFY(pipeline.Playing());
        pipeline.SetSoundOn(false);
        QVERIFY(!pipeline.Playing());
        pipeline.Receive(QByteArray(3000, 'x'));
        QVERIFY(!pipeline.Playing());
        // With sound off, received bytes are dropped, not stored for later.
        QCOMPARE(pipeline.Store().Bytes(), qsizetype(0));
        pipeline.SetSoundOn(true);
        pipeline.Receive(QByteArray(3000, 'x'));
        QVERIFY(pipeline.Playing());
    }

    void codecChangeStopsDevicesAndUnknownKeepsFormat()
    {
        SyntheticAudioDevices devices(false);
        VoicePipeline pipeline(devices);
        QVERIFY(pipeline.LoadCodec(QStringLiteral("Speex16")));
        QVERIFY(pipeline.StartCapture());
        pipeline.Receive(QByteArray(3000, 'x'));
        QVERIFY(pipeline.Capturing());
        QVERIFY(pipeline.Playing());
        // An unknown codec name is refused, yet capture and playback still stop, and the format
        // stays at the 16000 Hz set by Speex16.
        QVERIFY(!pipeline.LoadCodec(QStringLiteral("Opus")));
        QVERIFY(!pipeline.Capturing());
        QVERIFY(!pipeline.Playing());
        QCOMPARE(pipeline.Format().sampleRate, 16000);
    }

    // The echo switch's reverb shapes what is sent while it is on, and only then.
    void echoSwitchShapesCapture()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(QDir(folder).mkpath(QStringLiteral("Data")));
        // The reverb settings are written into a temporary folder so the presets can be read from
        // it.
        QVERIFY(EnsureReverbIni(folder));
        const QList<ReverbPreset> presets = ReadReverbPresets(folder);
        QVERIFY(!presets.isEmpty());

        // The same tone, captured three times: echo off, on, off again.
        const auto capture = [](ReverbSwitch *reverb) {
            // Each capture run gets fresh devices and a fresh pipeline, so the only thing that
            // differs between runs is the reverb switch.
            SyntheticAudioDevices devices(false);
            VoicePipeline pipeline(devices);
            pipeline.SetReverb(reverb);
            QList<QByteArray> sent;
            pipeline.SendBlob = [&](const QByteArray &blob) { sent << blob; };
            pipeline.StartCapture();
            // 400 ms of captured tone, in 40 ms blobs, gives the 10 blobs checked below.
            devices.LastCapture()->Produce(400);
            return sent;
        };
        ReverbSwitch reverb;
        const QList<QByteArray> plain = capture(&reverb);
        QCOMPARE(plain.size(), 10);
        reverb.Toggle(folder, presets.first().name);
        QVERIFY(reverb.Enabled());
        const QList<QByteArray> echoed = capture(&reverb);
        QCOMPARE(echoed.size(), 10);
        QVERIFY(echoed != plain);
        reverb.Toggle(folder, presets.first().name);
        // Switching the echo off again must give the same bytes as the first run; the encoding is
        // repeatable for equal input.
        QCOMPARE(capture(&reverb), plain);
    }

    // Over a real socket, the cushion counts the blobs' bytes, not their length prefixes.
    void cushionOverTheLink()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        SyntheticAudioDevices devices(false);
        VoiceLink link(&devices, AudioChoice{});
        // The callback supplies the link's first blob, which is sent before any voice.
        link.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), [] { return QByteArray("\x9ASetRoom\x9CR\x9C"); });
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_VERIFY(link.Active());
        // The payloads add up to 1000 + 1047 = 2047 bytes; with their prefixes it is 2055 bytes,
        // which would already pass 2048 if prefixes were counted.
        peer->write(Framed(QByteArray(1000, 'a')) + Framed(QByteArray(1047, 'b')));
        QTRY_COMPARE(link.Pipeline().Store().Bytes(), qsizetype(2047));
        QVERIFY(!link.Pipeline().Playing());
        // One more payload byte brings the count to 2048 and starts playback.
        peer->write(Framed(QByteArray(1, 'c')));
        QTRY_VERIFY(link.Pipeline().Playing());
    }

    // Over a real socket: the first blob names the room before any voice, each 40 ms of
    // captured tone leaves as one blob, nothing leaves once capture stops, and what the
    // peer sends is played.
    void linkCarriesFirstBlobAndVoice()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        SyntheticAudioDevices devices(false);
        VoiceLink link(&devices, AudioChoice{});
        QSignalSpy changes(&link, &VoiceLink::LinkChanged);
        QVERIFY(link.Pipeline().LoadCodec(QStringLiteral("Speex15")));
        link.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), [] { return QByteArray("\x9ASetRoom\x9CLobby\x9C"); });
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_VERIFY(link.Active());
        // Going active raises LinkChanged exactly once.
        QCOMPARE(changes.count(), 1);

        QVERIFY(link.Pipeline().StartCapture());
        // At 40 ms a blob, 100 ms of capture makes two blobs; the remaining 20 ms are not sent.
        devices.LastCapture()->Produce(100); // two whole blobs and 20 ms left over
        const QByteArray first = Framed(QByteArray("\x9ASetRoom\x9CLobby\x9C"));
        // Waits until at least 8 bytes beyond the first frame have come in before reading
        // everything at once.
        QTRY_VERIFY(peer->bytesAvailable() >= first.size() + 8);
        QByteArray got = peer->readAll();
        QVERIFY(got.startsWith(first));
        got.remove(0, first.size());
        int voiceBlobs = 0;
        while (got.size() >= 4) {
            const quint32 size = qFromLittleEndian<quint32>(got.constData());
            // Each prefix must name a non-empty blob that fits in what was read, so the loop
            // cannot read past the buffer.
            QVERIFY(size > 0 && got.size() >= 4 + qsizetype(size));
            got.remove(0, 4 + size);
            ++voiceBlobs;
        }
        QCOMPARE(voiceBlobs, 2);
        link.Pipeline().StopCapture();
        QVERIFY(!link.Pipeline().Capturing());

        // What the peer sends is decoded and played once the cushion is there.
        VoiceEncoder encoder(*VoiceCodecFormat::FromName(QStringLiteral("Speex15")));
        const QByteArray pcm = Tone(700.0, 8000, encoder.SamplesPerBlob());
        const QByteArray blob = encoder.Encode(reinterpret_cast<const qint16 *>(pcm.constData()));
        // One blob more than 2048 divided by the blob size makes sure the total passes the
        // 2048-byte cushion.
        for (int i = 0; i < 2048 / blob.size() + 1; ++i)
            peer->write(Framed(blob));
        QTRY_VERIFY(link.Pipeline().Playing());
        // A large pull takes all the decoded PCM at once; the check only needs some of it.
        QVERIFY(devices.LastPlayback()->Pull(1 << 20).size() > 0);

        // The peer going away stops both devices.
        peer->close();
        QTRY_VERIFY(!link.Active());
        // Losing the peer raises LinkChanged a second time and stops playback.
        QCOMPARE(changes.count(), 2);
        QVERIFY(!link.Pipeline().Playing());
    }
};

// The tests need an event loop for the sockets and signals but no widgets, so a GUI-less
// application is used.
QTEST_GUILESS_MAIN(TestVoicePipeline)
#include "tst_voicepipeline.moc"
