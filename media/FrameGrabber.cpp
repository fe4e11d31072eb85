/*
 * Grabs one frame on request from the sink. The direct handler runs on whatever thread feeds the
 * sink: it disarms, converts the frame and parks it under the lock. A queued call to Delivered
 * then takes the frame out on the grabber's thread and emits it.
 */
#include "FrameGrabber.h"

#include <QMutexLocker>
#include <QVideoFrame>

FrameGrabber::FrameGrabber(QObject *parent) : QObject(parent)
{
    connect(
        &m_sink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            // exchange tests and clears the flag in one step, so two deliveries racing on one
            // arming cannot both take a frame.
            if (!m_armed.exchange(false))
                return;
            // A frame that cannot be turned into a picture is dropped; the next arming
            // takes another.
            QImage picture = frame.toImage();
            if (picture.isNull())
                return;
            {
                QMutexLocker locker(&m_lock);
                m_buffer = picture.convertToFormat(QImage::Format_RGB32);
            }
            QMetaObject::invokeMethod(this, &FrameGrabber::Delivered, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, &FrameGrabber::FrameShown, Qt::QueuedConnection);
}

void FrameGrabber::Delivered()
{
    QImage picture;
    {
        QMutexLocker locker(&m_lock);
        picture = std::move(m_buffer);
        m_buffer = QImage();
    }
    if (!picture.isNull())
        Q_EMIT FrameGrabbed(picture);
}
