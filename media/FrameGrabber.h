#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QVideoSink>

#include <atomic>

// Takes one frame on request from a video sink. The sink may be fed on a camera's
// streaming thread: there an armed grabber disarms itself and copies the frame into its
// buffer under the lock, and the user-interface thread gets it as FrameGrabbed. At most
// one frame is taken per arming.
class FrameGrabber : public QObject
{
    Q_OBJECT

public:
    explicit FrameGrabber(QObject *parent = nullptr);

    QVideoSink *Sink() { return &m_sink; }
    // The next frame that passes is grabbed.
    void Arm() { m_armed.store(true); }
    bool Armed() const { return m_armed.load(); }
    void Disarm() { m_armed.store(false); }

Q_SIGNALS:
    void FrameGrabbed(const QImage &picture);
    // Every frame that passes, on the user-interface thread, for the preview.
    void FrameShown(const QVideoFrame &frame);

private:
    void Delivered();

    QVideoSink m_sink;
    std::atomic<bool> m_armed{false};
    QMutex m_lock;
    QImage m_buffer;
};
