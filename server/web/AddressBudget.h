#pragma once

#include <QHash>
#include <QList>
#include <QString>

// How many times one address may do a thing within an hour (accounts made, reset mails
// asked for, wrong passwords given). Kept in memory: a restart forgets it.
class AddressBudget
{
public:
    explicit AddressBudget(int perHour) : m_perHour(perHour) {}

    // True when the address has budget left at now (seconds); does not spend it.
    bool Allows(const QString &address, qint64 now);
    void Spend(const QString &address, qint64 now);

private:
    void Forget(qint64 now);

    int m_perHour;
    QHash<QString, QList<qint64>> m_times;
    qint64 m_lastSweep = 0;
};
