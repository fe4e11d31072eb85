#include "InfoTicker.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace {

const QColor kBackground(255, 255, 225);

} // namespace

InfoTicker::InfoTicker(QWidget *parent) : QWidget(parent)
{
    // Every pixel is painted here: Qt need not paint the parents behind the band first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_step.setInterval(StepMs);
    connect(&m_step, &QTimer::timeout, this, &InfoTicker::Step);
    setFixedHeight(27);
}

void InfoTicker::Start(const QString &text)
{
    m_text = text;
    m_offset = width();
    m_passing = true;
    RenderStrip();
    FollowVisibility();
    update();
}

void InfoTicker::Stop()
{
    m_passing = false;
    m_step.stop();
}

void InfoTicker::Step()
{
    const QRect before = TextRect(m_offset);
    m_offset -= StepPixels;
    if (m_offset + m_strip.deviceIndependentSize().width() < 0) {
        Stop();
        Q_EMIT PassFinished();
    }
    update(before.united(TextRect(m_offset)));
}

QSize InfoTicker::sizeHint() const
{
    return {200, 27};
}

QRect InfoTicker::TextRect(int offset) const
{
    const QSizeF size = m_strip.deviceIndependentSize();
    return QRect(offset, 0, qCeil(size.width()), height()).intersected(rect());
}

void InfoTicker::RenderStrip()
{
    const qreal ratio = devicePixelRatioF();
    const int textWidth = fontMetrics().horizontalAdvance(m_text) + 1;
    m_strip = QPixmap(QSize(textWidth, height()) * ratio);
    m_strip.setDevicePixelRatio(ratio);
    m_strip.fill(kBackground);
    QPainter painter(&m_strip);
    painter.setFont(font());
    painter.setPen(Qt::darkBlue);
    painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     m_text);
}

void InfoTicker::FollowVisibility()
{
    if (m_passing && m_seen)
        m_step.start();
    else
        m_step.stop();
}

void InfoTicker::paintEvent(QPaintEvent *event)
{
    // The text's picture was drawn for another screen's pixel ratio: draw it again.
    if (!qFuzzyCompare(m_strip.devicePixelRatio(), devicePixelRatioF()))
        RenderStrip();
    QPainter painter(this);
    painter.fillRect(event->rect(), kBackground);
    painter.drawPixmap(QPoint(m_offset, 0), m_strip);
}

// A minimized window's children stay "visible" (isVisible()); what they get is a hide
// event, and a show event when the window is restored. Those events alone say whether
// the ticker can be seen: the window's state may still be changing when they arrive.
void InfoTicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_seen = true;
    FollowVisibility();
}

void InfoTicker::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_seen = false;
    FollowVisibility();
}

void InfoTicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        RenderStrip();
        update();
    }
}
