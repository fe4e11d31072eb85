/*
 * Accepts text connections, checks each against the caps in all and per address, and binds every
 * accepted socket for its life to the I/O thread whose context it was created on, together with
 * that thread's mailbox. The link is built on the accepting thread but announced and started by a
 * post to its own thread, so its Opened event reaches the mailbox before anything it reads. When a
 * link's descriptor closes, Closed gives its place back to the limits and tells the accept loop.
 */
#include "TextPort.h"

#include "IoThreads.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "TextLink.h"

#include <asio/post.hpp>

TextPort::TextPort(IoThreads &io, const ServerSettings &settings, LinkMailbox::Deliver deliver)
    : m_io(io), m_settings(settings), m_limits(settings.MaxConnections, settings.MaxConnectionsPerAddress),
      m_accept(io.Context(0), QStringLiteral("text"))
{
    // Mailbox i belongs to context i; Start finds a link's mailbox by its context's index.
    for (int i = 0; i < io.Count(); ++i)
        m_mailboxes.push_back(std::make_unique<LinkMailbox>(io.Context(i), deliver));
}

bool TextPort::Listen(const QHostAddress &address, quint16 port, QString *error)
{
    return m_accept.Listen(address, port, error);
}

void TextPort::Start()
{
    // The thread is picked with the socket, which is created on its thread's context.
    m_accept.Start(
        [this]() -> asio::io_context & { return m_io.Context(m_io.Next()); },
        [this](NetStream stream, const std::string &address, quint16 port) {
            // The id is taken before the caps are checked, so refused connections also carry a
            // number in the log.
            const quint64 id = m_nextId++;
            const QString peer = QStringLiteral("%1:%2").arg(QString::fromStdString(address)).arg(port);
            // A refused connection returns before any link exists, so no onClosed runs for it.
            switch (m_limits.Open(address)) {
            case ConnectionLimits::Verdict::TooMany:
                LogLine(QStringLiteral("conn=%1 peer=%2 refused: %3 connections in all")
                            .arg(id).arg(peer).arg(m_limits.MaxInAll()));
                return; // the socket closes as it goes out of scope
            case ConnectionLimits::Verdict::TooManyFromAddress:
                LogLine(QStringLiteral("conn=%1 peer=%2 refused: %3 connections from that address")
                            .arg(id).arg(peer).arg(m_limits.MaxPerAddress()));
                return;
            case ConnectionLimits::Verdict::Accepted:
                break;
            }
            // This is the index that Next chose when the socket was created.
            const int index = m_io.IndexOf(stream.Executor().context());
            LinkMailbox &mailbox = *m_mailboxes.at(size_t(index));
            auto link = std::make_shared<TextLink>(std::move(stream), id, index, address, m_settings, mailbox,
                                                   [this](const std::string &closed) { Closed(closed); });
            // The link is held by the shared_ptr in this capture until Start hands it to its own
            // handlers.
            asio::post(m_io.Context(index), [link, &mailbox, address = QString::fromStdString(address), port] {
                LinkEvent opened;
                opened.What = LinkEvent::Kind::Opened;
                opened.Id = link->Id();
                opened.Link = link;
                opened.Address = address;
                opened.Port = port;
                mailbox.Add(std::move(opened));
                link->Start();
            });
        });
}

// Runs on the closed link's thread, through the onClosed given to the link.
void TextPort::Closed(const std::string &address)
{
    m_limits.Close(address);
    m_accept.DescriptorFreed();
}
