#include "ConversationRegistry.h"
#include "ConversationWindows.h"
#include "DesktopNotifier.h"
#include "MainFormClient.h"
#include "NotificationsPage.h"
#include "ServerProcess.h"
#include "SessionBus.h"
#include "TConfigForm.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TMsgForm.h"
#include "TestClient.h"
#include "TranscriptView.h"
#include "TrayIcon.h"
#include "UserSettings.h"

#include <QCheckBox>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

namespace {

const QString kServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString kServicePath = QStringLiteral("/org/freedesktop/Notifications");

// One Notify call as the service received it.
struct NotifyCall
{
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    uint id = 0; // the id the service answered with
};

} // namespace

// The desktop's notification service, as small as the client needs: it records every
// notice and says what it can do; the test plays the user's click through its signal.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    QList<NotifyCall> calls;
    QStringList capabilities;
    uint lastId = 0;
};

class NotificationServiceAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServiceAdaptor(NotificationService *service)
        : QDBusAbstractAdaptor(service), m_service(service)
    {
    }

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        return m_service->capabilities;
    }

    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &, int)
    {
        const uint id = replacesId ? replacesId : ++m_service->lastId;
        m_service->calls << NotifyCall{appName, replacesId, summary, body, actions, id};
        return id;
    }

    void CloseNotification(uint id)
    {
        Q_EMIT NotificationClosed(id, 3);
    }

    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("recording notification service");
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    NotificationService *m_service;
};

// Listens on the client's own connection (the session bus of the process).
class SignalProbe : public QObject
{
    Q_OBJECT

public:
    QList<uint> closed;

public Q_SLOTS:
    void Closed(uint id, uint)
    {
        closed << id;
    }
};

namespace {

// The whole client logged in, with its conversation windows.
struct Receiver
{
    Client client;
    std::unique_ptr<ConversationWindows> windows;

    explicit Receiver(quint16 port) : client(port) {}

    bool LogIn(const QString &name, const QString &password)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, password);
        if (!client.WaitLoggedIn())
            return false;
        windows = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                        *client.window, [](const QString &) { return false; });
        return true;
    }

    TMsgForm *WindowOf(const QString &peer) { return windows->Registry().WindowOfPeer(peer); }

    // Waits for the message's line in the sender's window.
    bool WaitLine(const QString &peer, int lines)
    {
        return QTest::qWaitFor([&] {
            const TMsgForm *window = WindowOf(peer);
            return window && window->ChMemo->Lines().size() == lines;
        });
    }
};

} // namespace

class TestArrivalNotice : public QObject
{
    Q_OBJECT

private:
    SessionBus m_bus;
    std::unique_ptr<ServerProcess> m_server;
    NotificationService m_service;
    SignalProbe m_probe;
    std::unique_ptr<QDBusConnection> m_serviceConnection;

    quint16 Port() const { return m_server->TextPort(); }

    // The service takes the well-known name (on a connection of its own, so that the
    // client's calls cross the bus as they do on a desktop).
    bool ServeName(const QStringList &capabilities)
    {
        m_service.capabilities = capabilities;
        return m_serviceConnection->registerService(kServiceName);
    }

    void Send(TestClient &bob, const QString &html)
    {
        bob.Send(u"PrivMsg", {QStringLiteral("alice"), QStringLiteral("bob"), html, QStringLiteral("msg1")});
    }

    // The service's signals reach the client's connection in the order they were sent:
    // once a marker sent after them has arrived there, the client has had them all.
    bool SignalsDelivered()
    {
        const uint marker = 1000000 + m_probe.closed.size();
        Q_EMIT m_service.findChild<NotificationServiceAdaptor *>()->NotificationClosed(marker, 0);
        return QTest::qWaitFor([&] { return m_probe.closed.contains(marker); });
    }

