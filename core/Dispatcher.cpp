/*
 * Keeps two tables of command handlers and runs the wire messages of one frame body through them
 * in two passes: first the messages whose word was registered with RegisterFirst, in body order,
 * then all the others in body order. A word sits in only one table, since each registration
 * removes it from the other; a handler that answers anything but Next ends both passes.
 */
#include "Dispatcher.h"

#include "WireCodec.h"

#include <QList>

#include <optional>

void Dispatcher::Register(const QString &command, Handler handler)
{
    m_first.remove(command);
    m_handlers.insert(command, std::move(handler));
}

void Dispatcher::RegisterFirst(const QString &command, Handler handler)
{
    m_handlers.remove(command);
    m_first.insert(command, std::move(handler));
}

bool Dispatcher::Handles(const QString &command) const
{
    return m_first.contains(command) || m_handlers.contains(command);
}

void Dispatcher::HandleBody(const QByteArray &body) const
{
    std::optional<QByteArray> opened = OpenFrameBody(body);
    if (!opened)
        return;
    QByteArray &text = *opened;

    QList<WireMessage> messages;
    WireMessage message;
    // Every message is parsed before any handler runs, so the first pass reaches a handshake even
    // when it stands last in the body.
    while (NextWireMessage(text, message))
        messages.append(message);

    // A handler may change the table (a window registering its commands); copies keep
    // the handler being run alive.
    for (const WireMessage &m : std::as_const(messages)) {
        const auto found = m_first.constFind(m.Command);
        if (found == m_first.constEnd())
            continue;
        const Handler handler = found.value();
        if (handler(m) != Flow::Next)
            return;
    }
    for (const WireMessage &m : std::as_const(messages)) {
        // Skipped here because the first pass already ran it.
        if (m_first.contains(m.Command))
            continue;
        const auto found = m_handlers.constFind(m.Command);
        if (found == m_handlers.constEnd())
            continue;
        const Handler handler = found.value();
        if (handler(m) != Flow::Next)
            return;
    }
}
