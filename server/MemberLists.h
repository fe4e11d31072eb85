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
    // The listed members' names by id; the rest of a listed member's details comes from
    // its session while it is logged in, and only its name and id are shown otherwise.
    QHash<qint64, QString> Contacts;
    QSet<qint64> Blocked;
    int PrivacyLevel = 0;

    bool Lists(qint64 accountId) const { return Contacts.contains(accountId); }
    // The listed members' ids by name, letter case ignored, as the contact list shows them.
    QList<qint64> ContactsByName() const;

    // Reads them for accountId; nothing when the database failed (error says why).
    static std::optional<MemberLists> Load(const AccountStore &accounts, const ContactStore &contacts,
                                           qint64 accountId, QString *error);
};
