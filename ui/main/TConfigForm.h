#pragma once

#include <QWidget>

#include <functional>

class Dialogs;
class AudioSetupPage;
class EchoButtons;
class NotificationsPage;
class PrivacyPage;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TDM;

// The settings window: a list of pages, each with its own controls, and one row of
// buttons for the whole window. "Apply" hands every page its turn to send or save what
// it holds; "OK" applies and closes; "Cancel" closes. Closing forgets the window (it is
// freed), so the next opening shows the server's state afresh.
class TConfigForm : public QWidget
{
    Q_OBJECT

public:
    TConfigForm(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Adds a page under its title; `apply` runs on "Apply" and "OK".
    void AddPage(const QString &title, QWidget *page, std::function<void()> apply = {});
    QString CurrentPageTitle() const;

    void SendButClick();
    void OkButClick();

    PrivacyPage *Privacy() const { return m_privacy; }
    NotificationsPage *Notifications() const { return m_notifications; }
    AudioSetupPage *AudioSetup() const { return m_audio; }
    EchoButtons *Echo() const { return m_echo; }

    QListWidget *PageList;
    QStackedWidget *Pages;
    QPushButton *SendBut;   // "Apply"
    QPushButton *OkBut;     // "OK"
    QPushButton *XiButton1; // "Cancel"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AddEchoPage(TDM &dm, Dialogs &dialogs);

    PrivacyPage *m_privacy;
    NotificationsPage *m_notifications;
    AudioSetupPage *m_audio;
    EchoButtons *m_echo;
    QList<std::function<void()>> m_apply;
};
