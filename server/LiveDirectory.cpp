/*
 * Keeps three indexes in step: members by account id, account ids by name key, and, for each
 * contact id, the set of members logged in who list it. Add and Remove change all three together,
 * and Listed and Unlisted keep the watcher sets matching the contact lists. Updates for an account
 * that is not logged in are dropped.
 */
#include "LiveDirectory.h"

#include "AccountRules.h"
#include "ClientConnection.h"

ClientConnection *LiveDirectory::Find(qint64 accountId) const
{
    const auto it = m_members.constFind(accountId);
    return it == m_members.constEnd() ? nullptr : it->Connection;
}

Session *LiveDirectory::FindSession(qint64 accountId) const
{
    ClientConnection *connection = Find(accountId);
    return connection ? connection->CurrentSession() : nullptr;
}

qint64 LiveDirectory::IdOfName(const QString &name) const
{
    return m_byName.value(AccountRules::NameKey(name), 0);
}

const MemberLists *LiveDirectory::Lists(qint64 accountId) const
{
    const auto it = m_members.constFind(accountId);
    return it == m_members.constEnd() ? nullptr : &it->Lists;
}

void LiveDirectory::Add(qint64 accountId, const QString &name, ClientConnection *connection, MemberLists lists)
{
    // A second Add for an account first removes the old entry under its own connection, so its
    // watcher entries and name key are undone before the new ones go in.
    if (m_members.contains(accountId))
        Remove(accountId, m_members.value(accountId).Connection);
    Member member{connection, AccountRules::NameKey(name), std::move(lists)};
    for (auto it = member.Lists.Contacts.cbegin(); it != member.Lists.Contacts.cend(); ++it)
        Watch(accountId, it.key());
    m_byName.insert(member.NameKey, accountId);
    m_members.insert(accountId, std::move(member));
}

bool LiveDirectory::Remove(qint64 accountId, const ClientConnection *connection)
{
    const auto it = m_members.find(accountId);
    // A closing connection whose account a newer login has taken over matches no entry, so the
    // newer entry stays and false is returned.
    if (it == m_members.end() || it->Connection != connection)
        return false;
    for (auto contact = it->Lists.Contacts.cbegin(); contact != it->Lists.Contacts.cend(); ++contact)
        Unwatch(accountId, contact.key());
    m_byName.remove(it->NameKey);
    m_members.erase(it);
    return true;
}

void LiveDirectory::Watch(qint64 ownerId, qint64 contactId)
{
    m_watchers[contactId].insert(ownerId);
}

void LiveDirectory::Unwatch(qint64 ownerId, qint64 contactId)
{
    const auto it = m_watchers.find(contactId);
    if (it == m_watchers.end())
        return;
    it->remove(ownerId);
    // Empty sets are erased, so m_watchers holds only contacts that some member logged in lists.
    if (it->isEmpty())
        m_watchers.erase(it);
}

void LiveDirectory::Listed(qint64 ownerId, const AccountRecord &contact)
{
    const auto it = m_members.find(ownerId);
    if (it == m_members.end())
        return;
    it->Lists.Contacts.insert(contact.Id, contact.Name);
    Watch(ownerId, contact.Id);
}

void LiveDirectory::Unlisted(qint64 ownerId, qint64 contactId)
{
    const auto it = m_members.find(ownerId);
    // Unwatch runs only when the contact was really in the list, so a repeated Unlisted changes
    // nothing.
    if (it == m_members.end() || !it->Lists.Contacts.remove(contactId))
        return;
    Unwatch(ownerId, contactId);
}

void LiveDirectory::SetBlocked(qint64 ownerId, qint64 otherId, bool blocked)
{
    const auto it = m_members.find(ownerId);
    if (it == m_members.end())
        return;
    if (blocked)
        it->Lists.Blocked.insert(otherId);
    else
        it->Lists.Blocked.remove(otherId);
}

void LiveDirectory::SetPrivacyLevel(qint64 accountId, int level)
{
    const auto it = m_members.find(accountId);
    if (it != m_members.end())
        it->Lists.PrivacyLevel = level;
}
