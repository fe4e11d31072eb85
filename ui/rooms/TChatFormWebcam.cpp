// The room window's webcam: the first room window's video link, publishing the own
// camera ("Start My Cam"), the video panel, the camera window and the viewers of other
// members' webcams.
#include "TChatForm.h"

#include "Dialogs.h"
#include "FileHelpers.h"
#include "JpegCodec.h"
#include "MediaLink.h"
#include "ProgramFolder.h"
#include "TComClient.h"
#include "TDM.h"
#include "TFGraphConfig.h"
#include "TOptForm.h"
#include "TResForm.h"
#include "TVideoCapture.h"
#include "TextHelpers.h"
#include "TfrmViewWebCam.h"
#include "UserRights.h"
#include "VideoFrames.h"
#include "WireMessage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// The video link opens with the first room window's first showing, or again from "Start
// My Cam" when it is down.
const QString kStartMyCam = QStringLiteral("Start My Cam");
// VShowBut's caption doubles as its state: VShowButClick compares it with kView.
const QString kEndCam = QStringLiteral("End Cam");
const QString kView = QStringLiteral("View");
const QString kHide = QStringLiteral("Hide");

// One frame a second, unless Data/vspeed.dat holds a positive n: one every 200 x n ms.
int CaptureIntervalOf(const QString &programFolder)
{
    // Takes the first line, trimmed; a missing file gives an empty line. A value of "3" gives 600
    // ms, while zero or anything not positive gives 1000.
    const int n = DigitsToInt(ReadTextLines(programFolder + LocalFile::CaptureRate).value_or(QStringList()).value(0).trimmed());
    return n > 0 ? 200 * n : 1000;
}

// The object name lets findChild and style sheets pick the button out by name.
QPushButton *MakeVideoButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

QWidget *TChatForm::BuildVideoPanel(QWidget *parent)
{
    // One row per open viewer: the member's name and the viewer's number, which also names the
    // viewer widget.
    m_webcame = LocalTable({LocalField::Text(QStringLiteral("Name"), 200), LocalField::Text(QStringLiteral("ids"), 3)});
    // The same codec encodes the own frames and decodes received ones.
    m_jpeg = std::make_unique<JpegCodec>();

    pnlVideo = new QWidget(parent);
    pnlVideo->setObjectName(QStringLiteral("pnlVideo"));
    auto *column = new QVBoxLayout(pnlVideo);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    // Shows the link state: CamON or CamOFF, set again by VideoLinkChanged.
    VideoStat = new QLabel(pnlVideo);
    VideoStat->setObjectName(QStringLiteral("VideoStat"));
    VideoStat->setPixmap(m_res.Pixmap(TResForm::Picture::CamOFF, 24));
    row->addWidget(VideoStat);
    buVedioPublish = MakeVideoButton(QStringLiteral("buVedioPublish"), kStartMyCam, pnlVideo);
    connect(buVedioPublish, &QPushButton::clicked, this, &TChatForm::VideoPublishClick);
    row->addWidget(buVedioPublish);
    VShowBut = MakeVideoButton(QStringLiteral("VShowBut"), kView, pnlVideo);
    connect(VShowBut, &QPushButton::clicked, this, &TChatForm::VShowButClick);
    row->addWidget(VShowBut);
    VOptBut = MakeVideoButton(QStringLiteral("VOptBut"), QStringLiteral("Video"), pnlVideo);
    VOptBut->setToolTip(QStringLiteral("Camera configuration"));
    connect(VOptBut, &QPushButton::clicked, this, &TChatForm::VOptButClick);
    row->addWidget(VOptBut);
    row->addStretch(1);
    column->addLayout(row);

    pnlVideoView = new QWidget(pnlVideo);
    pnlVideoView->setObjectName(QStringLiteral("pnlVideoView"));
    auto *view = new QHBoxLayout(pnlVideoView);
    view->setContentsMargins(0, 0, 0, 0);
    // imCamera is the picture shown while not publishing; PrepareCamera swaps in VCapture and
    // StopCapture swaps back, both at 160 by 120.
    imCamera = new QLabel(pnlVideoView);
    imCamera->setObjectName(QStringLiteral("imCamera"));
    imCamera->setAlignment(Qt::AlignCenter);
    imCamera->setFixedSize(160, 120);
    imCamera->setPixmap(m_res.Pixmap(TResForm::Picture::CamOFF, 64));
    view->addWidget(imCamera);
    VCapture = new TVideoCapture(pnlVideoView);
    VCapture->setObjectName(QStringLiteral("VCapture"));
    VCapture->setFixedSize(160, 120);
    VCapture->hide();
    view->addWidget(VCapture);
    view->addStretch(1);
    // The view stays hidden until the user presses "View".
    pnlVideoView->hide();
    column->addWidget(pnlVideoView);
    connect(VCapture, &TVideoCapture::BitmapGrabbed, this, &TChatForm::VCaptureBitmapGrabbed);
    connect(VCapture, &TVideoCapture::ChangeDevice, this, &TChatForm::ListDeviceDialogs);
    connect(VCapture, &TVideoCapture::CaptureError, this,
            [this](const QString &text) { m_dialogs.Show(Dialogs::Kind::Error, text, this); });

    // The timer is only set up here; StartPublishing starts it, and each timeout grabs one frame.
    CapTimer = new QTimer(this);
    CapTimer->setObjectName(QStringLiteral("CapTimer"));
    CapTimer->setInterval(CaptureIntervalOf(m_dm.ProgramFolder()));
    connect(CapTimer, &QTimer::timeout, this, &TChatForm::CapTimerTimer);
    return pnlVideo;
}

