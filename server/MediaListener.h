#pragma once

#include "net/AcceptLoop.h"

#include <QHostAddress>
#include <QString>

// A voice or video port. Until media relaying exists the port is bound (so that it is
// reserved and the login answer can name it) but keeps nothing: each connection is
// closed as soon as it is accepted, and logged.
class MediaListener
{
public:
    MediaListener(asio::io_context &context, const QString &kind);

    bool Listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 Port() const { return m_accept.Port(); }
    void Start();

private:
    asio::io_context &m_context;
    QString m_kind;
    AcceptLoop m_accept;
};
