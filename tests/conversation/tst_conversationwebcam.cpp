/*
 * Checks the conversation window's webcam between two members logged in through a started server,
 * with the camera chosen by the PARLOMEX_CAMERA environment variable. Each test logs in a Member
 * pair, opens their windows toward each other and drives the Show and Publish buttons. Results are
 * read from the buttons' captions, the status bar text the peer's window shows, and the frames
 * arriving on bob's media link, caught by a QSignalSpy and split into sender and JPEG by
 * VideoFrames::SplitFrameBlob. In both size tests the picture sent is half the camera's width and
 * height: 320 x 240 gives 160 x 120, and 640 x 480 gives 320 x 240.
 */
#include "ConversationWindows.h"
#include "GraphConfig.h"
#include "JpegCodec.h"
#include "MainFormClient.h"
#include "MediaLink.h"
#include "ProgramFolder.h"
#include "ServerProcess.h"
#include "TDM.h"
#include "TMsgForm.h"
#include "TVideoCapture.h"
#include "TestClient.h"
#include "TranscriptView.h"
#include "VideoFrames.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The whole client logged in as one member, with its conversation windows.
struct Member
{
    Client client;
    std::unique_ptr<ConversationWindows> windows;

    explicit Member(quint16 port) : client(port) {}

    // The password "secret-" + name matches the accounts made in initTestCase; false on a link or
    // login timeout. Windows need the logged-in client, so they are built only here.
    bool LogIn(const QString &name)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, QStringLiteral("secret-") + name);
        if (!client.WaitLoggedIn())
            return false;
        windows = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                        *client.window, [](const QString &) { return false; });
        return true;
    }
    TMsgForm *Open(const QString &peer) { return windows->OpenConversationWith(peer, 0, true); }
};

// A null pixmap means the camera box has shown no picture yet or has been cleared.
bool ShowsPicture(const TMsgForm *window)
{
    return !window->Cam1Image->pixmap().isNull();
}

} // namespace

