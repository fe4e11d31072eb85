// The webcam of the conversation window: one video link carries both sides' frames;
// "Show"/"Stop" opens and closes it, "Start Publish"/"Stop Publish" runs the own camera
// and sends a frame on every CapTimer tick while the link is up.
#include "TMsgForm.h"

#include "Dialogs.h"
#include "GraphConfig.h"
#include "JpegCodec.h"
#include "MediaLink.h"
#include "ProgramFolder.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "TVideoCapture.h"
#include "VideoCamera.h"
#include "VideoFrames.h"
#include "WireMessage.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// The button captions are also the state of the two buttons: Publishing() and the click handlers
// compare the caption text with these constants, so a caption and what a click does can only
// change together.
const QString kShow = QStringLiteral("Show");
const QString kStop = QStringLiteral("Stop");
const QString kStartPublish = QStringLiteral("Start Publish");
const QString kStopPublish = QStringLiteral("Stop Publish");
// About thirty frames a second.
constexpr int kCapInterval = 33;

} // namespace

// Every other handler here uses these members without a check, so this runs first. CapTimer and
// VCapture are created before m_video, so a non-null m_video, which EndWebcam tests, means both
// exist.
void TMsgForm::BuildWebcamControls(QBoxLayout *column)
{
    m_jpeg = std::make_unique<JpegCodec>();
    auto *row = new QHBoxLayout;
    VideoStat = new QLabel(VPanel);
    VideoStat->setObjectName(QStringLiteral("VideoStat"));
    VideoStat->setPixmap(m_res.Pixmap(TResForm::Picture::CamOFF, 16));
    row->addWidget(VideoStat);
    buShowButton = new QPushButton(kShow, VPanel);
    buShowButton->setObjectName(QStringLiteral("buShowButton"));
    connect(buShowButton, &QPushButton::clicked, this, &TMsgForm::buShowButtonClick);
    row->addWidget(buShowButton, 1);
    column->addLayout(row);
    PublishButton = new QPushButton(kStartPublish, VPanel);
    PublishButton->setObjectName(QStringLiteral("PublishButton"));
    connect(PublishButton, &QPushButton::clicked, this, &TMsgForm::PublishButtonClick);
    column->addWidget(PublishButton);

    VCapture = new TVideoCapture(VPanel);
    VCapture->setObjectName(QStringLiteral("VCapture"));
    // A 128 by 96 preview of the own camera. It stays hidden until publishing starts, when it
    // takes the place of imProfileImage.
    VCapture->setFixedSize(128, 96);
    VCapture->hide();
    connect(VCapture, &TVideoCapture::BitmapGrabbed, this, &TMsgForm::VCaptureBitmapGrabbed);
    connect(VCapture, &TVideoCapture::CaptureError, this,
            [this](const QString &text) { m_dialogs.Show(Dialogs::Kind::Error, text, this); });

    CapTimer = new QTimer(this);
    CapTimer->setObjectName(QStringLiteral("CapTimer"));
    CapTimer->setInterval(kCapInterval);
    connect(CapTimer, &QTimer::timeout, this, &TMsgForm::CapTimerTimer);

    // The link's state sets the camera icon through VideoLinkChanged, and each blob that arrives
    // from the peer goes to DVClientRead.
    m_video = new MediaLink(this);
    connect(m_video, &MediaLink::LinkChanged, this, &TMsgForm::VideoLinkChanged);
    connect(m_video, &MediaLink::BlobArrived, this, &TMsgForm::DVClientRead);
    // Without a session there is no video port: the view and publishing cannot work.
    const bool reachable = m_dm.VideoPort != 0 && m_dm.MainClient;
    buShowButton->setEnabled(reachable);
    PublishButton->setEnabled(reachable);
}

// There is no separate flag: the caption is the state.
bool TMsgForm::Publishing() const
{
    return PublishButton->text() == kStopPublish;
}

void TMsgForm::buShowButtonClick()
{
    // A click on "Show" opens the link (StopView), and a click on "Stop" closes it (ShowView);
    // each method sets the caption the button shows next.
    if (buShowButton->text() == kShow)
        StopView();
    else
        ShowView();
}

