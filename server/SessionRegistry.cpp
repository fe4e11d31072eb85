/*
 * Session lookup and guarded removal for the account-to-connection table.
 */
#include "SessionRegistry.h"

#include "ClientConnection.h"

Session *SessionRegistry::FindSession(qint64 accountId) const
{
    ClientConnection *connection = Find(accountId);
    return connection ? connection->CurrentSession() : nullptr;
}

// An older connection closing cannot erase the entry of a newer login.
bool SessionRegistry::Remove(qint64 accountId, const ClientConnection *connection)
{
    const auto it = m_byAccount.find(accountId);
    if (it == m_byAccount.end() || it.value() != connection)
        return false;
    m_byAccount.erase(it);
    return true;
}
