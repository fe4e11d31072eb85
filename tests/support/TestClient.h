#pragma once

#include "ContactView.h"
#include "ParlomexVersion.h"
#include "TComClient.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <optional>

// A client of parlomexd for tests, on the real client link: it connects, shakes hands,
// logs in, sends requests, and keeps every message the server sent, in order. It
// answers the server's keep-alive as the client does, and keeps a ContactView of what
// the server told it.
class TestClient
{
public:
    static constexpr const char *kClientHandshake = "$5041524C";
    static constexpr const char *kServerHandshake = "$4F4D4558";
    static constexpr const char *kVersion = PARLOMEX_VERSION;

    bool AnswerKeepAlive = true;
    // The local address to connect from (any 127.x.y.z reaches a server on 127.0.0.1);
    // empty: the system's choice.
    QString LocalAddress;
    int KeepAlivesSeen = 0;
    ContactView View;
    TComClient Link;

    explicit TestClient(quint16 port)
    {
        Link.SetHost(QStringLiteral("127.0.0.1"));
        Link.SetPort(port);
        Link.OnRead = [this](const QByteArray &body) { Read(body); };
        Link.OnDisconnect = [this] {
            m_disconnected = true;
            m_shaken = false;
        };
    }

    bool Connect(int timeoutMs = 5000)
    {
        m_disconnected = false;
        m_shaken = false;
        if (LocalAddress.isEmpty()) {
            Link.SetActive(true);
        } else {
            // The link opens only an unbound socket, so a bound one is connected here;
            // its events still reach the link.
            if (!Link.Socket->bind(QHostAddress(LocalAddress)))
                return false;
            Link.Socket->connectToHost(QStringLiteral("127.0.0.1"), Link.Port());
        }
        return QTest::qWaitFor([&] { return Link.Active(); }, timeoutMs);
    }

    bool Connected() const { return Link.Active(); }
    bool WaitDisconnected(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return m_disconnected; }, timeoutMs);
    }

    // One envelope holding the messages given (BuildWireMessage texts, appended).
    void SendText(const QByteArray &wireText) { Link.SendRequest(wireText); }
    void Send(QStringView command, const QStringList &fields = {})
    {
        SendText(BuildWireMessage(command, fields));
    }
    // Bytes as they stand, for frames the real client would never write.
    void SendRaw(const QByteArray &bytes) { Link.Socket->write(bytes); }

    // The handshake and the version, as the client sends them on every connect; true
    // when the server answered with its own handshake text.
    bool Handshake(const QString &text = QString::fromLatin1(kClientHandshake))
    {
        Send(u"CLIENT_SHAKE_HAND", {text});
        Send(u"CLIENT_GETVER", {QString::fromLatin1(kVersion)});
        const std::optional<WireMessage> answer = Next(u"R_CLIENT_SHAKE_HAND");
        m_shaken = answer && answer->Field(1) == QString::fromLatin1(kServerHandshake);
        return m_shaken;
    }

    // The fresh login of 13 fields.
    static QByteArray FreshLogin(const QString &name, const QString &password)
    {
        return BuildWireMessage(
            u"Login", {name, password, QStringLiteral("0A1B2C3D4E5F"), QStringLiteral("neWss"),
                       QStringLiteral("For Logins"), QStringLiteral("id"), QStringLiteral("id"),
                       QStringLiteral("Linux"), QStringLiteral("BIOS"), QStringLiteral("4096 MB RAM"),
                       QStringLiteral("CPU"), QStringLiteral("127.0.0.1"), QString::fromLatin1(kVersion)});
    }
    // The automatic re-login of 4 fields.
    static QByteArray AutomaticLogin(const QString &name, const QString &password)
    {
        return BuildWireMessage(u"Login",
                                {name, password, QStringLiteral("0A1B2C3D4E5F"), QStringLiteral(" ")});
    }

    // Connects and shakes hands unless that is done, and logs in; the RLogin answer, or
    // nothing.
    std::optional<WireMessage> LogIn(const QString &name, const QString &password)
    {
        if (!Connected() && !Connect())
            return std::nullopt;
        if (!m_shaken && !Handshake())
            return std::nullopt;
        SendText(FreshLogin(name, password));
        return Next(u"RLogin");
    }

    // Logs in and fetches the contact list as the client does two seconds after login.
    bool LogInWithList(const QString &name, const QString &password)
    {
        const std::optional<WireMessage> answer = LogIn(name, password);
        if (!answer || answer->Field(1) != u"OK")
            return false;
        SendText(BuildWireMessage(u"GetAllOnLine", {name}) + BuildWireMessage(u"GetCList", {name}));
        return Sync();
    }

    // Waits for the next message of that command that no call has taken yet, and takes
    // it.
    std::optional<WireMessage> Next(QStringView command, int timeoutMs = 10000)
    {
        std::optional<WireMessage> found;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < m_messages.size(); ++i) {
                    if (m_messages.at(i).Command == command) {
                        found = m_messages.takeAt(i);
                        return true;
                    }
                }
                return !Connected() && m_disconnected;
            },
            timeoutMs);
        return found;
    }

    // Every message of that command received so far, taken.
    QList<WireMessage> TakeAll(QStringView command)
    {
        QList<WireMessage> taken;
        for (qsizetype i = 0; i < m_messages.size();) {
            if (m_messages.at(i).Command == command)
                taken << m_messages.takeAt(i);
            else
                ++i;
        }
        return taken;
    }

    // The commands received and not taken, in order (keep-alives left out).
    QStringList Pending() const
    {
        QStringList commands;
        for (const WireMessage &m : m_messages)
            commands << m.Command;
        return commands;
    }
    void Clear() { m_messages.clear(); }

    // A round trip: once the answer is back, the server has handled everything this
    // client sent before, and everything the server wrote to it before has arrived.
    bool Sync(int timeoutMs = 10000)
    {
        const int before = m_versionAnswers;
        Send(u"CLIENT_GETVER", {QString::fromLatin1(kVersion)});
        return QTest::qWaitFor([&] { return m_versionAnswers > before || m_disconnected; }, timeoutMs) &&
               m_versionAnswers > before;
    }

private:
    void Read(const QByteArray &body)
    {
        std::optional<QByteArray> opened = OpenFrameBody(body);
        if (!opened)
            return;
        QByteArray &text = *opened;
        WireMessage message;
        while (NextWireMessage(text, message)) {
            View.Apply(message);
            if (message.Command == u"p") {
                ++KeepAlivesSeen;
                if (AnswerKeepAlive)
                    Send(u"p", {View.OwnName});
                continue;
            }
            if (message.Command == u"R_CLIENT_GETVER")
                ++m_versionAnswers;
            m_messages << message;
        }
    }

    QList<WireMessage> m_messages;
    int m_versionAnswers = 0;
    bool m_disconnected = false;
    bool m_shaken = false; // the handshake was answered on this connection
};
