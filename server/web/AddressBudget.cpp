#include "AddressBudget.h"

namespace {

constexpr qint64 kHour = 3600;

} // namespace

void AddressBudget::Forget(qint64 now)
{
    // Once a minute every address's old entries go, so that the table holds only the
    // addresses of the last hour.
    if (now - m_lastSweep < 60)
        return;
    m_lastSweep = now;
    for (auto it = m_times.begin(); it != m_times.end();) {
        it->removeIf([now](qint64 at) { return now - at >= kHour; });
        it = it->isEmpty() ? m_times.erase(it) : std::next(it);
    }
}

bool AddressBudget::Allows(const QString &address, qint64 now)
{
    Forget(now);
    QList<qint64> &times = m_times[address];
    times.removeIf([now](qint64 at) { return now - at >= kHour; });
    return times.size() < m_perHour;
}

void AddressBudget::Spend(const QString &address, qint64 now)
{
    m_times[address].append(now);
}
