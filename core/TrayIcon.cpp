/*
 * Puts the program in the system tray. It offers a context menu with Show, Hide and Logout & Exit,
 * and a click or double-click shows the window. It also shows notifications, passing every action
 * to the window through MainWindowOps calls, while the icon picture comes from TResForm.
 */
#include "TrayIcon.h"

#include "MainWindowOps.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(TResForm &resources, MainWindowOps &window, QObject *parent)
    : QObject(parent), m_resources(resources), m_window(window), m_icon(new QSystemTrayIcon(this)),
      m_menu(std::make_unique<QMenu>())
{
    QMenu *windowMenu = m_menu->addMenu(QStringLiteral("Window"));
    connect(windowMenu->addAction(QStringLiteral("Show")), &QAction::triggered, this,
            [this] { m_window.ShowWindow(); });
    connect(windowMenu->addAction(QStringLiteral("Hide")), &QAction::triggered, this,
            [this] { m_window.HideWindow(); });
    // "&&" shows one "&" in a menu caption.
    connect(m_menu->addAction(QStringLiteral("Logout && Exit")), &QAction::triggered, this,
            [this] { m_window.RequestExit(); });
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_window.ShowWindow();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::MessageClicked);
    // The menu has no QObject parent, and QSystemTrayIcon does not take ownership of a context
    // menu, so m_menu keeps it alive.
    m_icon->setContextMenu(m_menu.get());
    m_icon->setToolTip(QStringLiteral("Parlomex Messenger"));
    SetPicture(TResForm::Picture::OffImage);
    // Without a system tray the icon stays hidden, and ShowNotification then only records the
    // message.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::SetPicture(TResForm::Picture picture)
{
    m_picture = picture;
    m_icon->setIcon(m_resources.Icon(picture));
}

void TrayIcon::ShowNotification(const QString &title, const QString &text)
{
    // The message is recorded before the visibility check, so it holds the latest one even when
    // nothing was displayed.
    m_lastNotification = {title, text};
    if (m_icon->isVisible())
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}
