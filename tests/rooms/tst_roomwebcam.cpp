#include "RoomWindowPeer.h"

#include "ConversationWindows.h"
#include "GraphConfig.h"
#include "JpegCodec.h"
#include "MainFormClient.h"
#include "MediaLink.h"
#include "ProgramFolder.h"
#include "RoomUserView.h"
#include "RoomWindows.h"
#include "ServerProcess.h"
#include "SyntheticCamera.h"
#include "TChatForm.h"
#include "TFGraphConfig.h"
#include "TOptForm.h"
#include "TVideoCapture.h"
#include "TfrmViewWebCam.h"
#include "VideoCamera.h"
#include "VideoFrames.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString Password = QStringLiteral("secret-pw");

// Answers the video configuration dialog as soon as it is shown, with OK or Cancel.
void AnswerVideoConfiguration(bool ok)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ok] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<TFGraphConfig *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            QTest::mouseClick(ok ? dialog->OKButton : dialog->CancelButton, Qt::LeftButton);
            poll->deleteLater();
            return;
        }
    });
    poll->start();
}

void Select(TChatForm *window, const QString &user)
{
    const QModelIndex index = window->Users().index(window->Users().RowOf(user), 0);
    window->ListMouseReleased(index, Qt::LeftButton, {});
}

// Starts the own camera with the video configuration dialog answered.
void StartMyCam(TChatForm *window, bool ok = false)
{
    AnswerVideoConfiguration(ok);
    QTest::mouseClick(window->buVedioPublish, Qt::LeftButton);
}

QString CamConfigText(TDM &dm)
{
    QFile file(dm.ProgramFolder() + LocalFile::CamConfig);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The whole client logged in as one member, its rooms and conversations.
struct Member
{
    Client client;
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;

    explicit Member(quint16 port) : client(port) {}

    bool LogIn(const QString &name)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, Password);
        if (!client.WaitLoggedIn())
            return false;
        conversations = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs,
                                                              client.shell, *client.window,
                                                              [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                              *client.window, *conversations, [](const QString &) { return false; });
        return true;
    }

    TChatForm *Join(const QString &room)
    {
        TDM &dm = *client.dm;
        dm.SendRequest(u"JoinCatRoom",
                       {dm.OwnName, QStringLiteral("1"), room, QString(), QStringLiteral("0"), QString()});
        TChatForm *window = nullptr;
        (void)QTest::qWaitFor([&] { return (window = rooms->WindowOfRoom(room)) != nullptr; }, 10000);
        if (window)
            (void)QTest::qWaitFor([&] { return window->Video() && window->Video()->Active(); }, 10000);
        return window;
    }
};

} // namespace

