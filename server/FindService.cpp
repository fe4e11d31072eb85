#include "FindService.h"

#include "ClientConnection.h"
#include "ContactStore.h"
#include "FindFilter.h"
#include "PresenceService.h"
#include "ServerLog.h"
#include "WireMessage.h"

void FindService::Find(ClientConnection &connection, const WireMessage &message)
{
    const QByteArray nothing = BuildWireMessage(u"RFind", {QStringLiteral("NO")});
    const std::optional<FindRequest::FindCriteria> criteria = FindRequest::FindCriteria::Parse(message.Field(1));
    if (!criteria) {
        connection.Log(QStringLiteral("refused: Find with a filter outside the grammar: %1")
                           .arg(LogSafe(message.Field(1))));
        connection.Send(nothing);
        return;
    }
    // The paging text is the user id of the last row sent; anything else starts over.
    bool numeric = false;
    qint64 after = message.Field(2).toLongLong(&numeric);
    if (!numeric || after < 0)
        after = 0;
    const qint64 own = connection.CurrentSession()->Account.Id;
    const QList<AccountRecord> found = m_contacts.Find(*criteria, own, after, kPageSize);
    if (found.isEmpty()) {
        if (!m_contacts.Error().isEmpty())
            connection.Log(QStringLiteral("Find failed: %1").arg(m_contacts.Error()));
        connection.Send(nothing);
        return;
    }
    QByteArray text;
    for (const AccountRecord &account : found) {
        // An invisible member is shown offline, as in every contact list.
        const ShownPresence shown = m_presence.ShownOf(account.Id);
        const QString status = shown.Online ? shown.Status : QStringLiteral("OFFLINE");
        text += BuildWireMessage(u"RFind", {QStringLiteral("OK"), account.Name, account.Country, account.Sex,
                                            account.Age > 0 ? QString::number(account.Age) : QString(),
                                            status, QString::number(account.Id)});
    }
    connection.Send(text);
}

void FindService::GetBanner(ClientConnection &connection, const WireMessage &message)
{
    bool numeric = false;
    qint64 after = message.Field(1).toLongLong(&numeric);
    if (!numeric || after < 0)
        after = 0;
    const std::optional<ContactStore::Banner> banner = m_contacts.NextBanner(after);
    if (!banner)
        return; // no banners: the client's timer never starts
    // The private conversation window asks under its own name and reads the answer
    // under its own word; the fields are the same.
    const QStringView word = message.Field(2) == u"Pirvate Message Wiindow" ? QStringView(u"prvMesageBanner")
                                                                            : QStringView(u"addBuddyBanner");
    connection.Send(BuildWireMessage(word, {banner->Text, QString::number(banner->Id), message.Field(2),
                                            QString::number(banner->Seconds)}));
}
