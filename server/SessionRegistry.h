#pragma once

#include <QHash>
#include <QList>

class ClientConnection;
struct Session;

// The logged-in members: at most one connection per account.
class SessionRegistry
{
public:
    ClientConnection *Find(qint64 accountId) const { return m_byAccount.value(accountId, nullptr); }
    // The session of accountId, when it is logged in.
    Session *FindSession(qint64 accountId) const;

    void Add(qint64 accountId, ClientConnection *connection) { m_byAccount.insert(accountId, connection); }
    // Only when accountId is still held by this connection (a newer login may hold it).
    bool Remove(qint64 accountId, const ClientConnection *connection);

    int Count() const { return int(m_byAccount.size()); }

private:
    QHash<qint64, ClientConnection *> m_byAccount;
};
