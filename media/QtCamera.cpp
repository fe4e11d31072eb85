/*
 * Opens cameras through Qt Multimedia and lists them by name. Start rebuilds the camera and its
 * capture session each time and feeds the given sink. The VideoCameras functions number repeated
 * names, and Open finds a listed name again by numbering the current devices the same way. A test
 * pattern stands in for both when PARLOMEX_CAMERA asks for it or no camera exists.
 */
#include "QtCamera.h"

#include "SyntheticCamera.h"

#include <QCamera>
#include <QHash>
#include <QMediaCaptureSession>
#include <QMediaDevices>

QtCamera::QtCamera(const QCameraDevice &device, QObject *parent) : VideoCamera(parent), m_device(device) {}

QtCamera::~QtCamera()
{
    Stop();
}

bool QtCamera::Start(QVideoSink *sink, QSize wanted)
{
    // Stopping first lets a second Start replace the running camera and session.
    Stop();
    m_camera = std::make_unique<QCamera>(m_device);
    // The wanted size at the highest rate the camera offers for it.
    QCameraFormat chosen;
    for (const QCameraFormat &format : m_device.videoFormats()) {
        if (format.resolution() != wanted)
            continue;
        if (chosen.isNull() || format.maxFrameRate() > chosen.maxFrameRate())
            chosen = format;
    }
    // When no format has the wanted size, the camera keeps the format it chose itself.
    if (!chosen.isNull())
        m_camera->setCameraFormat(chosen);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(sink);
    m_camera->start();
    return m_camera->error() == QCamera::NoError;
}

void QtCamera::Stop()
{
    if (m_camera)
        m_camera->stop();
    // The session goes before the camera it refers to.
    m_session.reset();
    m_camera.reset();
}

bool QtCamera::Running() const
{
    return m_camera && m_camera->isActive();
}

QList<QSize> QtCamera::FrameSizes() const
{
    QList<QSize> sizes;
    // Each size once, in the order the device lists its formats.
    for (const QCameraFormat &format : m_device.videoFormats())
        if (!sizes.contains(format.resolution()))
            sizes.append(format.resolution());
    return sizes;
}

QSize QtCamera::FrameSize() const
{
    if (m_camera && !m_camera->cameraFormat().isNull())
        return m_camera->cameraFormat().resolution();
    return {};
}

namespace VideoCameras {

QString SyntheticName()
{
    return QStringLiteral("Parlomex Test Pattern");
}

bool UseSynthetic()
{
    if (qEnvironmentVariable("PARLOMEX_CAMERA") == u"synthetic")
        return true;
    return QMediaDevices::videoInputs().isEmpty();
}

// Names are trimmed and repeats get " (2)", " (3)" and so on: Cam, Cam, Cam (2) are listed as Cam,
// Cam (2), Cam (2) (2).
QStringList NumberedNames(const QStringList &friendlyNames)
{
    QStringList listed;
    QHash<QString, int> seen;
    for (const QString &raw : friendlyNames) {
        const QString name = raw.trimmed();
        int k = ++seen[name];
        QString entry = name;
        // A camera whose own name looks numbered must not make two entries alike, or
        // the second could never be chosen.
        while (k > 1 || listed.contains(entry)) {
            if (k == 1)
                k = 2;
            entry = name + QStringLiteral(" (%1)").arg(k);
            if (!listed.contains(entry))
                break;
            ++k;
        }
        listed.append(entry);
    }
    return listed;
}

QStringList ListVideoSources()
{
    if (UseSynthetic())
        return {SyntheticName()};
    QStringList names;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        names.append(device.description());
    return NumberedNames(names);
}

// The empty name opens nothing. Otherwise the name's position in the freshly numbered list picks
// the device at the same position, so a device added or removed since listing can shift the match.
std::unique_ptr<VideoCamera> Open(const QString &listedName)
{
    if (listedName.isEmpty())
        return nullptr;
    if (UseSynthetic())
        return listedName == SyntheticName() ? std::make_unique<SyntheticCamera>() : nullptr;
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    QStringList names;
    for (const QCameraDevice &device : devices)
        names.append(device.description());
    const qsizetype at = NumberedNames(names).indexOf(listedName);
    return at < 0 ? nullptr : std::make_unique<QtCamera>(devices.at(at));
}

} // namespace VideoCameras
