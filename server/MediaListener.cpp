#include "MediaListener.h"

#include "ServerLog.h"

#include <QTcpSocket>

MediaListener::MediaListener(const QString &kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    connect(&m_server, &QTcpServer::newConnection, this, &MediaListener::Accept);
}

bool MediaListener::Listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void MediaListener::Accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        const QString peer =
            QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        LogLine(QStringLiteral("%1 peer=%2 connected (held until media relaying exists)").arg(m_kind, peer));
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, socket, [socket, peer, kind = m_kind] {
            LogLine(QStringLiteral("%1 peer=%2 closed").arg(kind, peer));
            socket->deleteLater();
        });
    }
}
