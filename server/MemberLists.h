#pragma once

#include "AccountRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AccountStore;
class ContactStore;

// What a logged-in member has chosen about others, kept in memory so that the
// requests that carry messages and presence never ask the database: the members it
// lists, the members it blocks, and who may contact it.
struct MemberLists
{
    QHash<qint64, AccountRecord> Contacts; // by id; without password hashes
    QSet<qint64> Blocked;
    int PrivacyLevel = 0;

    bool Lists(qint64 accountId) const { return Contacts.contains(accountId); }
    // The listed members by name, letter case ignored, as the contact list shows them.
    QList<AccountRecord> ContactsByName() const;

    // Reads them for accountId; nothing when the database failed (error says why).
    static std::optional<MemberLists> Load(const AccountStore &accounts, const ContactStore &contacts,
                                           qint64 accountId, QString *error);
};