// The room window's webcam: against a loopback peer playing the server (the requests, the
// viewers, the routing of frames) and against the real parlomexd with the synthetic
// camera (publishing and watching end to end).
class TestRoomWebcam : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    quint16 Port() const { return m_server->TextPort(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("PARLOMEX_CAMERA", "synthetic");
        m_server = std::make_unique<ServerProcess>();
        QCOMPARE(m_server->Admin({"category", "add", "Test Rooms"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", "Test Rooms", "Cam Tests"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"room", "add", "Cam Room", "--subcategory", "Cam Tests"}).ExitCode, 0);
        for (const char *name : {"ann", "bob", "cat"})
            QVERIFY(m_server->AddAccount(QString::fromLatin1(name), Password));
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // "Start My Cam": the configuration dialog (Cancel applies the choice as OK does),
    // Data/cam.cfg written, VCapON, the preview running; "End Cam" stops it all.
    void startAndEndCam()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        QCOMPARE(window->buVedioPublish->text(), QString("Start My Cam"));
        p.Sent();
        StartMyCam(window, false);
        QCOMPARE(window->buVedioPublish->text(), QString("End Cam"));
        QVERIFY(window->State().Publishing);
        QVERIFY(window->VCapture->Previewing());
        QVERIFY(!window->VCapture->isHidden());
        QVERIFY(window->imCamera->isHidden());
        QVERIFY(window->CapTimer->isActive());
        QCOMPARE(window->CapTimer->interval(), 1000);
        QCOMPARE(p.Sent(), QStringList{"VCapON[ann|Lobby|General]"});
        TGraphConfig written;
        written.LoadFromText(CamConfigText(p.Dm()));
        QCOMPARE(written.VCapSource, VideoCameras::SyntheticName());
        QVERIFY(written.WantPreview && written.WantCapture && written.WantBitmaps);
        QVERIFY(!written.WantAudio && !written.WantAudioPreview);
        // The camera window exists, unseen, and lists the camera's format dialog.
        QVERIFY(window->CameraWindow());
        QVERIFY(window->CameraWindow()->isHidden());
        QCOMPARE(window->CameraWindow()->DialogBox->count(), 1);
        QCOMPARE(window->CameraWindow()->DialogBox->item(0)->text(), QString("Video Format"));

        QTest::mouseClick(window->buVedioPublish, Qt::LeftButton);
        QCOMPARE(window->buVedioPublish->text(), QString("Start My Cam"));
        QVERIFY(!window->State().Publishing);
        QVERIFY(!window->VCapture->Previewing());
        QVERIFY(!window->CapTimer->isActive());
        QVERIFY(window->VCapture->isHidden());
        QVERIFY(!window->imCamera->isHidden());
        QCOMPARE(p.Sent(), QStringList{"VCapOFF[ann|Lobby|General]"});
    }

    // The site's or the room's video or all-media bar: the button starts nothing.
    void restrictionsKeepTheCamOff_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("room");
        QTest::newRow("site video") << "0100" << "0000";
        QTest::newRow("site all media") << "0001" << "0000";
        QTest::newRow("room video") << "0000" << "0100";
        QTest::newRow("room all media") << "0000" << "0001";
    }

    void restrictionsKeepTheCamOff()
    {
        QFETCH(QString, site);
        QFETCH(QString, room);
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        ApplyServerFlags(site, p.Dm().Restrictions);
        TChatForm *window = p.Join("Lobby", "General", "0", room);
        QVERIFY(window);
        QVERIFY(window->pnlVideo->isHidden());
        p.Sent();
        window->VideoPublishClick();
        QVERIFY(!window->State().Publishing);
        QCOMPARE(window->buVedioPublish->text(), QString("Start My Cam"));
        QVERIFY(!window->VCapture->Previewing());
        QVERIFY(!QFile::exists(p.Dm().ProgramFolder() + LocalFile::CamConfig));
        QCOMPARE(p.Sent(), QStringList());
    }

    // The server taking the own webcam off (VCapOFF for the own name) stops the camera
    // without a VCapOFF of the window's own.
    void serverEndsOwnPublishing()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        p.Arrive("ann", "Lobby", "0");
        QVERIFY(p.Handled());
        StartMyCam(window, true);
        QVERIFY(window->State().Publishing);
        p.Sent();
        p.Send("VCapOFF", {"ann", "Lobby"});
        QVERIFY(p.Handled());
        QVERIFY(!window->State().Publishing);
        QVERIFY(!window->VCapture->Previewing());
        QCOMPARE(window->buVedioPublish->text(), QString("Start My Cam"));
        QCOMPARE(p.Sent(), QStringList());
    }

    // Viewers: one per member (letter case ignored, whole names), the lowest free
    // number, the rank's limit over all room windows, VCapFrom while open; closing
    // frees the number and the place.
    void viewers()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0", RankColor::Plus)); // three webcams
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        for (const char *user : {"bob", "bobby", "cat", "dan"})
            p.Arrive(user, "Lobby", "0");
        QVERIFY(p.Handled());
        p.Sent();

        const auto view = [&](const QString &user) {
            Select(window, user);
            window->ViewWebCamItem->trigger();
        };
        view("bobby");
        view("bob");
        QVERIFY(window->findChild<TfrmViewWebCam *>("WEBCAME_0"));
        TfrmViewWebCam *bobViewer = window->findChild<TfrmViewWebCam *>("WEBCAME_1");
        QVERIFY(bobViewer);
        QCOMPARE(bobViewer->windowTitle(), QString("bob"));
        QVERIFY(bobViewer->isVisible());
        QCOMPARE(bobViewer->size(), QSize(282, 226));
        QVERIFY(bobViewer->camFirstTimer->isActive());
        QCOMPARE(bobViewer->camFirstTimer->interval(), 20);
        bobViewer->camFirstTimerTimer();
        QVERIFY(p.Sent().contains("VCapFrom[ann|bob|3]"));

        // A second viewer for the same member does nothing, whatever the letter case.
        view("bob");
        window->Webcams();
        QCOMPARE(window->Webcams().RecordCount(), 2);
        QCOMPARE(window->findChildren<TfrmViewWebCam *>().size(), 2);

        // The third is the last the rank allows.
        view("cat");
        QVERIFY(window->findChild<TfrmViewWebCam *>("WEBCAME_2"));
        view("dan");
        QCOMPARE(window->Webcams().RecordCount(), 3);
        QVERIFY(!window->Viewer("dan"));

        // Closing bob's viewer frees number 1, which dan's then takes.
        bobViewer->close();
        QVERIFY(QTest::qWaitFor([&] { return !window->findChild<TfrmViewWebCam *>("WEBCAME_1"); }));
        QVERIFY(!window->Viewer("bob"));
        view("dan");
        TfrmViewWebCam *danViewer = window->Viewer("dan");
        QVERIFY(danViewer);
        QCOMPARE(danViewer->objectName(), QString("WEBCAME_1"));

        // Frames go to the viewer of their sender only; others are dropped.
        JpegCodec codec;
        const QImage picture = SyntheticCamera::Pattern({320, 240}, 5);
        window->DVClientRead(VideoFrames::MakeFrameBlob(codec, picture, "dan"));
        window->DVClientRead(VideoFrames::MakeFrameBlob(codec, picture, "eve"));
        window->DVClientRead(QByteArray("no picture here") + VideoFrames::NameTrailer("cat"));
        QVERIFY(danViewer->HasPicture());
        QCOMPARE(danViewer->CamImage->pixmap().size(), QSize(160, 120));
        QVERIFY(!window->Viewer("cat")->HasPicture());
        QVERIFY(!window->Viewer("bobby")->HasPicture());
    }

