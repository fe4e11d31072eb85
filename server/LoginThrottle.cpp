#include "LoginThrottle.h"

#include <algorithm>

LoginThrottle::Verdict LoginThrottle::CheckOne(QHash<QString, Entry> &entries, const QString &key,
                                               qint64 nowMs) const
{
    Verdict verdict;
    const auto it = entries.find(key);
    if (it == entries.end())
        return verdict;
    if (it->RefusedUntilMs > nowMs) {
        verdict.Refused = true;
        return verdict;
    }
    if (it->RefusedUntilMs != 0) {
        // The refusal period is over: start counting afresh.
        entries.erase(it);
        return verdict;
    }
    const int beyond = it->Failures - m_policy.SlowAfter + 1;
    if (beyond > 0)
        verdict.DelayMs = m_policy.SlowDelayMs * std::min(beyond, 5);
    return verdict;
}

LoginThrottle::Verdict LoginThrottle::Check(const QString &nameKey, const QString &address, qint64 nowMs)
{
    const Verdict byName = CheckOne(m_names, nameKey, nowMs);
    const Verdict byAddress = CheckOne(m_addresses, address, nowMs);
    return {byName.Refused || byAddress.Refused, std::max(byName.DelayMs, byAddress.DelayMs)};
}

bool LoginThrottle::FailOne(QHash<QString, Entry> &entries, const QString &key, int refuseAfter, qint64 nowMs)
{
    Entry &entry = entries[key];
    ++entry.Failures;
    entry.LastFailureMs = nowMs;
    if (entry.Failures >= refuseAfter && entry.RefusedUntilMs == 0) {
        entry.RefusedUntilMs = nowMs + m_policy.RefuseMs;
        return true;
    }
    return false;
}

bool LoginThrottle::Failure(const QString &nameKey, const QString &address, qint64 nowMs)
{
    const bool name = FailOne(m_names, nameKey, m_policy.RefuseAfter, nowMs);
    const bool addr = FailOne(m_addresses, address, m_policy.AddressRefuseAfter, nowMs);
    return name || addr;
}

void LoginThrottle::Success(const QString &nameKey, const QString &address)
{
    m_names.remove(nameKey);
    m_addresses.remove(address);
}

void LoginThrottle::Prune(qint64 nowMs)
{
    for (QHash<QString, Entry> *entries : {&m_names, &m_addresses}) {
        for (auto it = entries->begin(); it != entries->end();) {
            const bool stale = it->RefusedUntilMs != 0 ? it->RefusedUntilMs <= nowMs
                                                       : nowMs - it->LastFailureMs > m_policy.RefuseMs;
            it = stale ? entries->erase(it) : std::next(it);
        }
    }
}
