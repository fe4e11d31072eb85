/*
 * Gathers events and delivers them in one call. Add posts a single Flush behind the handlers
 * already ready; AddLate waits up to 5 ms unless a flush is already posted. Flush puts the late
 * events ahead of the others.
 */
#include "LinkMailbox.h"

#include <asio/post.hpp>

#include <chrono>
#include <iterator>

namespace {

constexpr std::chrono::milliseconds kLateEventsWait(5);

} // namespace

void LinkMailbox::Add(LinkEvent event)
{
    m_events.push_back(std::move(event));
    if (m_flushPosted)
        return;
    // Runs after the handlers that are ready now: their events travel together.
    m_flushPosted = true;
    asio::post(m_context, [this] { Flush(); });
}

void LinkMailbox::AddLate(LinkEvent event)
{
    m_late.push_back(std::move(event));
    // An already posted flush will take the late events as well, so no timer is needed.
    if (m_lateArmed || m_flushPosted)
        return;
    m_lateArmed = true;
    m_lateTimer.expires_after(kLateEventsWait);
    m_lateTimer.async_wait([this](const asio::error_code &error) {
        m_lateArmed = false;
        // A posted flush may already have delivered them.
        if (!error && !m_late.empty())
            Flush();
    });
}

void LinkMailbox::Flush()
{
    m_flushPosted = false;
    std::vector<LinkEvent> events;
    events.swap(m_late);
    if (events.empty()) {
        events.swap(m_events);
    } else {
        std::move(m_events.begin(), m_events.end(), std::back_inserter(events));
        m_events.clear();
    }
    if (!events.empty())
        m_deliver(std::move(events));
}
