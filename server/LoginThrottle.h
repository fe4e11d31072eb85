#pragma once

#include <QHash>
#include <QString>

// Slows and then refuses logins after repeated failures, counted per member name and
// per peer address. A success clears the name's count and the address's count.
class LoginThrottle
{
public:
    struct Policy
    {
        int SlowAfter = 3;      // failures before answers are delayed
        int SlowDelayMs = 1000; // delay per failure beyond SlowAfter (at most five of them)
        int RefuseAfter = 10;   // failures of one name before it is refused for a while
        int AddressRefuseAfter = 50;
        int RefuseMs = 900'000;
    };

    struct Verdict
    {
        bool Refused = false;
        int DelayMs = 0;
    };

    explicit LoginThrottle(Policy policy) : m_policy(policy) {}

    Verdict Check(const QString &nameKey, const QString &address, qint64 nowMs);
    // Returns true when this failure started a refusal period (for the log).
    bool Failure(const QString &nameKey, const QString &address, qint64 nowMs);
    void Success(const QString &nameKey, const QString &address);
    // Forgets counts older than a refusal period.
    void Prune(qint64 nowMs);

private:
    struct Entry
    {
        int Failures = 0;
        qint64 LastFailureMs = 0;
        qint64 RefusedUntilMs = 0;
    };

    Verdict CheckOne(QHash<QString, Entry> &entries, const QString &key, qint64 nowMs) const;
    bool FailOne(QHash<QString, Entry> &entries, const QString &key, int refuseAfter, qint64 nowMs);

    Policy m_policy;
    QHash<QString, Entry> m_names;
    QHash<QString, Entry> m_addresses;
};
