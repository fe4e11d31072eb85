/*
 * Wraps one camera in a widget: it lists sources, opens the camera a TGraphConfig names, paints
 * the frames the FrameGrabber hands over, and on request emits a single grabbed picture.
 * ApplyConfig sets the stored settings that StartPreview, GrabFrame and ShowDeviceDialog then
 * read; m_previewing controls what is painted and whether grabbing is allowed.
 */
#include "TVideoCapture.h"

#include "TVideoFormatDialog.h"
#include "VideoCamera.h"

#include <QPainter>

QString TVideoCapture::DialogName(int number)
{
    // Indexed by the Dialog enum, so this list and the enum must stay in the same order.
    static const char *const names[] = {
        "Video Format",       "Video Source",     "Video Display",     "Video Capture Filter", "Video Crossbar",
        "TV Tuner",           "Audio Capture Filter", "Audio Crossbar", "TV Audio",          "Video Capture Pin",
        "Video Preview Pin",  "Audio Capture Pin", "Video Compressor", "Audio Compressor",
    };
    // An out-of-range number gives an empty name: 0 gives "Video Format", while 14 or -1 gives an
    // empty string.
    if (number < 0 || number >= int(std::size(names)))
        return {};
    return QString::fromLatin1(names[number]);
}

TVideoCapture::TVideoCapture(QWidget *parent) : QWidget(parent)
{
    // The opaque flag is valid because paintEvent always covers the whole rect, either with black
    // or with the frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_grabber, &FrameGrabber::FrameGrabbed, this, &TVideoCapture::BitmapGrabbed);
    connect(&m_grabber, &FrameGrabber::FrameShown, this, [this](const QVideoFrame &frame) {
        // A frame that arrives after StopPreview is ignored, so the last picture cannot come back
        // once the widget has gone black.
        if (!m_previewing)
            return;
        m_shown = frame;
        update();
    });
}

TVideoCapture::~TVideoCapture()
{
    CloseDevice();
}

bool TVideoCapture::RefreshDevices()
{
    m_sources = VideoCameras::ListVideoSources();
    return !m_sources.isEmpty();
}

void TVideoCapture::ApplyConfig(const TGraphConfig &config)
{
    StopPreview();
    m_settings = config;
    // The camera is reopened only when none is open or a different name is configured; a failed
    // open leaves m_cameraName empty.
    if (!m_camera || m_cameraName != config.VCapSource) {
        CloseDevice();
        m_camera = VideoCameras::Open(config.VCapSource);
        m_cameraName = m_camera ? config.VCapSource : QString();
    }
    if (m_settings.WantPreview)
        StartPreview();
    Q_EMIT ChangeDevice();
}

void TVideoCapture::ReadConfig(TGraphConfig &config) const
{
    config = m_settings;
    config.VCapSource = m_cameraName;
    if (m_camera && m_previewing) {
        const QSize size = m_camera->FrameSize();
        config.VCapModeWidth = size.width();
        config.VCapModeHeight = size.height();
    }
}

bool TVideoCapture::StartPreview()
{
    if (!m_camera)
        return false;
    // A width or height of zero or less passes an empty QSize, meaning no particular size is
    // requested.
    const QSize wanted = m_settings.VCapModeWidth > 0 && m_settings.VCapModeHeight > 0
                             ? QSize(m_settings.VCapModeWidth, m_settings.VCapModeHeight)
                             : QSize();
    if (!m_camera->Start(m_grabber.Sink(), wanted)) {
        m_previewing = false;
        Q_EMIT CaptureError(QStringLiteral("The camera \"%1\" cannot be started.").arg(m_cameraName));
        return false;
    }
    m_previewing = true;
    return true;
}

void TVideoCapture::StopPreview()
{
    if (m_camera)
        m_camera->Stop();
    // Disarming drops a grab that has not yet fired, so no BitmapGrabbed arrives after the preview
    // stops.
    m_grabber.Disarm();
    m_previewing = false;
    // Clearing the held frame and repainting turns the widget black.
    m_shown = QVideoFrame();
    update();
}

void TVideoCapture::GrabFrame()
{
    if (m_settings.WantBitmaps && m_previewing)
        m_grabber.Arm();
}

void TVideoCapture::CloseDevice()
{
    StopPreview();
    m_camera.reset();
    m_cameraName.clear();
}

QSize TVideoCapture::FrameSize() const
{
    return m_camera && m_previewing ? m_camera->FrameSize() : QSize();
}

QList<int> TVideoCapture::AvailableDialogs() const
{
    if (!m_camera)
        return {};
    return {VideoFormat};
}

void TVideoCapture::ShowDeviceDialog(int number)
{
    if (number != VideoFormat || !m_camera)
        return;
    auto *dialog = new TVideoFormatDialog(m_camera->FrameSizes(), m_camera->FrameSize(), this);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QSize size = dialog->ChosenSize();
        if (size.isEmpty())
            return;
        m_settings.VCapModeWidth = size.width();
        m_settings.VCapModeHeight = size.height();
        if (m_previewing) {
            StopPreview();
            StartPreview();
        }
    });
    dialog->open();
}

void TVideoCapture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_previewing || !m_shown.isValid()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), m_shown.toImage());
}