void TMsgForm::StopView()
{
    // Connects only when the link is idle and a main client exists. The caption still becomes
    // "Stop" when it does not connect.
    if (!m_video->Active() && m_dm.MainClient)
        m_video->Connect(*m_dm.MainClient, m_dm.VideoPort,
                         [this] { return BuildWireMessage(u"PrivateVideo", {m_dm.OwnName, m_peerName}); });
    buShowButton->setText(kStop);
}

void TMsgForm::ShowView()
{
    if (m_video->Active())
        m_video->Disconnect();
    buShowButton->setText(kShow);
    // The peer's photo comes back into the camera box.
    m_dm.SendRequest(u"GetPMUSERPhoto", {m_peerName});
}

void TMsgForm::VideoLinkChanged(bool active)
{
    VideoStat->setPixmap(m_res.Pixmap(active ? TResForm::Picture::CamON : TResForm::Picture::CamOFF, 16));
    // With the link down, grabbing frames is useless, so the timer stops. The peer's picture is
    // cleared both when the link comes up and when it goes down.
    if (!active)
        CapTimer->stop();
    Cam1Image->clear();
}

void TMsgForm::PublishButtonClick()
{
    const QString camConfig = m_dm.ProgramFolder() + LocalFile::CamConfig;
    if (!Publishing()) {
        TGraphConfig config;
        if (QFileInfo::exists(camConfig)) {
            LoadGraphConfigFile(camConfig, config);
        } else {
            // No camera set up yet (the room's camera window writes the file): capture
            // from the first camera, rather than announce a webcam that sends nothing.
            VCapture->RefreshDevices();
            config.WantPreview = config.WantCapture = config.WantBitmaps = true;
            config.WantAudio = config.WantAudioPreview = false;
            config.VCapSource = VCapture->ListVideoSources().value(0);
        }
        VCapture->ApplyConfig(config);
        // Frames are only sent while the link is active, so publishing also opens the view if it
        // is closed.
        if (buShowButton->text() != kStop)
            StopView();
        // When barred, the configuration is already applied, so the preview is stopped again. The
        // caption stays "Start Publish" and nothing is announced to the peer.
        if (m_dm.Restrictions.videoBarred || m_dm.Restrictions.mediaBarred) {
            VCapture->StopPreview();
            return;
        }
        CapTimer->start();
        PublishButton->setText(kStopPublish);
        m_dm.SendRequest(u"PrivVCapON", {m_dm.OwnName, m_peerName});
        VCapture->show();
        imProfileImage->hide();
        return;
    }
    // Stopping publishing also closes an open view and sends the peer's photo request through
    // ShowView.
    if (buShowButton->text() != kShow)
        ShowView();
    VCapture->StopPreview();
    CapTimer->stop();
    PublishButton->setText(kStartPublish);
    m_dm.SendRequest(u"PrivVCapOFF", {m_dm.OwnName, m_peerName});
    VCapture->hide();
    imProfileImage->show();
}

void TMsgForm::CapTimerTimer()
{
    VCapture->GrabFrame();
}

void TMsgForm::VCaptureBitmapGrabbed(const QImage &picture)
{
    // A frame grabbed while the link is down is dropped, not queued.
    if (!m_video->Active())
        return;
    const QByteArray blob = VideoFrames::MakeFrameBlob(*m_jpeg, picture, m_dm.OwnName);
    // MakeFrameBlob can return an empty blob, and that frame is skipped.
    if (!blob.isEmpty())
        m_video->Send(blob);
}

void TMsgForm::DVClientRead(const QByteArray &blob)
{
    const QImage picture = m_jpeg->Decode(VideoFrames::SplitFrameBlob(blob).Jpeg);
    // A blob whose picture does not decode leaves the last frame on screen.
    if (picture.isNull())
        return;
    // The frame is stretched to the box, ignoring its aspect ratio; for example, a 320x240 frame
    // fills the box whatever the box's shape.
    Cam1Image->setPixmap(QPixmap::fromImage(
        picture.scaled(Cam1Image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TMsgForm::EndWebcam()
{
    if (!m_video)
        return;
    CapTimer->stop();
    VCapture->CloseDevice();
    // PrivVCapOFF goes out only when PrivVCapON was sent, which the "Stop Publish" caption shows.
    if (Publishing()) {
        PublishButton->setText(kStartPublish);
        m_dm.SendRequest(u"PrivVCapOFF", {m_dm.OwnName, m_peerName});
    }
    // Unlike ShowView, this calls Disconnect without checking Active().
    m_video->Disconnect();
}
