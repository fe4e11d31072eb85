#pragma once

#include "WireMessage.h"

#include <QString>
#include <QStringList>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <vector>

class TextLink;

// What an I/O thread tells the main thread about one text connection.
struct LinkEvent
{
    enum class Kind
    {
        Opened,   // Link, Address, Port: a connection was accepted
        Received, // Messages, Notes: what one read brought; the link reads again once told
        Written,  // Written: output the system has taken, counted since the connection opened
        Gone      // Text: why the link closed (empty: the peer went away or ended its input,
                  // and the link writes what is queued until told to close); the last
                  // event the connection hears
    };

    Kind What = Kind::Opened;
    quint64 Id = 0;
    std::shared_ptr<TextLink> Link;
    QString Address;
    quint16 Port = 0;
    std::vector<WireMessage> Messages;
    QStringList Notes; // refusals of what could not be read, for the connection's log
    qint64 Written = 0;
    QString Text;
};

// One I/O thread's events for the main thread, gathered while the thread works and
// handed over in one call, so that the main thread wakes once for many connections.
// Events that nothing waits for (written bytes) do not wake it by themselves: they
// travel with the next events or at most a few milliseconds later. Within one hand-over
// they come first, so a link's Gone stays its last event. Used on its I/O thread alone.
class LinkMailbox
{
public:
    using Deliver = std::function<void(std::vector<LinkEvent> events)>;

    LinkMailbox(asio::io_context &context, Deliver deliver)
        : m_context(context), m_lateTimer(context), m_deliver(std::move(deliver))
    {
    }

    void Add(LinkEvent event);
    void AddLate(LinkEvent event);

private:
    void Flush();

    asio::io_context &m_context;
    asio::steady_timer m_lateTimer;
    Deliver m_deliver;
    std::vector<LinkEvent> m_late;
    std::vector<LinkEvent> m_events;
    bool m_flushPosted = false;
    bool m_lateArmed = false;
};
