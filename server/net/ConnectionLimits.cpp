/*
 * Counts the open connections, in all and per address, under one mutex. Open admits a connection
 * only within both caps and counts it; Close removes one count.
 */
#include "ConnectionLimits.h"

ConnectionLimits::Verdict ConnectionLimits::Open(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    if (m_open >= m_maxInAll)
        return Verdict::TooMany;
    const auto it = m_perAddress.find(address);
    if ((it == m_perAddress.end() ? 0 : it->second) >= m_maxPerAddress)
        return Verdict::TooManyFromAddress;
    if (it == m_perAddress.end())
        m_perAddress.emplace(address, 1);
    else
        ++it->second;
    ++m_open;
    return Verdict::Accepted;
}

void ConnectionLimits::Close(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_perAddress.find(address);
    // An address with no entry is ignored, so the total is lowered only for connections that Open
    // counted.
    if (it == m_perAddress.end())
        return;
    --m_open;
    // Entries are erased at zero, so the map holds only addresses that have connections open.
    if (--it->second <= 0)
        m_perAddress.erase(it);
}
