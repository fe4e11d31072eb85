#include "LinkSocket.h"

#include <QPointer>
#include <QTcpSocket>
#include <QtDebug>

LinkSocket::LinkSocket(QObject *parent) : QObject(parent), Socket(new QTcpSocket(this))
{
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
        if (state == QAbstractSocket::ClosingState)
            Socket->abort();
        else if (state != QAbstractSocket::UnconnectedState)
            return;
        ++m_generation;
        ResetReassembly();
        Socket->connectToHost(m_host.isEmpty() ? m_address : m_host, m_port);
        return;
    }
    switch (Socket->state()) {
    case QAbstractSocket::ConnectedState:
        Socket->disconnectFromHost(); // sends what is written, then closes
        break;
    case QAbstractSocket::UnconnectedState:
        break;
    default:
        Socket->abort();
        break;
    }
}

QByteArray LinkSocket::ProxyConnectRequest(const QString &targetHost, const QString &targetPort, bool auth,
                                           const QString &user, const QString &password)
{
    QByteArray request = "CONNECT " + targetHost.toUtf8() + ':' + targetPort.toUtf8() + " HTTP/1.0\r\n";
    if (auth)
        request +=
            "Proxy-Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n";
    request += "User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n\r\n";
    return request;
}

void LinkSocket::BringUp()
{
    m_active = true;
    Fire(OnConnect);
}

void LinkSocket::FailLink()
{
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

void LinkSocket::SocketReadyRead()
{
    const QByteArray chunk = Socket->readAll();
    if (!chunk.isEmpty())
        HandleChunk(chunk);
}

void LinkSocket::SocketDisconnected()
{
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
