#pragma once

#include "Session.h"
#include "WireMessage.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class LinkOutbox;
class TextLink;
struct ServerSettings;

// One client on the text port, as the services on the main thread see it. The socket
// itself lives on an I/O thread (TextLink), which frames, budgets and opens what the
// client sends and writes what it is sent; this side receives the opened messages one
// read at a time, hands them to the owner in order, seals answers and passes the
// frames over, and keeps the session.
//
// Messages are held, in order, until the handshake is right (the client's automatic
// re-login travels before its handshake) and while the owner has marked the
// connection busy (a login being checked); they are handed on when that ends.
class ClientConnection : public QObject
{
    Q_OBJECT

public:
    enum class Stage
    {
        AwaitingHandshake,
        Ready,
        Closed
    };

    std::function<void(ClientConnection &, const WireMessage &)> OnMessage;
    std::function<void(ClientConnection &)> OnChunkHandled; // after each read, for deferred work
    std::function<void(ClientConnection &)> OnClosed;       // once, when the socket has gone
    std::function<void(ClientConnection &)> OnWritten;      // output went to the system

    ClientConnection(std::shared_ptr<TextLink> link, LinkOutbox &outbox, const QString &address, quint16 port,
                     const ServerSettings &settings, const QElapsedTimer &clock, QObject *parent = nullptr);
    ~ClientConnection() override;

    quint64 Id() const { return m_id; }
    QString Peer() const { return m_peer; }
    QString PeerAddress() const { return m_address; }
    Stage CurrentStage() const { return m_stage; }

    // The handshake was right: held messages go on.
    void HandshakeAccepted();
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }

    Session *CurrentSession() const { return m_session.get(); }
    void StartSession(std::unique_ptr<Session> session) { m_session = std::move(session); }
    std::unique_ptr<Session> TakeSession() { return std::move(m_session); }

    // Seals wire text into one envelope and writes it.
    void Send(const QByteArray &wireText);
    // Writes a frame sealed once for several receivers: the bytes are shared, not copied.
    void SendFrame(const QByteArray &frame);
    // The same, for a frame that may wait a moment to leave with others (a room's
    // chat): many messages to one connection then cost one write.
    void SendFrameSoon(const QByteArray &frame);

    qint64 IdleMs() const { return m_clock.elapsed() - m_lastTrafficMs; }
    // Since the handshake was accepted; 0 before it.
    qint64 SinceHandshakeMs() const { return m_stage == Stage::AwaitingHandshake ? 0 : m_clock.elapsed() - m_readySinceMs; }

    // Output counted since the connection opened: bytes handed to the I/O thread, and of
    // those the ones it has written to the system. A frame whose last byte lies at or
    // below WrittenBytes() has left the server.
    qint64 QueuedBytes() const { return m_queuedBytes; }
    qint64 WrittenBytes() const { return m_writtenBytes; }
    qint64 UnsentBytes() const { return m_queuedBytes - m_writtenBytes; }

    // graceful: what was written goes out first.
    void Close(const QString &reason, bool graceful);

    // "conn=ID peer=ADDR:PORT [name=NAME] " + text, to the log.
    void Log(const QString &text) const;

    // From the I/O thread's events, on the main thread.
    void Received(std::vector<WireMessage> &messages, const QStringList &notes);
    void Written(qint64 totalBytes);
    void LinkGone(const QString &reason);

private:
    void Accept(WireMessage message);
    void Deliver(const WireMessage &message);
    void ReplayHeld();
    bool MustHold(const WireMessage &message) const;
    void EndStage();

    std::shared_ptr<TextLink> m_link;
    LinkOutbox &m_outbox;
    const quint64 m_id;
    const ServerSettings &m_settings;
    const QElapsedTimer &m_clock;
    QString m_peer;
    QString m_address;
    Stage m_stage = Stage::AwaitingHandshake;
    bool m_busy = false;
    bool m_replaying = false;
    bool m_readDeferred = false; // a read finished while busy: the link reads again once not
    bool m_goneReported = false;
    QList<WireMessage> m_held;
    qint64 m_lastTrafficMs = 0;
    qint64 m_readySinceMs = 0;
    qint64 m_queuedBytes = 0;
    qint64 m_writtenBytes = 0;
    std::unique_ptr<Session> m_session;
};
