#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

// The small window shown while a login is on its way: a spinner of its own until the
// server answers (EndWait). ConTimer is only the time-out: after five seconds without an
// answer the window hides and reports it.
class TfrmloginWait : public QWidget
{
    Q_OBJECT

public:
    // `timedOut` runs when no answer came within the time-out.
    explicit TfrmloginWait(std::function<void()> timedOut, QWidget *parent = nullptr);

    QTimer *ConTimer;
    void ConTimerTimer();
    // The answer has arrived: the time-out stops and the window hides.
    void EndWait();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_timedOut;
    QTimer m_spin;
    int m_angle = 0;
};
