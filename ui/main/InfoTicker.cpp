#include "InfoTicker.h"

#include <QPainter>

namespace {

constexpr int kStepMs = 30;
constexpr int kStepPixels = 2;

} // namespace

InfoTicker::InfoTicker(QWidget *parent) : QWidget(parent)
{
    m_step.setInterval(kStepMs);
    connect(&m_step, &QTimer::timeout, this, &InfoTicker::Step);
    setFixedHeight(27);
}

void InfoTicker::Start(const QString &text)
{
    m_text = text;
    m_offset = width();
    m_step.start();
    update();
}

void InfoTicker::Stop()
{
    m_step.stop();
}

void InfoTicker::Step()
{
    m_offset -= kStepPixels;
    if (m_offset + fontMetrics().horizontalAdvance(m_text) < 0) {
        m_step.stop();
        Q_EMIT PassFinished();
    }
    update();
}

QSize InfoTicker::sizeHint() const
{
    return {200, 27};
}

void InfoTicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 225));
    painter.setPen(Qt::darkBlue);
    painter.drawText(QRect(m_offset, 0, fontMetrics().horizontalAdvance(m_text) + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_text);
}
