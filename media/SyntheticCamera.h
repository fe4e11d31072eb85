#pragma once

#include "VideoCamera.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

// A camera without hardware: a test pattern (colour bars, a box moving across and the
// frame number) at 15 frames a second, so that whoever watches sees it live. Its own
// size is 320 x 240.
class SyntheticCamera : public VideoCamera
{
    Q_OBJECT

public:
    explicit SyntheticCamera(QObject *parent = nullptr);
    bool Start(QVideoSink *sink, QSize wanted) override;
    void Stop() override;
    bool Running() const override { return m_clock.isActive(); }
    QList<QSize> FrameSizes() const override;
    QSize FrameSize() const override { return m_size; }

    // The picture of frame number n at the given size.
    static QImage Pattern(QSize size, quint64 n);

private:
    void Tick();

    QSize m_size{320, 240};
    QPointer<QVideoSink> m_sink;
    QTimer m_clock;
    quint64 m_frames = 0;
};