// The conversation window's webcam through parlomexd, with the synthetic camera: each
// side's frames reach the other's camera box on the one video link.
class TestConversationWebcam : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    quint16 Port() const { return m_server->TextPort(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set once, before any client exists, so every window in the process opens the synthetic
        // camera.
        qputenv("PARLOMEX_CAMERA", "synthetic");
        m_server = std::make_unique<ServerProcess>();
        for (const char *name : {"alice", "bob"})
            QVERIFY(m_server->AddAccount(QString::fromLatin1(name), QStringLiteral("secret-") + QString::fromLatin1(name)));
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // bob shows; alice publishes her 320 x 240 camera (no Data/cam.cfg yet: the first
    // camera) and bob's box gets her 160 x 120 pictures; then bob publishes and alice
    // sees him too. Stopping brings the view back to "Show", the link down and the
    // photo's place back.
    void bothSeeEachOther()
    {
        Member alice(Port()), bob(Port());
        QVERIFY(alice.LogIn("alice"));
        QVERIFY(bob.LogIn("bob"));
        TMsgForm *aliceWindow = alice.Open("bob");
        TMsgForm *bobWindow = bob.Open("alice");
        QVERIFY(aliceWindow && bobWindow);
        QVERIFY(aliceWindow->buShowButton->isEnabled() && aliceWindow->PublishButton->isEnabled());

        // bob shows first, so his side of the link is active before alice sends anything.
        QTest::mouseClick(bobWindow->buShowButton, Qt::LeftButton);
        QCOMPARE(bobWindow->buShowButton->text(), QString("Stop"));
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->Video()->Active(); }));
        // Made once the link is active, the spy counts only frames from here on.
        QSignalSpy bobFrames(bobWindow->Video(), &MediaLink::BlobArrived);

        QTest::mouseClick(aliceWindow->PublishButton, Qt::LeftButton);
        QCOMPARE(aliceWindow->PublishButton->text(), QString("Stop Publish"));
        QCOMPARE(aliceWindow->buShowButton->text(), QString("Stop"));
        QVERIFY(!aliceWindow->VCapture->isHidden());
        QVERIFY(aliceWindow->imProfileImage->isHidden());
        QVERIFY(aliceWindow->CapTimer->isActive());
        QCOMPARE(aliceWindow->CapTimer->interval(), 33);
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->StatusBar->text() == u"aliceWebcam ON"; }));
        // Two frames, not one, so the checked frame is a steady one; the generous timeout allows
        // for capture start-up.
        QVERIFY(QTest::qWaitFor([&] { return ShowsPicture(bobWindow) && bobFrames.size() >= 2; }, 15000));
        JpegCodec codec;
        const VideoFrames::ReceivedFrame frame = VideoFrames::SplitFrameBlob(bobFrames.last().at(0).toByteArray());
        QCOMPARE(frame.Sender, QString("alice"));
        QCOMPARE(codec.Decode(frame.Jpeg).size(), QSize(160, 120));
        // bob is not publishing yet, so alice's box stays empty.
        QVERIFY(!ShowsPicture(aliceWindow));

        QTest::mouseClick(bobWindow->PublishButton, Qt::LeftButton);
        QCOMPARE(bobWindow->PublishButton->text(), QString("Stop Publish"));
        QVERIFY(QTest::qWaitFor([&] { return ShowsPicture(aliceWindow); }, 15000));

        // Stopping the publish also closes alice's view and hides the capture box.
        QTest::mouseClick(aliceWindow->PublishButton, Qt::LeftButton);
        QCOMPARE(aliceWindow->PublishButton->text(), QString("Start Publish"));
        QCOMPARE(aliceWindow->buShowButton->text(), QString("Show"));
        QVERIFY(!aliceWindow->CapTimer->isActive());
        QVERIFY(!aliceWindow->VCapture->Previewing());
        QVERIFY(aliceWindow->VCapture->isHidden());
        QVERIFY(!aliceWindow->imProfileImage->isHidden());
        QVERIFY(QTest::qWaitFor([&] { return !aliceWindow->Video()->Active(); }));
        QVERIFY(!ShowsPicture(aliceWindow));
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->StatusBar->text() == u"aliceWebcam OFF"; }));
    }

    // A camera set up in Data/cam.cfg is the one used, at its size.
    void camConfigChoosesTheSize()
    {
        Member alice(Port()), bob(Port());
        QVERIFY(alice.LogIn("alice"));
        QVERIFY(bob.LogIn("bob"));
        // Written into alice's program folder before her window opens, so the window finds this
        // camera and size.
        TGraphConfig config;
        config.WantPreview = config.WantCapture = config.WantBitmaps = true;
        config.VCapSource = QStringLiteral("Parlomex Test Pattern");
        config.VCapModeWidth = 640;
        config.VCapModeHeight = 480;
        QVERIFY(SaveGraphConfigFile(alice.client.dm->ProgramFolder() + LocalFile::CamConfig, config));
        TMsgForm *aliceWindow = alice.Open("bob");
        TMsgForm *bobWindow = bob.Open("alice");
        QTest::mouseClick(bobWindow->buShowButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->Video()->Active(); }));
        QSignalSpy bobFrames(bobWindow->Video(), &MediaLink::BlobArrived);
        QTest::mouseClick(aliceWindow->PublishButton, Qt::LeftButton);
        QCOMPARE(aliceWindow->VCapture->FrameSize(), QSize(640, 480));
        // One frame is enough to read its size.
        QVERIFY(bobFrames.wait(15000));
        JpegCodec codec;
        QCOMPARE(codec.Decode(VideoFrames::SplitFrameBlob(bobFrames.last().at(0).toByteArray()).Jpeg).size(),
                 QSize(320, 240));
    }

    // Barred video (the site's video or all-media switch): publishing only opens the view.
    void barredVideoPublishesNothing_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::newRow("video") << "0100";
        QTest::newRow("all media") << "0001";
    }

    void barredVideoPublishesNothing()
    {
        QFETCH(QString, flags);
        Member alice(Port()), bob(Port());
        QVERIFY(alice.LogIn("alice"));
        QVERIFY(bob.LogIn("bob"));
        // The restrictions are set on alice's side as though the server had sent them; each row
        // turns on the switch its name gives.
        ApplyServerFlags(flags, alice.client.dm->Restrictions);
        TMsgForm *aliceWindow = alice.Open("bob");
        TMsgForm *bobWindow = bob.Open("alice");
        QTest::mouseClick(aliceWindow->PublishButton, Qt::LeftButton);
        QCOMPARE(aliceWindow->PublishButton->text(), QString("Start Publish"));
        QCOMPARE(aliceWindow->buShowButton->text(), QString("Stop"));
        QVERIFY(!aliceWindow->CapTimer->isActive());
        QVERIFY(!aliceWindow->VCapture->Previewing());
        QVERIFY(aliceWindow->VCapture->isHidden());
        // The view still opens, so the link becomes active although nothing is published.
        QVERIFY(QTest::qWaitFor([&] { return aliceWindow->Video()->Active(); }));
        // Nothing announced: a message sent after it is the first thing bob reads.
        alice.client.dm->SendRequest(u"PrivMsg", {"bob", "alice", "after", aliceWindow->Token()});
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->ChMemo->PlainText().contains("after"); }));
        QVERIFY(!bobWindow->StatusBar->text().contains("Webcam"));
    }

    // Closing the window while publishing tells the peer the webcam is off.
    void closingEndsPublishing()
    {
        Member alice(Port()), bob(Port());
        QVERIFY(alice.LogIn("alice"));
        QVERIFY(bob.LogIn("bob"));
        TMsgForm *aliceWindow = alice.Open("bob");
        TMsgForm *bobWindow = bob.Open("alice");
        QTest::mouseClick(aliceWindow->PublishButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->StatusBar->text() == u"aliceWebcam ON"; }));
        // No Stop click here: the close alone must send the peer the "OFF" notice.
        aliceWindow->close();
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->StatusBar->text() == u"aliceWebcam OFF"; }));
    }
};

QTEST_MAIN(TestConversationWebcam)
#include "tst_conversationwebcam.moc"
