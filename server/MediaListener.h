#pragma once

#include "net/AcceptLoop.h"

#include <QHostAddress>
#include <QString>

class IoThreads;

// A media port (voice, video). Each connection goes to the next I/O thread and is
// handed, on the accepting thread, to the port's owner (VoiceRelay, VideoRelay); a
// port without one closes each connection as soon as it is accepted, and logs it.
class MediaListener
{
public:
    MediaListener(IoThreads &io, const QString &kind, AcceptLoop::Accepted accepted = {});

    bool Listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 Port() const { return m_accept.Port(); }
    void UseTls(asio::ssl::context *context) { m_accept.UseTls(context); }
    void Start();
    // Any thread: a connection the owner was given has closed.
    void DescriptorFreed() { m_accept.DescriptorFreed(); }

private:
    IoThreads &m_io;
    QString m_kind;
    AcceptLoop m_accept;
    AcceptLoop::Accepted m_accepted;
};
