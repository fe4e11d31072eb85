#include "LinkMailbox.h"

#include <asio/post.hpp>

void LinkMailbox::Add(LinkEvent event)
{
    m_events.push_back(std::move(event));
    if (m_flushPosted)
        return;
    // Runs after the handlers that are ready now: their events travel together.
    m_flushPosted = true;
    asio::post(m_context, [this] { Flush(); });
}

void LinkMailbox::Flush()
{
    m_flushPosted = false;
    std::vector<LinkEvent> events;
    events.swap(m_events);
    m_deliver(std::move(events));
}
