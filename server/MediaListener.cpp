/*
 * Wraps one AcceptLoop built on I/O context 0. With an owner's callback, each accepted stream is
 * placed on the context m_io.Next() picks and handed to that callback; without one, it lands on
 * context 0 and is closed, freed and logged at once.
 */
#include "MediaListener.h"

#include "ServerLog.h"
#include "net/IoThreads.h"

MediaListener::MediaListener(IoThreads &io, const QString &kind, AcceptLoop::Accepted accepted)
    : m_io(io), m_kind(kind), m_accept(io.Context(0), kind), m_accepted(std::move(accepted))
{
}

bool MediaListener::Listen(const QHostAddress &address, quint16 port, QString *error)
{
    return m_accept.Listen(address, port, error);
}

void MediaListener::Start()
{
    if (m_accepted) {
        m_accept.Start([this]() -> asio::io_context & { return m_io.Context(m_io.Next()); }, m_accepted);
        return;
    }
    m_accept.Start([this]() -> asio::io_context & { return m_io.Context(0); },
                   [this](NetStream stream, const std::string &address, quint16 port) {
                       stream.Close();
                       // Returns the descriptor straight away, as an owner does later through
                       // DescriptorFreed.
                       m_accept.DescriptorFreed();
                       LogLine(QStringLiteral("%1 peer=%2:%3 refused: no %1 relay yet")
                                   .arg(m_kind, QString::fromStdString(address))
                                   .arg(port));
                   });
}
