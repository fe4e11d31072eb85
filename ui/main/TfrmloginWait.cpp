/*
 * Draws a frameless waiting window with a spinner while a login request is pending. Each show
 * centres the window, restarts the single-shot time-out and starts the spin timer. The time-out
 * either ends in ConTimerTimer, which hides the window and calls the timedOut callback, or is
 * stopped by EndWait. Hiding stops the spinner, so it never runs unseen.
 */
#include "TfrmloginWait.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

// The time-out is 5000 ms, the spinner steps every 80 ms, and it has 12 dots.
constexpr int kTimeOutMs = 5000;
constexpr int kSpinMs = 80;
constexpr int kDots = 12;

} // namespace

TfrmloginWait::TfrmloginWait(std::function<void()> timedOut, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ConTimer(new QTimer(this)),
      m_timedOut(std::move(timedOut))
{
    setObjectName(QStringLiteral("frmloginWait"));
    setWindowTitle(QStringLiteral("Parlomex Messenger....."));
    setFixedSize(191, 189);
    ConTimer->setInterval(kTimeOutMs);
    // Single-shot, so the time-out fires at most once per show.
    ConTimer->setSingleShot(true);
    connect(ConTimer, &QTimer::timeout, this, &TfrmloginWait::ConTimerTimer);
    m_spin.setInterval(kSpinMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // m_angle cycles 0 to 11, so one full turn takes 12 × 80 = 960 ms.
        m_angle = (m_angle + 1) % kDots;
        update();
    });
}

void TfrmloginWait::ConTimerTimer()
{
    // The timer is already single-shot and stopped, so this stop changes nothing. The hide comes
    // before the callback, so the callback may show the window again.
    ConTimer->stop();
    hide();
    if (m_timedOut)
        m_timedOut();
}

void TfrmloginWait::EndWait()
{
    ConTimer->stop();
    hide();
}

void TfrmloginWait::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // start() restarts a running timer, so showing the window again gives a fresh 5 seconds.
    ConTimer->start();
    m_spin.start();
}

void TfrmloginWait::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin.stop();
}

void TfrmloginWait::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(193, 218, 242));
    painter.setPen(QColor(40, 70, 120));
    painter.drawText(QRect(0, height() - 36, width(), 24), Qt::AlignCenter, QStringLiteral("Logging in..."));
    painter.translate(width() / 2.0, height() / 2.0 - 12);
    for (int i = 0; i < kDots; ++i) {
        // The dot at the spinner's head is darkest; the ones behind fade out.
        const int age = (m_angle - i + kDots) % kDots;
        painter.setBrush(QColor(40, 70, 120, 255 - age * 18));
        painter.setPen(Qt::NoPen);
        painter.save();
        // Each dot is 30° further round a circle of radius 40 about a point 12 pixels above the
        // centre. save and restore keep the rotations from adding up.
        painter.rotate(i * 360.0 / kDots);
        painter.drawEllipse(QPointF(0, -40), 7, 7);
        painter.restore();
    }
}
