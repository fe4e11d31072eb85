#pragma once

#include "AcceptLoop.h"
#include "ConnectionLimits.h"
#include "LinkMailbox.h"

#include <QHostAddress>
#include <QString>

#include <memory>
#include <vector>

class IoThreads;
struct ServerSettings;

// The text port on the I/O threads: accepts (on the first thread) within the caps on
// connections in all and per address, gives each connection to one I/O thread in
// turn for its life (a TextLink), and gathers each thread's events for the main
// thread (Deliver, called on that I/O thread).
class TextPort
{
public:
    TextPort(IoThreads &io, const ServerSettings &settings, LinkMailbox::Deliver deliver);

    bool Listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 Port() const { return m_accept.Port(); }
    void UseTls(asio::ssl::context *context) { m_accept.UseTls(context); }
    // Accepts from now on; the I/O threads may run already or start later.
    void Start();

private:
    void Closed(const std::string &address);

    IoThreads &m_io;
    const ServerSettings &m_settings;
    ConnectionLimits m_limits;
    AcceptLoop m_accept;
    std::vector<std::unique_ptr<LinkMailbox>> m_mailboxes; // one per I/O thread
    quint64 m_nextId = 1;                                  // on the accepting thread
};
