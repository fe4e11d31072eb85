#pragma once

#include <QWidget>

#include <functional>

class Dialogs;
class AudioSetupPage;
class EchoButtons;
class GeneralPage;
class HotkeyLanguagePage;
class Shell;
class TResForm;
class NotificationsPage;
class PrivacyPage;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TDM;

// The settings window: a list of pages (General, Audio Setup, Hotkey & language Setup,
// Privacy, Notifications; General comes to the front on every opening), each with its own controls, and one row of
// buttons for the whole window. "Apply" hands every page its turn to send or save what
// it holds; "OK" applies and closes; "Cancel" closes. Closing forgets the window (it is
// freed), so the next opening shows the server's state afresh.
class TConfigForm : public QWidget
{
    Q_OBJECT

public:
    // The resource window (the hot key) and the shell (the password page) are needed by
    // two controls; without them those controls are shown disabled.
    TConfigForm(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);
    TConfigForm(TDM &dm, Dialogs &dialogs, TResForm *res, Shell *shell, QWidget *parent = nullptr);

    // Adds a page under its title; `apply` runs on "Apply" and "OK".
    void AddPage(const QString &title, QWidget *page, std::function<void()> apply = {});
    QString CurrentPageTitle() const;

    void SendButClick();
    void OkButClick();

    GeneralPage *General() const { return m_general; }
    HotkeyLanguagePage *HotkeyLanguage() const { return m_hotkey; }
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
    // The echo buttons on the "Audio Setup" page.
    void AddEchoButtons(TDM &dm, Dialogs &dialogs);

    GeneralPage *m_general;
    HotkeyLanguagePage *m_hotkey;
    PrivacyPage *m_privacy;
    NotificationsPage *m_notifications;
    AudioSetupPage *m_audio;
    EchoButtons *m_echo;
    QList<std::function<void()>> m_apply;
};
