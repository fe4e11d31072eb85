#include "MemberLists.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ContactStore.h"

#include <algorithm>

QList<AccountRecord> MemberLists::ContactsByName() const
{
    QList<AccountRecord> sorted = Contacts.values();
    std::sort(sorted.begin(), sorted.end(), [](const AccountRecord &a, const AccountRecord &b) {
        return AccountRules::NameKey(a.Name) < AccountRules::NameKey(b.Name);
    });
    return sorted;
}

std::optional<MemberLists> MemberLists::Load(const AccountStore &accounts, const ContactStore &contacts,
                                             qint64 accountId, QString *error)
{
    MemberLists lists;
    bool ok = false;
    for (AccountRecord contact : accounts.ContactsOf(accountId, &ok)) {
        contact.PasswordHash.clear();
        lists.Contacts.insert(contact.Id, contact);
    }
    if (!ok) {
        *error = accounts.Error();
        return std::nullopt;
    }
    const QList<qint64> blocked = contacts.BlockedIds(accountId, &ok);
    if (!ok) {
        *error = contacts.Error();
        return std::nullopt;
    }
    lists.Blocked = QSet<qint64>(blocked.begin(), blocked.end());
    const std::optional<int> level = contacts.PrivacyLevel(accountId);
    if (!level) {
        *error = contacts.Error();
        return std::nullopt;
    }
    lists.PrivacyLevel = *level;
    return lists;
}