    void Click(uint id)
    {
        auto *adaptor = m_service.findChild<NotificationServiceAdaptor *>();
        Q_EMIT adaptor->ActionInvoked(id, QStringLiteral("default"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.Start());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_serviceConnection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("notification-service")));
        QVERIFY(m_serviceConnection->isConnected());
        // Both ends are on the test's own bus.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(m_serviceConnection->baseService()));
        new NotificationServiceAdaptor(&m_service);
        QVERIFY(m_serviceConnection->registerObject(kServicePath, &m_service));
        QVERIFY(QDBusConnection::sessionBus().connect(kServiceName, kServicePath, kServiceName,
                                                      QStringLiteral("NotificationClosed"), &m_probe,
                                                      SLOT(Closed(uint, uint))));

        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->AddAccount(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        QVERIFY(m_server->AddAccount(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        QVERIFY(m_server->AddContact(QStringLiteral("alice"), QStringLiteral("bob")));
        QVERIFY(m_server->AddContact(QStringLiteral("bob"), QStringLiteral("alice")));
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    void cleanup()
    {
        m_serviceConnection->unregisterService(kServiceName);
        m_service.calls.clear();
    }

    void cleanupTestCase()
    {
        m_serviceConnection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    }

    // The body: the message as a notice can show it.
    void plainBody_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("body");
        QTest::newRow("markup") << "<font color=\"#ff0000\"><b>Lunch</b> at <i>one</i></font>"
                                << "Lunch at one";
        QTest::newRow("pictures") << "look <img src=\"http://127.0.0.1:1/smile.gif\"> here<img src=\"x.gif\">"
                                  << "look here";
        QTest::newRow("only a picture") << "<img src=\"x.gif\">" << "";
        QTest::newRow("entities") << "a &lt;b&gt; &amp; c&nbsp;d" << "a <b> & c d";
        QTest::newRow("line breaks") << "one<br>two<br> <p>three</p>" << "one two three";
        QTest::newRow("100 characters") << QString(100, u'x') << QString(100, u'x');
        QTest::newRow("longer") << QStringLiteral("word ").repeated(40)
                                << QStringLiteral("word ").repeated(20).left(100);
        QTest::newRow("markup beyond the cut") << QString(98, u'x') + "<b>yz</b>tail" << QString(98, u'x') + "yz";
        // U+1F600 is two UTF-16 units; the cut never leaves half of it.
        QTest::newRow("no half character") << QString(99, u'x') + QString::fromUcs4(U"\U0001F600")
                                           << QString(99, u'x');
    }

    void plainBody()
    {
        QFETCH(QString, html);
        QFETCH(QString, body);
        QCOMPARE(DesktopNotifier::PlainBody(html), body);
    }

    // A message for a member without a window: its window opens minimized and the
    // service gets one notice: the sender as title, the start of the text as body,
    // escaped only for a service that reads markup.
    void noticeThroughTheService_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("body");
        const QString html = QStringLiteral("<b>Lunch</b> at <i>one</i>? <img src=\"http://127.0.0.1:1/a.gif\">"
                                            "&lt;soon&gt; &amp; quick");
        QTest::newRow("plain-text service")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body")} << html
            << QStringLiteral("Lunch at one? <soon> & quick");
        QTest::newRow("markup service")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")} << html
            << QStringLiteral("Lunch at one? &lt;soon&gt; &amp; quick");
        QTest::newRow("long message") << QStringList{QStringLiteral("actions"), QStringLiteral("body")}
                                      << QStringLiteral("%1 and more").arg(QString(120, u'a'))
                                      << QString(100, u'a');
    }

    void noticeThroughTheService()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, html);
        QFETCH(QString, body);
        QVERIFY(ServeName(capabilities));
        Receiver alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));

        Send(bob, html);
        QVERIFY(alice.WaitLine(QStringLiteral("bob"), 1));
        QVERIFY(alice.WindowOf(QStringLiteral("bob"))->isMinimized());
        QVERIFY(QTest::qWaitFor([&] { return !m_service.calls.isEmpty(); }));
        QCOMPARE(m_service.calls.size(), 1);
        const NotifyCall &call = m_service.calls.first();
        QCOMPARE(call.appName, QStringLiteral("Parlomex"));
        QCOMPARE(call.summary, QStringLiteral("bob"));
        QCOMPARE(call.body, body);
        QCOMPARE(call.replacesId, 0u);
        QVERIFY(call.actions.contains(QStringLiteral("default")));
        // The service took it: no balloon besides.
        QCOMPARE(alice.client.dm->Tray()->LastNotification().title, QString());
    }

    // The sender's next message takes the place of the notice; a click on it brings the
    // minimized window to the front.
    void clickRaisesTheWindow()
    {
        QVERIFY(ServeName({QStringLiteral("actions"), QStringLiteral("body")}));
        Receiver alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));

        Send(bob, QStringLiteral("first"));
        QVERIFY(QTest::qWaitFor([&] { return m_service.calls.size() == 1; }));
        Send(bob, QStringLiteral("second"));
        QVERIFY(QTest::qWaitFor([&] { return m_service.calls.size() == 2; }));
        QCOMPARE(m_service.calls.at(1).body, QStringLiteral("second"));
        QCOMPARE(m_service.calls.at(1).replacesId, m_service.calls.at(0).id);

        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window->isMinimized());
        // Another action, or a notice the client did not send, leaves the window alone.
        auto *adaptor = m_service.findChild<NotificationServiceAdaptor *>();
        Q_EMIT adaptor->ActionInvoked(m_service.calls.at(1).id, QStringLiteral("other"));
        Q_EMIT adaptor->ActionInvoked(m_service.calls.at(1).id + 100, QStringLiteral("default"));
        QVERIFY(SignalsDelivered());
        QVERIFY(window->isMinimized());

        Click(m_service.calls.at(1).id);
        QVERIFY(QTest::qWaitFor([&] { return !window->isMinimized(); }));
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // With the setting off (the settings window's Notifications page, applied), an
    // arrival sends nothing anywhere; on again, the next one is told.
    void settingOffSendsNothing()
    {
        QVERIFY(ServeName({QStringLiteral("actions"), QStringLiteral("body")}));
        Receiver alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));

        auto *config = new TConfigForm(*alice.client.dm, alice.client.dialogs);
        config->show();
        QCheckBox *box = config->Notifications()->chkArrivalNotices;
        QVERIFY(box->isChecked());
        box->click();
        QTest::mouseClick(config->OkBut, Qt::LeftButton);
        QVERIFY(!UserSettings(alice.client.folder).ArrivalNotices());

        Send(bob, QStringLiteral("unannounced"));
        QVERIFY(alice.WaitLine(QStringLiteral("bob"), 1));

        // The next opening of the settings window shows the stored choice; turned on again.
        config = new TConfigForm(*alice.client.dm, alice.client.dialogs);
        config->show();
        box = config->Notifications()->chkArrivalNotices;
        QVERIFY(!box->isChecked());
        box->click();
        QTest::mouseClick(config->OkBut, Qt::LeftButton);

        Send(bob, QStringLiteral("announced"));
        QVERIFY(alice.WaitLine(QStringLiteral("bob"), 2));
        // Had the first arrival been told, its notice would have reached the service first.
        QVERIFY(QTest::qWaitFor([&] { return !m_service.calls.isEmpty(); }));
        QCOMPARE(m_service.calls.first().body, QStringLiteral("announced"));
        QCOMPARE(alice.client.dm->Tray()->LastNotification().title, QString());
    }

    // Without a notification service (none at all, or the one that was there has gone)
    // the tray's balloon tells, with the same title and body; a click on it brings the
    // window to the front.
    void balloonWithoutService_data()
    {
        QTest::addColumn<bool>("serviceAtFirst");
        QTest::newRow("no service") << false;
        QTest::newRow("service gone") << true;
    }

    void balloonWithoutService()
    {
        QFETCH(bool, serviceAtFirst);
        if (serviceAtFirst)
            QVERIFY(ServeName({QStringLiteral("actions"), QStringLiteral("body")}));
        Receiver alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        TrayIcon *tray = alice.client.dm->Tray();

        if (serviceAtFirst) {
            Send(bob, QStringLiteral("while served"));
            QVERIFY(QTest::qWaitFor([&] { return m_service.calls.size() == 1; }));
            QVERIFY(m_serviceConnection->unregisterService(kServiceName));
        }
        Send(bob, QStringLiteral("<b>Are</b> you there? &amp;"));
        QVERIFY(QTest::qWaitFor([&] { return !tray->LastNotification().title.isEmpty(); }));
        QCOMPARE(tray->LastNotification().title, QStringLiteral("bob"));
        QCOMPARE(tray->LastNotification().text, QStringLiteral("Are you there? &"));

        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window->isMinimized());
        // The user's click on the balloon, as the platform reports it.
        auto *icon = tray->findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        Q_EMIT icon->messageClicked();
        QVERIFY(QTest::qWaitFor([&] { return !window->isMinimized(); }));
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
};

QTEST_MAIN(TestArrivalNotice)
#include "tst_arrivalnotice.moc"
