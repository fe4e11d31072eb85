#include "ContactService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "ContactMessages.h"
#include "PresenceService.h"
#include "ServerLog.h"
#include "WireMessage.h"

void ContactService::GetAllOnLine(ClientConnection &connection, const WireMessage &)
{
    QByteArray text;
    for (const AccountRecord &contact : m_store.ContactsOf(connection.CurrentSession()->Account.Id)) {
        const ShownPresence shown = m_presence.ShownOf(contact.Id);
        if (shown.Online)
            text += ContactMessages::Listed(contact, shown);
    }
    if (!text.isEmpty())
        connection.Send(text);
}

void ContactService::GetCList(ClientConnection &connection, const WireMessage &)
{
    QByteArray text;
    for (const AccountRecord &contact : m_store.ContactsOf(connection.CurrentSession()->Account.Id)) {
        if (!m_presence.ShownOf(contact.Id).Online)
            text += ContactMessages::CLOffLine(contact);
    }
    if (!text.isEmpty())
        connection.Send(text);
}

void ContactService::AddCList(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const std::optional<AccountRecord> contact = m_store.FindByName(message.Field(2));
    if (!contact) {
        connection.Log(
            QStringLiteral("refused: AddCList of unknown member %1").arg(LogSafe(message.Field(2))));
        return;
    }
    if (contact->Id == own.Id) {
        connection.Log(QStringLiteral("refused: AddCList of the member itself"));
        return;
    }
    if (!m_store.AddContact(own.Id, contact->Id)) {
        connection.Log(QStringLiteral("AddCList failed: %1").arg(m_store.Error()));
        return;
    }
    connection.Send(ContactMessages::Listed(*contact, m_presence.ShownOf(contact->Id)));
}

void ContactService::DelCList(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    // The client removes the row whose whole text is the answer's: the text it holds.
    QString held = message.Field(2);
    if (const std::optional<AccountRecord> contact = m_store.FindByName(message.Field(2))) {
        if (!m_store.RemoveContact(own.Id, contact->Id)) {
            connection.Log(QStringLiteral("DelCList failed: %1").arg(m_store.Error()));
            return;
        }
        const ShownPresence shown = m_presence.ShownOf(contact->Id);
        held = shown.Online ? shown.Display : contact->Name;
    }
    connection.Send(BuildWireMessage(u"RDelCList", {held}));
}

void ContactService::GetBInfo(ClientConnection &connection, const WireMessage &)
{
    QByteArray text;
    for (const QString &ticker : m_store.TickerTexts())
        text += BuildWireMessage(u"RGetBInfo", {ticker});
    if (!text.isEmpty())
        connection.Send(text);
}

void ContactService::GetUserIdDColor(ClientConnection &connection, const WireMessage &message)
{
    // Asked for the member itself after login, and for others by the room's
    // "View Profile": these details are public.
    const std::optional<AccountRecord> account = m_store.FindByName(message.Field(1));
    if (!account) {
        connection.Log(
            QStringLiteral("refused: GetUserIdDColor of unknown member %1").arg(LogSafe(message.Field(1))));
        return;
    }
    connection.Send(BuildWireMessage(u"RGetUserIdDColor", {account->Name, QString::number(account->Colour),
                                                           QString::number(account->Id), account->Photo}));
}
