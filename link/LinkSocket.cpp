/*
 * Wires a QSslSocket's signals to the link's steps. When the socket connects, the link either
 * sends the proxy request or calls BringUp. With UseTls, BringUp first runs the handshake, and the
 * link comes up in OnConnect only after SocketEncrypted has checked the certificate. Read chunks
 * go to the subclass's HandleChunk, and a disconnect resets reassembly and runs OnDisconnect.
 * m_generation advances on every reopen and every disconnect, which lets Fire tell its caller that
 * a handler changed the link.
 */
#include "LinkSocket.h"

#include <QPointer>
#include "TlsTrust.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QtDebug>

LinkSocket::LinkSocket(QObject *parent) : QObject(parent), Socket(new QSslSocket(this))
{
    connect(Tls(), &QSslSocket::sslErrors, this, &LinkSocket::SocketSslErrors);
    connect(Tls(), &QSslSocket::encrypted, this, &LinkSocket::SocketEncrypted);
    connect(Socket, &QTcpSocket::connected, this, &LinkSocket::SocketConnected);
    connect(Socket, &QTcpSocket::readyRead, this, &LinkSocket::SocketReadyRead);
    connect(Socket, &QTcpSocket::disconnected, this, &LinkSocket::SocketDisconnected);
    connect(Socket, &QTcpSocket::errorOccurred, this, &LinkSocket::SocketError);
    connect(Socket, &QTcpSocket::stateChanged, this, &LinkSocket::SocketStateChanged);
}

LinkSocket::~LinkSocket()
{
    // The owner is going away: no event may reach it from the closing socket.
    Socket->disconnect(this);
}

void LinkSocket::SetActive(bool active)
{
    if (active) {
        const QAbstractSocket::SocketState state = Socket->state();
        // A closing socket is aborted so a new connection can start at once; a socket that is open
        // or opening is left alone.
        if (state == QAbstractSocket::ClosingState)
            Socket->abort();
        else if (state != QAbstractSocket::UnconnectedState)
            return;
        ++m_generation;
        ResetReassembly();
        // The host name wins over the address when both are set.
        Socket->connectToHost(m_host.isEmpty() ? m_address : m_host, m_port);
        return;
    }
    switch (Socket->state()) {
    case QAbstractSocket::ConnectedState:
        Socket->disconnectFromHost(); // sends what is written, then closes
        break;
    case QAbstractSocket::UnconnectedState:
        break;
    // Lookup, connecting and the other states short of connected are dropped at once.
    default:
        Socket->abort();
        break;
    }
}

QByteArray LinkSocket::ProxyConnectRequest(const QString &targetHost, const QString &targetPort, bool auth,
                                           const QString &user, const QString &password)
{
    // For target host h and port 80, the first line is "CONNECT h:80 HTTP/1.0" followed by CR LF.
    QByteArray request = "CONNECT " + targetHost.toUtf8() + ':' + targetPort.toUtf8() + " HTTP/1.0\r\n";
    if (auth)
        request +=
            "Proxy-Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n";
    request += "User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n\r\n";
    return request;
}

QSslSocket *LinkSocket::Tls() const
{
    return static_cast<QSslSocket *>(Socket);
}

QString LinkSocket::ServerName() const
{
    // The pin name is TrustName if set, otherwise the tunnel target when proxied, otherwise the
    // host (or address) and port.
    if (!TrustName.isEmpty())
        return TrustName;
    if (UseProxy)
        return TargetHost + u':' + TargetPort;
    return (m_host.isEmpty() ? m_address : m_host) + u':' + QString::number(m_port);
}

void LinkSocket::BringUp()
{
    // The first call starts the handshake and returns; SocketEncrypted calls again once the link
    // is encrypted, and the link then comes up.
    if (UseTls && !Tls()->isEncrypted()) {
        // The link comes up once the handshake has ended and the certificate is taken.
        QSslConfiguration configuration = Tls()->sslConfiguration();
        configuration.setProtocol(QSsl::TlsV1_2OrLater);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        Tls()->setSslConfiguration(configuration);
        // When proxied, the certificate is checked against the target, not the proxy.
        Tls()->setPeerVerifyName(UseProxy ? TargetHost : (m_host.isEmpty() ? m_address : m_host));
        Tls()->startClientEncryption();
        return;
    }
    m_active = true;
    Fire(OnConnect);
}

void LinkSocket::FailLink()
{
    // abort can emit disconnected at once, which runs OnDisconnect first; the guard skips OnError
    // if that destroyed the link.
    const QPointer<LinkSocket> alive(this);
    if (Socket->state() == QAbstractSocket::ConnectedState)
        Socket->abort();
    if (alive)
        Fire(OnError);
}

void LinkSocket::SocketConnected()
{
    m_tcpOpen = true;
    if (UseProxy)
        Socket->write(ProxyConnectRequest(TargetHost, TargetPort, ProxyAuth, ProxyUser, ProxyPassword));
    else
        BringUp();
}

void LinkSocket::SocketSslErrors(const QList<QSslError> &errors)
{
    // Not ignored, the errors end the handshake and the socket reports a failure.
    if (!VerifyCertificate || (Trust && Trust->Check(ServerName(), Tls()->peerCertificate(), errors)))
        Tls()->ignoreSslErrors(errors);
}

void LinkSocket::SocketEncrypted()
{
    // A certificate an authority vouches for raises no error: the pin is checked here.
    if (VerifyCertificate && !(Trust ? Trust->Check(ServerName(), Tls()->peerCertificate(), {})
                                     : Tls()->sslHandshakeErrors().isEmpty())) {
        FailLink();
        return;
    }
    BringUp();
}

void LinkSocket::SocketReadyRead()
{
    const QByteArray chunk = Socket->readAll();
    if (!chunk.isEmpty())
        HandleChunk(chunk);
}

void LinkSocket::SocketDisconnected()
{
    // Only a connection that reached connected reports a disconnect, and only once.
    if (!m_tcpOpen)
        return;
    m_tcpOpen = false;
    m_active = false;
    ++m_generation;
    ResetReassembly();
    Fire(OnDisconnect);
}

void LinkSocket::SocketError(QAbstractSocket::SocketError error)
{
    // An orderly close by the peer is not an error; the disconnect handling follows.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    FailLink();
}

void LinkSocket::SocketStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::HostLookupState)
        Fire(OnLookup);
    else if (state == QAbstractSocket::ConnectingState)
        Fire(OnConnecting);
}

void LinkSocket::ReportContained(const char *what) const
{
    qWarning("%s: an event handler failed and was stopped: %s", metaObject()->className(), what);
}
