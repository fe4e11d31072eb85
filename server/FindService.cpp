#include "FindService.h"

#include "ClientConnection.h"
#include "ContactStore.h"
#include "DatabaseFailure.h"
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
        // A failed search is not an empty one.
        if (!m_contacts.Error().isEmpty())
            DatabaseFailure::Answer(connection, message.Command, m_contacts.Error());
        else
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
    if (!banner) {
        // No banners: the client's timer never starts. It asks only while its window
        // is open, in the background: a failure is logged, not shown.
        if (!m_contacts.Error().isEmpty())
            DatabaseFailure::Log(connection, message.Command, m_contacts.Error());
        return;
    }
    // Each window asks under its own name and reads the answer under its own word; the
    // first four fields are the same. A room window (named "room_" and its room) finds
    // the answer by the window name in field 5.
    const QString place = message.Field(2);
    QStringList fields{banner->Text, QString::number(banner->Id), place, QString::number(banner->Seconds)};
    QStringView word = u"addBuddyBanner";
    if (place == u"Pirvate Message Wiindow") {
        word = u"prvMesageBanner";
    } else if (place == u"Category List Window") {
        word = u"ListCategoryBanner";
    } else if (place.startsWith(u"room_")) {
        word = u"Banner";
        fields << place;
    }
    connection.Send(BuildWireMessage(word, fields));
}
