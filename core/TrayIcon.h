#pragma once

#include "TResForm.h"

#include <QObject>
#include <QString>

#include <memory>

class MainWindowOps;
class QMenu;
class QSystemTrayIcon;

// The data module's tray icon: the connection pictures, a click that brings the main
// window back, and the menu "Window" > "Show" / "Hide", "Logout && Exit". Where the
// desktop has no tray the icon is simply never seen.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    TrayIcon(TResForm &resources, MainWindowOps &window, QObject *parent = nullptr);
    ~TrayIcon() override;

    void SetPicture(TResForm::Picture picture);
    TResForm::Picture Picture() const { return m_picture; }

    // The menu, for the tests and the main window's own use.
    QMenu *Menu() const { return m_menu.get(); }

    // A balloon message from the tray (where the desktop has no notification service).
    // The last one stays readable, also where the desktop has no tray to show it.
    struct Notification
    {
        QString title;
        QString text;
    };
    void ShowNotification(const QString &title, const QString &text);
    const Notification &LastNotification() const { return m_lastNotification; }

Q_SIGNALS:
    // The user clicked the last balloon.
    void MessageClicked();

private:
    TResForm &m_resources;
    MainWindowOps &m_window;
    QSystemTrayIcon *m_icon;
    // A menu is a top-level widget: no QObject parent frees it.
    std::unique_ptr<QMenu> m_menu;
    TResForm::Picture m_picture = TResForm::Picture::OffImage;
    Notification m_lastNotification;
};
