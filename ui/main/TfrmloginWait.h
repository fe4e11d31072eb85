#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

// The small window shown while a login is on its way: a spinner of its own, and after
// five seconds (ConTimer) the login is sent and the window hides.
class TfrmloginWait : public QWidget
{
    Q_OBJECT

public:
    // `sendLogin` builds and sends the login; it runs once per showing.
    explicit TfrmloginWait(std::function<void()> sendLogin, QWidget *parent = nullptr);

    QTimer *ConTimer;
    void ConTimerTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_sendLogin;
    QTimer m_spin;
    int m_angle = 0;
};
