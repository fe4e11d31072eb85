#include "ClientConnection.h"

#include "ServerLog.h"
#include "ServerSettings.h"
#include "WireCodec.h"

#include <QTcpSocket>

ClientConnection::ClientConnection(QTcpSocket *socket, quint64 id, const ServerSettings &settings,
                                   const QElapsedTimer &clock, QObject *parent)
    : QObject(parent), m_socket(socket), m_id(id), m_settings(settings), m_clock(clock),
      m_rate(settings.RequestsPerSecond, settings.RequestBurst)
{
    m_socket->setParent(this);
    m_address = m_socket->peerAddress().toString();
    m_peer = QStringLiteral("%1:%2").arg(m_address).arg(m_socket->peerPort());
    m_frames.SetMaxBody(settings.MaxFrameBytes);
    m_lastTrafficMs = m_clock.elapsed();

    connect(m_socket, &QTcpSocket::readyRead, this, &ClientConnection::ReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientConnection::SocketGone);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ClientConnection::BytesWritten);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            SocketGone();
    });

    m_handshakeDeadline.setSingleShot(true);
    m_handshakeDeadline.setInterval(int(settings.HandshakeTimeoutSeconds * 1000));
    connect(&m_handshakeDeadline, &QTimer::timeout, this,
            [this] { Close(QStringLiteral("refused: no handshake in time"), false); });
    m_handshakeDeadline.start();
}

ClientConnection::~ClientConnection()
{
    m_socket->disconnect(this);
}

void ClientConnection::Log(const QString &text) const
{
    QString who = QStringLiteral("conn=%1 peer=%2").arg(m_id).arg(m_peer);
    if (m_session)
        who += QStringLiteral(" name=%1").arg(LogSafe(m_session->Account.Name));
    LogLine(who + u' ' + text);
}

void ClientConnection::ReadyRead()
{
    const QByteArray chunk = m_socket->readAll();
    if (m_stage == Stage::Closed)
        return;
    m_frames.Feed(chunk, [this](const QByteArray &body) {
        HandleBody(body);
        return m_stage != Stage::Closed;
    });
    if (m_stage != Stage::Closed && m_frames.Exceeded())
        Close(QStringLiteral("refused: a frame over %1 bytes").arg(m_settings.MaxFrameBytes), false);
    if (OnChunkHandled)
        OnChunkHandled(*this);
}

void ClientConnection::HandleBody(const QByteArray &body)
{
    // Bodies of three bytes or less are wire text as they stand, as on the client.
    std::optional<QByteArray> opened = OpenFrameBody(body);
    if (!opened) {
        Log(QStringLiteral("refused: an envelope whose key is not digits; the frame is dropped"));
        return;
    }
    QByteArray &text = *opened;
    WireMessage message;
    while (m_stage != Stage::Closed && NextWireMessage(text, message))
        Accept(std::move(message));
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
    if (!m_rate.Take(m_lastTrafficMs)) {
        Close(QStringLiteral("refused: more requests than %1 a second").arg(m_settings.RequestsPerSecond),
              false);
        return;
    }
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
}

void ClientConnection::HandshakeAccepted()
{
    if (m_stage != Stage::AwaitingHandshake)
        return;
    m_stage = Stage::Ready;
    m_handshakeDeadline.stop();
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
    const QByteArray frame = SealRequest(wireText);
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
    const qint64 accepted = m_socket->write(frame);
    if (accepted > 0)
        m_queuedBytes += accepted;
    if (m_socket->bytesToWrite() > m_settings.MaxOutputBytes)
        Close(QStringLiteral("refused: more than %1 bytes unsent").arg(m_settings.MaxOutputBytes), false);
}

void ClientConnection::BytesWritten(qint64 bytes)
{
    m_writtenBytes += bytes;
    if (OnWritten)
        OnWritten(*this);
}

void ClientConnection::Close(const QString &reason, bool graceful)
{
    if (m_stage == Stage::Closed)
        return;
    m_stage = Stage::Closed;
    m_handshakeDeadline.stop();
    m_held.clear();
    Log(QStringLiteral("closed: %1").arg(reason));
    if (graceful && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost(); // what was written goes out first
        // A peer that never reads would keep the socket forever.
        QTimer::singleShot(5000, this, [this] { m_socket->abort(); });
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            SocketGone();
        return;
    }
    m_socket->abort();
    SocketGone();
}

void ClientConnection::SocketGone()
{
    if (m_goneReported)
        return;
    m_goneReported = true;
    if (m_stage != Stage::Closed) {
        m_stage = Stage::Closed;
        m_handshakeDeadline.stop();
        m_held.clear();
        Log(QStringLiteral("closed: the peer went away"));
    }
    // The owner learns of it from the event loop, never from inside a handler that is
    // still using this connection or its neighbours.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnClosed)
                OnClosed(*this);
        },
        Qt::QueuedConnection);
}