    // The rank's webcam limit counts the viewers of every room window (Plus: three).
    void limitCountsEveryRoomWindow()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0", RankColor::Plus));
        QPointer<TChatForm> lobby = p.Join("Lobby");
        QPointer<TChatForm> other = p.Join("Other");
        QVERIFY(lobby && other);
        for (const char *user : {"bob", "cat"})
            p.Arrive(user, "Lobby", "0");
        for (const char *user : {"dan", "eve", "fay"})
            p.Arrive(user, "Other", "0");
        QVERIFY(p.Handled());
        const auto view = [](TChatForm *window, const QString &user) {
            Select(window, user);
            window->ViewWebCamItem->trigger();
            return window->Viewer(user) != nullptr;
        };
        QVERIFY(view(lobby, "bob"));
        QVERIFY(view(lobby, "cat"));
        QVERIFY(view(other, "dan"));
        QVERIFY(!view(other, "eve"));
        lobby->Viewer("bob")->close();
        QVERIFY(QTest::qWaitFor([&] { return !lobby->Viewer("bob"); }));
        QVERIFY(view(other, "eve"));
        QVERIFY(!view(other, "fay"));
        // A room window closing takes its viewers, and their places, with it.
        lobby->close();
        QVERIFY(QTest::qWaitFor([&] { return lobby.isNull(); }));
        QVERIFY(view(other, "fay"));
    }

    // The camera window: the rate list from Data/vspeed.dat (any position it holds), a
    // choice written back and setting the capture timer, Close Camera ending the webcam.
    void cameraWindow_data()
    {
        QTest::addColumn<QString>("file"); // empty: no file
        QTest::addColumn<int>("shown");
        QTest::newRow("no file") << "" << 0;
        QTest::newRow("10") << "10" << 9;
        QTest::newRow("16, the last") << "16" << 15;
        QTest::newRow("17, beyond the list") << "17" << 0;
        QTest::newRow("not a number") << "x" << 0;
    }

    void cameraWindow()
    {
        QFETCH(QString, file);
        QFETCH(int, shown);
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        const QString rateFile = p.Dm().ProgramFolder() + LocalFile::CaptureRate;
        if (!file.isEmpty()) {
            QFile out(rateFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8() + "\r\n");
        }
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        const int n = file.toInt();
        QCOMPARE(window->CapTimer->interval(), n > 0 ? 200 * n : 1000);
        QTest::mouseClick(window->VOptBut, Qt::LeftButton);
        TOptForm *options = window->CameraWindow();
        QVERIFY(options && options->isVisible());
        QCOMPARE(options->windowTitle(), QString("Camera Configuration"));
        QCOMPARE(options->SBox->currentIndex(), shown);
        QCOMPARE(options->SBox->count(), 16);
        // No camera open yet: no device dialogs.
        QCOMPARE(options->DialogBox->count(), 0);

        StartMyCam(window);
        QVERIFY(window->CapTimer->isActive());
        options->SBox->setCurrentIndex(9);
        options->SBoxCloseUp(9);
        QCOMPARE(window->CapTimer->interval(), 2000);
        QVERIFY(window->CapTimer->isActive());
        QCOMPARE(ReadTextLines(rateFile).value_or(QStringList()), QStringList{"10"});

        p.Sent();
        QTest::mouseClick(options->CloseCameraButton, Qt::LeftButton);
        QVERIFY(!window->State().Publishing);
        QVERIFY(!window->VCapture->Previewing());
        QCOMPARE(p.Sent(), QStringList{"VCapOFF[ann|Lobby|General]"});
        QTest::mouseClick(options->CloseButton, Qt::LeftButton);
        QVERIFY(!options->isVisible());
    }

    // The video panel shows only where the site lets video through.
    void viewAndHide()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        QVERIFY(window->pnlVideoView->isHidden());
        QTest::mouseClick(window->VShowBut, Qt::LeftButton);
        QVERIFY(!window->pnlVideoView->isHidden());
        QCOMPARE(window->VShowBut->text(), QString("Hide"));
        QTest::mouseClick(window->VShowBut, Qt::LeftButton);
        QVERIFY(window->pnlVideoView->isHidden());
        QCOMPARE(window->VShowBut->text(), QString("View"));
        p.Dm().Restrictions.videoBarred = true;
        QTest::mouseClick(window->VShowBut, Qt::LeftButton);
        QVERIFY(window->pnlVideoView->isHidden());
        QCOMPARE(window->VShowBut->text(), QString("View"));
    }

    // End to end through parlomexd: ann publishes her synthetic 320 x 240 camera; bob
    // watches her and gets 160 x 120 pictures in his viewer; cat, in the room but not
    // watching, gets no frame; both see her webcam mark, and lose it when she ends.
    void roomFrameReachesOnlyWatchers()
    {
        Member ann(Port()), bob(Port()), cat(Port());
        QVERIFY(ann.LogIn("ann"));
        QVERIFY(bob.LogIn("bob"));
        QVERIFY(cat.LogIn("cat"));
        TChatForm *annRoom = ann.Join("Cam Room");
        TChatForm *bobRoom = bob.Join("Cam Room");
        TChatForm *catRoom = cat.Join("Cam Room");
        QVERIFY(annRoom && bobRoom && catRoom);
        QVERIFY(QTest::qWaitFor([&] { return bobRoom->UserPresent("ann") && catRoom->UserPresent("ann"); }));

        QSignalSpy catFrames(catRoom->Video(), &MediaLink::BlobArrived);
        QSignalSpy bobFrames(bobRoom->Video(), &MediaLink::BlobArrived);
        StartMyCam(annRoom, true);
        QVERIFY(annRoom->State().Publishing);
        annRoom->SetCaptureInterval(200);
        QVERIFY(QTest::qWaitFor([&] {
            return bobRoom->Users().Find("ann")->Webcam && catRoom->Users().Find("ann")->Webcam;
        }));

        Select(bobRoom, "ann");
        bobRoom->ViewWebCamItem->trigger();
        TfrmViewWebCam *viewer = bobRoom->Viewer("ann");
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitFor([&] { return viewer->HasPicture() && bobFrames.size() >= 2; }, 15000));
        JpegCodec codec;
        const VideoFrames::ReceivedFrame frame = VideoFrames::SplitFrameBlob(bobFrames.last().at(0).toByteArray());
        QCOMPARE(frame.Sender, QString("ann"));
        QCOMPARE(codec.Decode(frame.Jpeg).size(), QSize(160, 120));
        QCOMPARE(catFrames.size(), 0);

        // A second viewer for ann does nothing.
        bobRoom->ViewWebCamItem->trigger();
        QCOMPARE(bobRoom->findChildren<TfrmViewWebCam *>().size(), 1);

        QTest::mouseClick(annRoom->buVedioPublish, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] {
            return !bobRoom->Users().Find("ann")->Webcam && !catRoom->Users().Find("ann")->Webcam;
        }));
        QCOMPARE(catFrames.size(), 0);
    }

    // A member coming in later learns who publishes (GetVideoUsers when the link is up).
    void latecomerSeesThePublisher()
    {
        Member ann(Port()), bob(Port());
        QVERIFY(ann.LogIn("ann"));
        QVERIFY(bob.LogIn("bob"));
        TChatForm *annRoom = ann.Join("Cam Room");
        QVERIFY(annRoom);
        StartMyCam(annRoom, true);
        QVERIFY(annRoom->State().Publishing);
        TChatForm *bobRoom = bob.Join("Cam Room");
        QVERIFY(bobRoom);
        QVERIFY(QTest::qWaitFor([&] {
            const RoomUser *row = bobRoom->Users().Find("ann");
            return row && row->Webcam;
        }));
    }
};

QTEST_MAIN(TestRoomWebcam)
#include "tst_roomwebcam.moc"
