/*
 * Shows a notice for each arriving message through the freedesktop notification service over
 * D-Bus. It falls back to a tray balloon when there is no bus or the service fails. The service's
 * capabilities are asked for before the first Notify, and notices that arrive meanwhile wait in
 * m_waiting. m_shown maps the service's ids to notices still on screen, so a sender's new notice
 * replaces the old one and a click raises its window. The ActionInvoked and NotificationClosed
 * signals keep m_shown current.
 */
#include "DesktopNotifier.h"

#include "TrayIcon.h"
#include "UserSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTextDocumentFragment>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notice's body invokes.
const QString kDefaultAction = QStringLiteral("default");
// A service that is started on demand answers within this; a stuck one is given up.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage ServiceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(TrayIcon &tray, const UserSettings &settings, const QDBusConnection &bus,
                                 QObject *parent)
    : QObject(parent), m_tray(tray), m_settings(settings), m_bus(bus)
{
    // A balloon click raises only the window of the latest balloon shown.
    connect(&m_tray, &TrayIcon::MessageClicked, this, [this] {
        if (m_balloonWindow)
            Raise(m_balloonWindow);
    });
    // Without a bus connection no signals are wired, and NotifyArrival goes straight to balloons.
    if (m_bus.isConnected()) {
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(ServiceActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(ServiceNotificationClosed(uint, uint)));
    }
}

QString DesktopNotifier::PlainBody(const QString &html)
{
    // Parsing only: nothing the markup names (pictures, style sheets) is loaded.
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
    // Converting HTML to plain text leaves U+FFFC where each image stood.
    text.remove(QChar::ObjectReplacementCharacter); // where pictures stood
    text = text.simplified();
    // When the limit would split a surrogate pair, the cut moves back one place, so the text ends
    // one character short.
    if (text.size() > BodyCharacters) {
        qsizetype cut = BodyCharacters;
        if (text.at(cut - 1).isHighSurrogate()) // never half a character
            --cut;
        text.truncate(cut);
    }
    return text;
}

void DesktopNotifier::NotifyArrival(const QString &sender, const QString &html, QWidget *window)
{
    if (!m_settings.ArrivalNotices())
        return;
    const Notice notice{sender, PlainBody(html), window};
    if (!m_bus.isConnected()) {
        ShowBalloon(notice);
        return;
    }
    // A set m_capabilities means an earlier GetCapabilities succeeded, even if its list was empty.
    if (m_capabilities) {
        Send(notice);
        return;
    }
    m_waiting << notice;
    AskCapabilities();
}

void DesktopNotifier::AskCapabilities()
{
    // A notice that arrives while the question is pending only joins the queue.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(ServiceCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *call;
        // On an error m_capabilities stays unset, so every waiting notice becomes a balloon and
        // the next arrival asks again.
        if (!reply.isError())
            m_capabilities = reply.value();
        // The queue is emptied before the loop, so notices queued during it are not lost or
        // repeated.
        const QList<Notice> waiting = std::exchange(m_waiting, {});
        for (const Notice &notice : waiting) {
            if (m_capabilities)
                Send(notice);
            else
                ShowBalloon(notice);
        }
    });
}

void DesktopNotifier::Send(const Notice &notice)
{
    // The sender's earlier notice, if the service still shows it, gives way to this one.
    uint replaces = 0;
    // Every shown notice is checked, and the last one from the same sender sets replaces; 0 asks
    // for a new notice.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it->sender == notice.sender)
            replaces = it.key();
    }
    // A service that reads the body as markup needs the text's "<" and "&" escaped.
    const QString body =
        m_capabilities->contains(QStringLiteral("body-markup")) ? notice.body.toHtmlEscaped() : notice.body;
    QDBusMessage call = ServiceCall(QStringLiteral("Notify"));
    // The arguments follow the Notify signature: application name, id to replace, icon, summary,
    // body, actions, hints and time-out, where -1 leaves the time-out to the service. The actions
    // pair the key "default" with the label "Open".
    call << QStringLiteral("Parlomex") << replaces << QString() << notice.sender << body
         << QStringList{kDefaultAction, QStringLiteral("Open")}
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")}} << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice, replaces](QDBusPendingCallWatcher *c) {
        c->deleteLater();
        const QDBusPendingReply<uint> reply = *c;
        if (reply.isError()) {
            // The service has gone (or never took notices): the balloon says it instead,
            // and the next notice asks whoever serves the name then.
            m_capabilities.reset();
            m_shown.clear();
            ShowBalloon(notice);
            return;
        }
        // The old id is dropped before the new one goes in. A reply that reuses id 7 keeps one
        // entry, and a reply of 9 swaps 7 for 9.
        m_shown.remove(replaces);
        m_shown.insert(reply.value(), notice);
    });
}

void DesktopNotifier::ShowBalloon(const Notice &notice)
{
    m_balloonWindow = notice.window;
    m_tray.ShowNotification(notice.sender, notice.body);
}

void DesktopNotifier::ServiceActionInvoked(uint id, const QString &action)
{
    const auto it = m_shown.constFind(id);
    // Only a click on the body of a notice still in m_shown raises anything.
    if (it == m_shown.cend() || action != kDefaultAction)
        return;
    if (it->window)
        Raise(it->window);
}

// The closing reason is ignored: any closed notice can no longer be replaced or clicked.
void DesktopNotifier::ServiceNotificationClosed(uint id, uint)
{
    m_shown.remove(id);
}

void DesktopNotifier::Raise(QWidget *window)
{
    // A minimized window is restored before it is raised and activated.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}