// ---------------------------------------------------------------------------------
// The video link

void TChatForm::StartVideo()
{
    // Without a video port or a main client there is no link and nothing happens.
    if (m_dm.VideoPort == 0 || !m_dm.MainClient)
        return;
    // The link is made once and reused; Connect runs only while it is down, with the SetRoom
    // message given as a function rather than as a built value.
    if (!m_video) {
        m_video = new MediaLink(this);
        connect(m_video, &MediaLink::LinkChanged, this, &TChatForm::VideoLinkChanged);
        connect(m_video, &MediaLink::BlobArrived, this, &TChatForm::DVClientRead);
    }
    if (!m_video->Active())
        m_video->Connect(*m_dm.MainClient, m_dm.VideoPort,
                         [this] { return BuildWireMessage(u"SetRoom", {m_state.Room, m_dm.OwnName}); });
}

void TChatForm::EndVideo()
{
    // Stops grabbing before the device closes and the link drops.
    CapTimer->stop();
    VCapture->CloseDevice();
    if (m_video)
        m_video->Disconnect();
}

void TChatForm::VideoLinkChanged(bool active)
{
    // A live link asks for the room's video users; a dropped one stops the capture timer.
    VideoStat->setPixmap(m_res.Pixmap(active ? TResForm::Picture::CamON : TResForm::Picture::CamOFF, 24));
    if (active)
        m_dm.SendRequest(u"GetVideoUsers", {m_state.Room, m_dm.OwnName});
    else
        CapTimer->stop();
}

// ---------------------------------------------------------------------------------
// Publishing

bool TChatForm::VideoBarred() const
{
    // The same four switches that make FollowRestrictions treat video as barred.
    const RestrictionSwitches &site = m_dm.Restrictions;
    return site.videoBarred || site.mediaBarred || m_state.Own.Video || m_state.Own.All;
}

void TChatForm::VideoPublishClick()
{
    // The button toggles: pressed while publishing, it ends publishing.
    if (m_state.Publishing) {
        StopPublishing();
        return;
    }
    // Under a restriction the button only brings the link up.
    if (VideoBarred()) {
        StartVideo();
        return;
    }
    // The camera is prepared before publishing starts.
    PrepareCamera();
    StartPublishing();
}

void TChatForm::PrepareCamera()
{
    // Refreshes devices and resets the config before the capture widget replaces the picture; the
    // camera window is made on first use and shared with VOptButClick.
    VCapture->RefreshDevices();
    m_camConfig.ResetConfig();
    imCamera->hide();
    VCapture->show();
    if (!m_optForm)
        m_optForm = new TOptForm(*this, m_dm.ProgramFolder());
    m_optForm->FormShowSteps();
    m_optForm->SetCameraClick();
}

void TChatForm::SetCamera()
{
    // Reads the current settings, lets the user edit them, saves them to the camera config file,
    // then applies them to the capture.
    VCapture->ReadConfig(m_camConfig);
    EditVideoConfig(m_camConfig, VCapture->ListVideoSources(), m_dm.ProgramFolder() + LocalFile::CamConfig, this);
    SaveGraphConfigFile(m_dm.ProgramFolder() + LocalFile::CamConfig, m_camConfig);
    VCapture->ApplyConfig(m_camConfig);
}

void TChatForm::StartPublishing()
{
    // The link is brought up first; VCapON is sent only after the timer runs and the caption reads
    // "End Cam".
    StartVideo();
    VCapture->ApplyConfig(m_camConfig);
    CapTimer->start();
    m_state.Publishing = true;
    buVedioPublish->setText(kEndCam);
    m_dm.SendRequest(u"VCapON", {m_dm.OwnName, m_state.Room, m_state.Category});
}

void TChatForm::OwnWebcamEnded()
{
    if (!m_state.Publishing)
        return;
    // The server has taken the webcam off already: no VCapOFF of our own.
    StopCapture(false);
}

void TChatForm::StopPublishing()
{
    StopCapture(true);
}

void TChatForm::StopCapture(bool tellRoom)
{
    // Returns at once when not publishing, so a second StopPublishing sends no second VCapOFF.
    if (!m_state.Publishing)
        return;
    VCapture->StopPreview();
    CapTimer->stop();
    m_state.Publishing = false;
    buVedioPublish->setText(kStartMyCam);
    if (tellRoom)
        m_dm.SendRequest(u"VCapOFF", {m_dm.OwnName, m_state.Room, m_state.Category});
    VCapture->update();
    imCamera->show();
    VCapture->hide();
}

