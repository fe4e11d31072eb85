#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class TrayIcon;
class UserSettings;

// Tells the user of a message that arrived where no window in front shows it (on a
// desktop without a task bar, a minimized window is seen by nobody). The notice goes to
// the desktop's notification service (org.freedesktop.Notifications on the session
// bus) when there is one, else it is the tray's balloon. Its title is the sender, its
// body the start of the message as plain text; a click on it brings the conversation
// window to the front. The user's setting turns it off.
//
// Everything on the bus is asynchronous: a missing or stuck service never holds up the
// user interface, and a notice the service refuses (or that finds no service) falls
// back to the balloon.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    DesktopNotifier(TrayIcon &tray, const UserSettings &settings, const QDBusConnection &bus,
                    QObject *parent = nullptr);

    // A message from `sender` (its markup as the conversation shows it) arrived in
    // `window`. A later notice for the same sender takes the place of the earlier one.
    void NotifyArrival(const QString &sender, const QString &html, QWidget *window);

    // The notice's body: the message as plain text (markup and pictures left out, blanks
    // run together), cut to its first BodyCharacters characters.
    static QString PlainBody(const QString &html);
    static constexpr int BodyCharacters = 100;

private Q_SLOTS:
    // The service's signals, connected by name as QtDBus requires.
    void ServiceActionInvoked(uint id, const QString &action);
    void ServiceNotificationClosed(uint id, uint reason);

private:
    struct Notice
    {
        QString sender;
        QString body; // plain text
        QPointer<QWidget> window;
    };

    void AskCapabilities();
    void Send(const Notice &notice);
    void ShowBalloon(const Notice &notice);
    static void Raise(QWidget *window);

    TrayIcon &m_tray;
    const UserSettings &m_settings;
    QDBusConnection m_bus;
    // What the service can do (GetCapabilities): whether it reads the body as markup.
    // Asked before the first notice; forgotten when the service stops answering, since
    // another one may take its place.
    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    QList<Notice> m_waiting; // arrived while the capabilities were being asked
    QHash<uint, Notice> m_shown; // the service's notices by id, until it closes them
    QPointer<QWidget> m_balloonWindow; // the window of the tray's last balloon
};
