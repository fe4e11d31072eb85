#pragma once

#include "MemberLists.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class ClientConnection;
struct AccountRecord;
struct Session;

// The members logged in, at most one connection per account, found by id or by name
// (letter case ignored, as names are unique), with what each has chosen about others
// (MemberLists) and, for each account, the members logged in who list it: the ones its
// presence goes to. Everything a private message, a typing notice, a buzz, a receipt
// or a presence change needs is here, so none of them asks the database.
//
// A member's lists are read at login; a change the member makes is written to the
// database first and applied here once written (Listed, Unlisted, SetBlocked,
// SetPrivacyLevel), whether or not that member is still logged in: the changes are
// idempotent, so one that lands after a newer login read them changes nothing.
class LiveDirectory
{
public:
    ClientConnection *Find(qint64 accountId) const;
    // The session of accountId, when it is logged in.
    Session *FindSession(qint64 accountId) const;
    // The account id of the member logged in under name; 0 when none is.
    qint64 IdOfName(const QString &name) const;
    // The lists of a member logged in; nullptr when it is not.
    const MemberLists *Lists(qint64 accountId) const;

    void Add(qint64 accountId, const QString &name, ClientConnection *connection, MemberLists lists);
    // Only when accountId is still held by this connection (a newer login may hold it).
    bool Remove(qint64 accountId, const ClientConnection *connection);
    int Count() const { return int(m_members.size()); }

    // The members logged in whose list holds accountId.
    QSet<qint64> WatchersOf(qint64 accountId) const { return m_watchers.value(accountId); }

    void Listed(qint64 ownerId, const AccountRecord &contact);
    void Unlisted(qint64 ownerId, qint64 contactId);
    void SetBlocked(qint64 ownerId, qint64 otherId, bool blocked);
    void SetPrivacyLevel(qint64 accountId, int level);

private:
    struct Member
    {
        ClientConnection *Connection = nullptr;
        QString NameKey;
        MemberLists Lists;
    };

    void Watch(qint64 ownerId, qint64 contactId);
    void Unwatch(qint64 ownerId, qint64 contactId);

    QHash<qint64, Member> m_members;       // by account id
    QHash<QString, qint64> m_byName;       // name key → account id
    QHash<qint64, QSet<qint64>> m_watchers; // account id → the members logged in who list it
};
