/*
 * Keeps two failure tables: one keyed by address plus name key, one by address alone. Each entry
 * holds a count, the time of the last failure and the end of a refusal. Check reads both tables
 * and Failure bumps both; a refusal in the name table is reported before one in the address table.
 */
#include "LoginThrottle.h"

#include <algorithm>

QString LoginThrottle::PairKey(const QString &nameKey, const QString &address)
{
    // An address as the socket prints it holds no control character, so the first one
    // ends it whatever the name holds.
    return address + u'\x1f' + nameKey;
}

LoginThrottle::OneVerdict LoginThrottle::CheckOne(QHash<QString, Entry> &entries, const QString &key,
                                                  qint64 nowMs) const
{
    OneVerdict verdict;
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
    // beyond counts failures from SlowAfter on, capped at five steps. With SlowAfter 3 and
    // SlowDelayMs 1000, two failures give no delay, three give 1000 ms, four give 2000 ms, and
    // seven or more give 5000 ms.
    const int beyond = it->Failures - m_policy.SlowAfter + 1;
    if (beyond > 0)
        verdict.DelayMs = m_policy.SlowDelayMs * std::min(beyond, 5);
    return verdict;
}

LoginThrottle::Verdict LoginThrottle::Check(const QString &nameKey, const QString &address, qint64 nowMs)
{
    const OneVerdict byName = CheckOne(m_namesAtAddresses, PairKey(nameKey, address), nowMs);
    const OneVerdict byAddress = CheckOne(m_addresses, address, nowMs);
    const Refusal refused = byName.Refused      ? Refusal::NameAtAddress
                            : byAddress.Refused ? Refusal::Address
                                                : Refusal::None;
    // When both tables ask for a delay, the longer one applies.
    return {refused, std::max(byName.DelayMs, byAddress.DelayMs)};
}

bool LoginThrottle::FailOne(QHash<QString, Entry> &entries, const QString &key, int refuseAfter, qint64 nowMs)
{
    Entry &entry = entries[key];
    ++entry.Failures;
    entry.LastFailureMs = nowMs;
    // A refusal starts only while none is set; failures during it still raise the count but return
    // false. When the refusal has ended, Check erases the entry, so counting restarts from zero.
    if (entry.Failures >= refuseAfter && entry.RefusedUntilMs == 0) {
        entry.RefusedUntilMs = nowMs + m_policy.RefuseMs;
        return true;
    }
    return false;
}

LoginThrottle::Refusal LoginThrottle::Failure(const QString &nameKey, const QString &address, qint64 nowMs)
{
    const bool name = FailOne(m_namesAtAddresses, PairKey(nameKey, address), m_policy.RefuseAfter, nowMs);
    const bool addr = FailOne(m_addresses, address, m_policy.AddressRefuseAfter, nowMs);
    return name ? Refusal::NameAtAddress : addr ? Refusal::Address : Refusal::None;
}

void LoginThrottle::Success(const QString &nameKey, const QString &address)
{
    m_namesAtAddresses.remove(PairKey(nameKey, address));
    m_addresses.remove(address);
}

void LoginThrottle::Prune(qint64 nowMs)
{
    for (QHash<QString, Entry> *entries : {&m_namesAtAddresses, &m_addresses}) {
        for (auto it = entries->begin(); it != entries->end();) {
            // A refused entry goes once its refusal has ended; any other entry goes once more than
            // RefuseMs has passed since its last failure.
            const bool stale = it->RefusedUntilMs != 0 ? it->RefusedUntilMs <= nowMs
                                                       : nowMs - it->LastFailureMs > m_policy.RefuseMs;
            it = stale ? entries->erase(it) : std::next(it);
        }
    }
}
