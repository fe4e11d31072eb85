#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

// A voice or video port. Until media relaying arrives it accepts connections and holds
// them, reading and discarding what they send, so that a client's media links come up
// and stay up.
class MediaListener : public QObject
{
    Q_OBJECT

public:
    MediaListener(const QString &kind, QObject *parent = nullptr);

    bool Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const { return m_server.serverPort(); }
    QString ErrorString() const { return m_server.errorString(); }

private:
    void Accept();

    QString m_kind;
    QTcpServer m_server;
};
