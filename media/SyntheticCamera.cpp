/*
 * A camera built on a test pattern. A 66 ms timer, about 15 frames a second, calls Tick. Tick
 * draws Pattern for the next frame number and copies it into a mapped video frame for the sink
 * given to Start. Stop only halts the timer; the sink, the size and the frame count stay as they
 * were.
 */
#include "SyntheticCamera.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

SyntheticCamera::SyntheticCamera(QObject *parent) : VideoCamera(parent)
{
    m_clock.setInterval(66);
    connect(&m_clock, &QTimer::timeout, this, &SyntheticCamera::Tick);
}

QList<QSize> SyntheticCamera::FrameSizes() const
{
    return {{160, 120}, {320, 240}, {640, 480}};
}

bool SyntheticCamera::Start(QVideoSink *sink, QSize wanted)
{
    if (!sink)
        return false;
    m_sink = sink;
    // Any size not on the list, the empty size included, falls back to 320 x 240.
    m_size = FrameSizes().contains(wanted) ? wanted : QSize(320, 240);
    m_clock.start();
    // The first frame goes out at once instead of after the first interval.
    Tick();
    return true;
}

void SyntheticCamera::Stop()
{
    m_clock.stop();
}

QImage SyntheticCamera::Pattern(QSize size, quint64 n)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // Rounded up so that seven bars cover the width: 320 gives 46, which is 322 pixels in all.
    const int barWidth = (size.width() + 6) / 7;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * barWidth, 0, barWidth, size.height(), bars[i]);
    // The box crosses the picture and comes back, so that a viewer sees it move.
    const int box = size.height() / 4;
    const int span = std::max(1, size.width() - box);
    const int step = int((n * 4) % quint64(2 * span));
    // The position runs from 0 up to span and back again. At 320 x 240 the box is 60 and span is
    // 260, so n = 70 gives step 280 and x 240.
    const int x = step < span ? step : 2 * span - step;
    painter.fillRect(x, size.height() - box - 4, box, box, Qt::black);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, size.width(), box), Qt::AlignCenter, QString::number(n));
    return picture;
}

void SyntheticCamera::Tick()
{
    if (!m_sink)
        return;
    const QImage picture = Pattern(m_size, m_frames++);
    QVideoFrame frame(QVideoFrameFormat(m_size, QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return;
    // Copies only the shorter of the two row lengths, so neither buffer is overrun.
    const int line = std::min(frame.bytesPerLine(0), int(picture.bytesPerLine()));
    for (int y = 0; y < m_size.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), picture.constScanLine(y), size_t(line));
    frame.unmap();
    m_sink->setVideoFrame(frame);
}
