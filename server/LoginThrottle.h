#pragma once

#include <QHash>
#include <QString>

// Slows and then refuses logins after repeated failures. Failures are counted per
// member name at one peer address, and per peer address over all names: someone
// guessing a member's password from one address is stopped there, while the member
// itself, from another address, still logs in. A success clears the count of its
// name at its address and the count of its address.
class LoginThrottle
{
public:
    struct Policy
    {
        int SlowAfter = 3;      // failures before answers are delayed
        int SlowDelayMs = 1000; // delay per failure beyond SlowAfter (at most five of them)
        int RefuseAfter = 10;   // failures of one name from one address before it is refused there
        int AddressRefuseAfter = 50; // failures from one address, any names, before it is refused
        int RefuseMs = 900'000;
    };

    // What stops or started stopping logins, for the log.
    enum class Refusal
    {
        None,
        NameAtAddress, // this name from this address
        Address        // any name from this address
    };

    struct Verdict
    {
        Refusal Refused = Refusal::None;
        int DelayMs = 0;
    };

    explicit LoginThrottle(Policy policy) : m_policy(policy) {}

    Verdict Check(const QString &nameKey, const QString &address, qint64 nowMs);
    // The refusal period this failure started, if any.
    Refusal Failure(const QString &nameKey, const QString &address, qint64 nowMs);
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
    struct OneVerdict
    {
        bool Refused = false;
        int DelayMs = 0;
    };

    static QString PairKey(const QString &nameKey, const QString &address);
    OneVerdict CheckOne(QHash<QString, Entry> &entries, const QString &key, qint64 nowMs) const;
    bool FailOne(QHash<QString, Entry> &entries, const QString &key, int refuseAfter, qint64 nowMs);

    Policy m_policy;
    QHash<QString, Entry> m_namesAtAddresses; // by PairKey
    QHash<QString, Entry> m_addresses;
};
