#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QVideoSink;

// A camera: while running, its frames go into the sink it was started with (from any
// thread: a machine camera delivers on its streaming thread).
class VideoCamera : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts at the wanted size when the camera offers it (an empty size: its own).
    virtual bool Start(QVideoSink *sink, QSize wanted) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // The frame sizes it offers, and the one it runs at (or would start at).
    virtual QList<QSize> FrameSizes() const = 0;
    virtual QSize FrameSize() const = 0;
};

// The cameras: those of the machine through Qt Multimedia, or one synthetic camera
// showing a moving test pattern, when PARLOMEX_CAMERA is "synthetic" or the machine
// has no camera at all.
namespace VideoCameras {

// The name under which the synthetic camera is listed.
QString SyntheticName();
bool UseSynthetic();

// The friendly names of the cameras, in enumeration order, blanks trimmed; the k-th
// camera with a name already listed (k from 2) is listed as that name followed by " (k)".
QStringList ListVideoSources();
QStringList NumberedNames(const QStringList &friendlyNames);

// The camera listed under that name, or null when there is none.
std::unique_ptr<VideoCamera> Open(const QString &listedName);

} // namespace VideoCameras
