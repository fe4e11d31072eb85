/*
 * Declares a VideoCamera over one machine camera device. It keeps the device description and
 * exclusively owns a camera and a capture session, which are destroyed with it.
 */
#pragma once

#include "VideoCamera.h"

#include <QCameraDevice>

#include <memory>

class QCamera;
class QMediaCaptureSession;

// A camera of the machine through Qt Multimedia (GStreamer on Linux).
class QtCamera : public VideoCamera
{
    Q_OBJECT

public:
    explicit QtCamera(const QCameraDevice &device, QObject *parent = nullptr);
    ~QtCamera() override;
    bool Start(QVideoSink *sink, QSize wanted) override;
    void Stop() override;
    bool Running() const override;
    QList<QSize> FrameSizes() const override;
    QSize FrameSize() const override;

private:
    QCameraDevice m_device;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
};