void TChatForm::CloseCamera()
{
    // A closed camera sends nothing: the room must not go on seeing a webcam.
    StopPublishing();
    // The device closes after publishing stops, so the last frames are not sent.
    VCapture->CloseDevice();
}

void TChatForm::SetCaptureInterval(int ms)
{
    // Restarts only a running timer; a stopped one keeps the new interval for its next start.
    const bool running = CapTimer->isActive();
    CapTimer->stop();
    CapTimer->setInterval(ms);
    if (running)
        CapTimer->start();
}

void TChatForm::ListDeviceDialogs()
{
    // Without the camera window there is nowhere to list the dialogs, so nothing is done.
    if (!m_optForm)
        return;
    QList<std::pair<QString, int>> dialogs;
    for (int number : VCapture->AvailableDialogs())
        dialogs.append({TVideoCapture::DialogName(number), number});
    m_optForm->FillDeviceDialogs(dialogs);
}

void TChatForm::CapTimerTimer()
{
    VCapture->GrabFrame();
}

void TChatForm::VCaptureBitmapGrabbed(const QImage &picture)
{
    // Frames are dropped unless the link is active and the own webcam is published; an empty blob
    // is not sent.
    if (!m_video || !m_video->Active() || !m_state.Publishing)
        return;
    const QByteArray blob = VideoFrames::MakeFrameBlob(*m_jpeg, picture, m_dm.OwnName);
    if (!blob.isEmpty())
        m_video->Send(blob);
}

void TChatForm::VShowButClick()
{
    if (VShowBut->text() == kView) {
        // While video or all media is barred, "View" does nothing; "Hide" always works.
        if (m_dm.Restrictions.videoBarred || m_dm.Restrictions.mediaBarred)
            return;
        pnlVideoView->show();
        VShowBut->setText(kHide);
    } else {
        pnlVideoView->hide();
        VShowBut->setText(kView);
    }
}

void TChatForm::VOptButClick()
{
    // Made on first use, then brought to the front.
    if (!m_optForm)
        m_optForm = new TOptForm(*this, m_dm.ProgramFolder());
    m_optForm->show();
    m_optForm->raise();
    m_optForm->activateWindow();
}

// ---------------------------------------------------------------------------------
// Watching

int TChatForm::OwnViewerCount() const
{
    // Counts only this window's viewers.
    return m_webcame.RecordCount();
}

TfrmViewWebCam *TChatForm::Viewer(const QString &user) const
{
    // Finds the row by name, then the direct child widget named after that row's number; no row,
    // or no such widget, gives nullptr.
    const int row = m_webcame.IndexOf(u"Name", user);
    if (row < 0)
        return nullptr;
    return findChild<TfrmViewWebCam *>(TfrmViewWebCam::NameOf(m_webcame.TextAt(row, u"ids").toInt()),
                                       Qt::FindDirectChildrenOnly);
}

void TChatForm::ViewWebCame1Click()
{
    const QString user = m_state.SelectedUser.Name;
    if (user.isEmpty())
        return;
    // A counter function, when set, replaces this window's own count; the right is checked for the
    // count after opening, so two open viewers ask for three.
    const int open = m_openViewerCount ? m_openViewerCount() : OwnViewerCount();
    if (!MayViewWebcams(m_dm.UserRights, open + 1))
        return;
    // One viewer per member. Names are compared whole: a viewer of "bobby" must not keep
    // "bob" from being watched.
    if (m_webcame.IndexOf(u"Name", user, LocalTable::CaseInsensitive) >= 0)
        return;
    // The lowest number no open viewer uses.
    int number = 0;
    // With numbers 0, 1 and 3 in use, the loop stops at 2.
    while (m_webcame.IndexOf(u"ids", QString::number(number)) >= 0)
        ++number;
    // The row is added before the viewer is made, so Viewer can find it when the first frames
    // arrive.
    m_webcame.Append();
    m_webcame.SetText(u"Name", user);
    m_webcame.SetText(u"ids", QString::number(number));
    auto *viewer = new TfrmViewWebCam(m_dm, user, number, this);
    connect(viewer, &TfrmViewWebCam::Closed, this, &TChatForm::ViewerClosed);
    viewer->show();
}

void TChatForm::ViewerClosed(const QString &user)
{
    // A name with no row leaves the table as it is.
    if (m_webcame.Locate(u"Name", user))
        m_webcame.Delete();
}

void TChatForm::DVClientRead(const QByteArray &blob)
{
    const VideoFrames::ReceivedFrame frame = VideoFrames::SplitFrameBlob(blob);
    // Frames of members without a viewer are dropped before any decoding.
    TfrmViewWebCam *viewer = Viewer(frame.Sender);
    if (!viewer)
        return;
    // A frame that fails to decode is skipped.
    const QImage picture = m_jpeg->Decode(frame.Jpeg);
    if (!picture.isNull())
        viewer->ShowPicture(picture);
}

TOptForm *TChatForm::CameraWindow() const
{
    // Null until PrepareCamera or VOptButClick first makes the window.
    return m_optForm;
}
