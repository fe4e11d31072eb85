#include "ClientConnection.h"

#include "ServerLog.h"
#include "ServerSettings.h"
#include "EnvelopeKeys.h"
#include "WireCodec.h"
#include "net/LinkOutbox.h"
#include "net/TextLink.h"

ClientConnection::ClientConnection(std::shared_ptr<TextLink> link, LinkOutbox &outbox, const QString &address,
                                   quint16 port, const ServerSettings &settings, const QElapsedTimer &clock,
                                   QObject *parent)
    : QObject(parent), m_link(std::move(link)), m_outbox(outbox), m_id(m_link->Id()), m_settings(settings),
      m_clock(clock), m_peer(QStringLiteral("%1:%2").arg(address).arg(port)), m_address(address)
{
    m_lastTrafficMs = m_clock.elapsed();
}

ClientConnection::~ClientConnection() = default;

void ClientConnection::Log(const QString &text) const
{
    QString who = QStringLiteral("conn=%1 peer=%2").arg(m_id).arg(m_peer);
    if (m_session)
        who += QStringLiteral(" name=%1").arg(LogSafe(m_session->Account.Name));
    LogLine(who + u' ' + text);
}

void ClientConnection::Received(std::vector<WireMessage> &messages, const QStringList &notes)
{
    for (const QString &note : notes)
        Log(note);
    for (WireMessage &message : messages) {
        if (m_stage == Stage::Closed)
            break;
        Accept(std::move(message));
    }
    if (OnChunkHandled)
        OnChunkHandled(*this);
    // The I/O thread reads this client again only now: what it sends while the main
    // thread is busy waits in the system's buffers, not in the server's memory. While
    // a write of its own is under way (busy) the next read waits for it too: a member
    // who sends quickly while the database is slow would otherwise pile requests up
    // past the held limit and be disconnected.
    if (m_stage == Stage::Closed)
        return;
    if (m_busy)
        m_readDeferred = true;
    else
        m_outbox.Resume(m_link);
}

bool ClientConnection::MustHold(const WireMessage &message) const
{
    if (m_busy)
        return true;
    return m_stage == Stage::AwaitingHandshake && message.Command != u"CLIENT_SHAKE_HAND";
}

void ClientConnection::Accept(WireMessage message)
{
    m_lastTrafficMs = m_clock.elapsed();
    // The handshake is what releases the held requests, so it never waits behind them.
    const bool releases =
        m_stage == Stage::AwaitingHandshake && !m_busy && message.Command == u"CLIENT_SHAKE_HAND";
    if (!releases && (!m_held.isEmpty() || MustHold(message))) {
        if (m_held.size() >= m_settings.MaxHeldRequests) {
            Close(QStringLiteral("refused: more than %1 requests waiting").arg(m_settings.MaxHeldRequests),
                  false);
            return;
        }
        m_held.append(std::move(message));
        return;
    }
    Deliver(message);
}

void ClientConnection::Deliver(const WireMessage &message)
{
    if (OnMessage)
        OnMessage(*this, message);
}

void ClientConnection::ReplayHeld()
{
    if (m_replaying)
        return;
    m_replaying = true;
    while (!m_held.isEmpty() && m_stage == Stage::Ready && !m_busy)
        Deliver(m_held.takeFirst());
    m_replaying = false;
    if (m_readDeferred && !m_busy && m_stage != Stage::Closed) {
        m_readDeferred = false;
        m_outbox.Resume(m_link);
    }
}

void ClientConnection::HandshakeAccepted()
{
    if (m_stage != Stage::AwaitingHandshake)
        return;
    m_stage = Stage::Ready;
    m_readySinceMs = m_clock.elapsed();
    m_outbox.HandshakeDone(m_link);
    ReplayHeld();
}

void ClientConnection::SetBusy(bool busy)
{
    m_busy = busy;
    if (!busy)
        ReplayHeld();
}

void ClientConnection::Send(const QByteArray &wireText)
{
    if (m_stage == Stage::Closed)
        return;
    const QByteArray frame = SealingKey::Shared().SealRequest(wireText);
    if (frame.isEmpty()) {
        Log(QStringLiteral("dropped an answer too long for one frame"));
        return;
    }
    SendFrame(frame);
}

void ClientConnection::SendFrame(const QByteArray &frame)
{
    if (m_stage == Stage::Closed)
        return;
    m_queuedBytes += frame.size();
    m_outbox.Send(m_link, frame);
}

void ClientConnection::SendFrameSoon(const QByteArray &frame)
{
    if (m_stage == Stage::Closed)
        return;
    m_queuedBytes += frame.size();
    m_outbox.SendSoon(m_link, frame);
}

void ClientConnection::Written(qint64 totalBytes)
{
    if (totalBytes <= m_writtenBytes)
        return;
    m_writtenBytes = totalBytes;
    if (OnWritten)
        OnWritten(*this);
}

void ClientConnection::EndStage()
{
    m_stage = Stage::Closed;
    m_held.clear();
}

void ClientConnection::Close(const QString &reason, bool graceful)
{
    if (m_stage == Stage::Closed)
        return;
    EndStage();
    Log(QStringLiteral("closed: %1").arg(reason));
    m_outbox.Close(m_link, graceful);
}

void ClientConnection::LinkGone(const QString &reason)
{
    if (m_goneReported)
        return;
    m_goneReported = true;
    if (m_stage != Stage::Closed) {
        EndStage();
        Log(QStringLiteral("closed: %1").arg(reason.isEmpty() ? QStringLiteral("the peer went away") : reason));
    }
    // A peer that only ended its input still reads: what was sent to it before now
    // leaves, then the link closes. A link already closed ignores this.
    m_outbox.Close(m_link, true);
    // The I/O thread's events are handled one at a time from the event loop, never from
    // inside a handler that is still using this connection or its neighbours.
    if (OnClosed)
        OnClosed(*this);
}
