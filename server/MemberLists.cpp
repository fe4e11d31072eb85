/*
 * Sorts a member's contacts by name and reads its lists from the stores. ContactsByName pairs each
 * name's AccountRules::NameKey with its id and sorts the pairs; Load fills Contacts, then Blocked,
 * then PrivacyLevel, and gives up with the failing store's error at the first read that fails.
 */
#include "MemberLists.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ContactStore.h"

#include <algorithm>

QList<qint64> MemberLists::ContactsByName() const
{
    QList<std::pair<QString, qint64>> keyed;
    keyed.reserve(Contacts.size());
    for (auto it = Contacts.cbegin(); it != Contacts.cend(); ++it)
        keyed.append({AccountRules::NameKey(it.value()), it.key()});
    // Pairs compare the key first and the id second, so two names with one key come out in id
    // order.
    std::sort(keyed.begin(), keyed.end());
    QList<qint64> ids;
    ids.reserve(keyed.size());
    for (const auto &entry : keyed)
        ids << entry.second;
    return ids;
}

std::optional<MemberLists> MemberLists::Load(const AccountStore &accounts, const ContactStore &contacts,
                                             qint64 accountId, QString *error)
{
    MemberLists lists;
    bool ok = false;
    for (const AccountRecord &contact : accounts.ContactsOf(accountId, &ok))
        lists.Contacts.insert(contact.Id, contact.Name);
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
