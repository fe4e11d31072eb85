#include "FrameGrabber.h"
#include "JpegCodec.h"
#include "MediaLink.h"
#include "SyntheticCamera.h"
#include "VideoCamera.h"
#include "VideoFrames.h"
#include "WireMessage.h"

#include "BlobClient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// How far two pictures of one size differ, as the mean absolute difference of their
// grey levels.
double Difference(const QImage &a, const QImage &b)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x)
            sum += std::abs(int(ga.constScanLine(y)[x]) - int(gb.constScanLine(y)[x]));
    return sum / (ga.width() * ga.height());
}

} // namespace

// Webcam frames: the coding of a grabbed picture into a blob, the name trailer, the
// synthetic camera and the grabber, and a frame's way over a media link.
class TestVideoFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trailer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("short name padded") << "ann" << QByteArray("ann             ") << "ann";
        QTest::newRow("sixteen characters") << "abcdefghijklmnop" << QByteArray("abcdefghijklmnop")
                                            << "abcdefghijklmnop";
        QTest::newRow("twenty characters whole, last sixteen read")
            << "abcdefghijklmnopqrst" << QByteArray("abcdefghijklmnopqrst") << "efghijklmnopqrst";
        QTest::newRow("inner blank kept") << "a b" << QByteArray("a b             ") << "a b";
    }

    void trailer()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, trailer);
        QFETCH(QString, readBack);
        QCOMPARE(VideoFrames::NameTrailer(name), trailer);
        const VideoFrames::ReceivedFrame frame = VideoFrames::SplitFrameBlob(QByteArray("JPEG") + trailer);
        QCOMPARE(frame.Sender, readBack);
        QCOMPARE(frame.Jpeg, QByteArray("JPEG").append(trailer.left(trailer.size() - 16)));
    }

    // A grabbed picture goes out at half its size, still showing what it showed; odd
    // sizes are halved as TurboJPEG scales (rounded up), not by a smaller factor.
    void pictureIsHalved_data()
    {
        QTest::addColumn<QSize>("grabbed");
        QTest::addColumn<QSize>("sent");
        QTest::newRow("320 x 240") << QSize(320, 240) << QSize(160, 120);
        QTest::newRow("640 x 480") << QSize(640, 480) << QSize(320, 240);
        QTest::newRow("odd 321 x 241") << QSize(321, 241) << QSize(161, 121);
    }

    void pictureIsHalved()
    {
        QFETCH(QSize, grabbed);
        QFETCH(QSize, sent);
        JpegCodec codec;
        const QImage picture = SyntheticCamera::Pattern(grabbed, 7);
        const QByteArray blob = VideoFrames::MakeFrameBlob(codec, picture, QStringLiteral("ann"));
        const VideoFrames::ReceivedFrame frame = VideoFrames::SplitFrameBlob(blob);
        QCOMPARE(frame.Sender, QStringLiteral("ann"));
        QVERIFY(frame.Jpeg.startsWith("\xFF\xD8"));
        const QImage received = codec.Decode(frame.Jpeg);
        QCOMPARE(received.size(), sent);
        // The same picture, within what quality 50 loses.
        QVERIFY2(Difference(received, picture.scaled(sent, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) < 12,
                 "the sent picture is not the grabbed one");
    }

    // Blobs that are no frame show nothing and break nothing.
    void badBlobs()
    {
        JpegCodec codec;
        QVERIFY(VideoFrames::SplitFrameBlob(QByteArray("short")).Jpeg.isEmpty());
        QVERIFY(codec.Decode(QByteArray("not a picture at all")).isNull());
        QByteArray cut = codec.Encode(SyntheticCamera::Pattern({320, 240}, 1), 50);
        QVERIFY(!codec.Decode(cut).isNull());
        cut.truncate(40);
        QVERIFY(codec.Decode(cut).isNull());
        QVERIFY(codec.Encode(QImage(), 50).isEmpty());
        QVERIFY(VideoFrames::MakeFrameBlob(codec, QImage(), QStringLiteral("ann")).isEmpty());
    }

    void numberedNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("distinct") << QStringList{"A", "B"} << QStringList{"A", "B"};
        QTest::newRow("same name thrice") << QStringList{"Cam", "Cam", "Cam"}
                                          << QStringList{"Cam", "Cam (2)", "Cam (3)"};
        QTest::newRow("blanks trimmed") << QStringList{" Cam ", "Cam"} << QStringList{"Cam", "Cam (2)"};
        QTest::newRow("a camera named like a number")
            << QStringList{"Cam (2)", "Cam", "Cam"} << QStringList{"Cam (2)", "Cam", "Cam (3)"};
    }

    void numberedNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, listed);
        QCOMPARE(VideoCameras::NumberedNames(names), listed);
    }

    // PARLOMEX_CAMERA=synthetic lists the synthetic camera alone, and only its name opens it.
    void syntheticCameraIsChosen()
    {
        qputenv("PARLOMEX_CAMERA", "synthetic");
        QCOMPARE(VideoCameras::ListVideoSources(), QStringList{VideoCameras::SyntheticName()});
        QVERIFY(VideoCameras::Open(VideoCameras::SyntheticName()));
        QVERIFY(!VideoCameras::Open(QStringLiteral("Some Other Camera")));
        QVERIFY(!VideoCameras::Open(QString()));
    }

    // One frame per arming, of the camera's size, and the pattern moves from frame to frame.
    void grabberTakesOneFramePerArming()
    {
        SyntheticCamera camera;
        FrameGrabber grabber;
        QSignalSpy grabbed(&grabber, &FrameGrabber::FrameGrabbed);
        QSignalSpy shown(&grabber, &FrameGrabber::FrameShown);
        QVERIFY(camera.Start(grabber.Sink(), QSize(320, 240)));
        grabber.Arm();
        QVERIFY(grabbed.wait(5000));
        const QImage first = grabbed.at(0).at(0).value<QImage>();
        QCOMPARE(first.size(), QSize(320, 240));
        // More frames pass; none is grabbed without a new arming.
        const qsizetype seen = shown.size();
        QVERIFY(QTest::qWaitFor([&] { return shown.size() >= seen + 3; }, 5000));
        QCOMPARE(grabbed.size(), 1);
        grabber.Arm();
        QVERIFY(grabbed.wait(5000));
        QCOMPARE(grabbed.size(), 2);
        QVERIFY2(Difference(first, grabbed.at(1).at(0).value<QImage>()) > 0.5, "the pattern stands still");

        camera.Stop();
        QVERIFY(!camera.Running());
        // A size the camera does not offer gives its own.
        QVERIFY(camera.Start(grabber.Sink(), QSize(333, 111)));
        QCOMPARE(camera.FrameSize(), QSize(320, 240));
        QVERIFY(camera.Start(grabber.Sink(), QSize(640, 480)));
        QCOMPARE(camera.FrameSize(), QSize(640, 480));
    }

    // A frame over a media link: the first blob names the conversation, the frame
    // follows whole; nothing goes out while the link is down.
    void frameOverAMediaLink()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        MediaLink link;
        QSignalSpy changed(&link, &MediaLink::LinkChanged);
        link.Send(QByteArray("dropped while down"));
        link.Connect(QStringLiteral("127.0.0.1"), server.serverPort(),
                     [] { return BuildWireMessage(u"PrivateVideo", {QStringLiteral("ann"), QStringLiteral("bob")}); });
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QVERIFY(QTest::qWaitFor([&] { return link.Active(); }, 5000));
        QCOMPARE(changed.size(), 1);

        JpegCodec codec;
        const QByteArray frame =
            VideoFrames::MakeFrameBlob(codec, SyntheticCamera::Pattern({320, 240}, 3), QStringLiteral("ann"));
        link.Send(frame);
        const QByteArray first = BuildWireMessage(u"PrivateVideo", {QStringLiteral("ann"), QStringLiteral("bob")});
        QByteArray received;
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += peer->readAll();
                return received.size() >= 8 + first.size() + frame.size();
            },
            5000));
        QCOMPARE(qFromLittleEndian<quint32>(received.constData()), quint32(first.size()));
        QCOMPARE(received.mid(4, first.size()), first);
        const QByteArray rest = received.mid(4 + first.size());
        QCOMPARE(qFromLittleEndian<quint32>(rest.constData()), quint32(frame.size()));
        QCOMPARE(rest.mid(4), frame);

        // Blobs coming the other way arrive whole.
        QSignalSpy arrived(&link, &MediaLink::BlobArrived);
        char length[4];
        qToLittleEndian<quint32>(quint32(frame.size()), length);
        peer->write(length, 4);
        peer->write(frame.left(100));
        peer->flush();
        QTest::qWait(0);
        peer->write(frame.mid(100));
        QVERIFY(arrived.wait(5000));
        QCOMPARE(arrived.at(0).at(0).toByteArray(), frame);
        QCOMPARE(codec.Decode(VideoFrames::SplitFrameBlob(frame).Jpeg).size(), QSize(160, 120));

        link.Disconnect();
        QCOMPARE(changed.size(), 2);
        QVERIFY(!changed.at(1).at(0).toBool());
    }
};

QTEST_MAIN(TestVideoFrames)
#include "tst_videoframes.moc"
