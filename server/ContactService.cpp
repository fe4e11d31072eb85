/*
 * Answers the contact-list, ticker and public-detail requests of a logged-in connection. The
 * member's own list comes from m_live's MemberLists, each contact's presence from m_presence or
 * the live session, and the wire text from ContactMessages. Adds and removals go through m_writes:
 * the first lambda writes with the database stores, and the second applies the outcome to m_live
 * and then answers the member if a connection is given. Store read failures are either answered or
 * only logged, through DatabaseFailure.
 */
#include "ContactService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "ContactMessages.h"
#include "DatabaseFailure.h"
#include "LiveDirectory.h"
#include "MemberWrites.h"
#include "PresenceService.h"
#include "ServerLog.h"
#include "WireMessage.h"

// Sends one Listed block per online contact, in ContactsByName order, batched into a single Send;
// offline contacts are left to GetCList. When m_live has no lists for the account, nothing is
// sent.
void ContactService::GetAllOnLine(ClientConnection &connection, const WireMessage &)
{
    const MemberLists *lists = m_live.Lists(connection.CurrentSession()->Account.Id);
    if (!lists)
        return;
    QByteArray text;
    for (const qint64 contactId : lists->ContactsByName()) {
        const Session *contact = m_live.FindSession(contactId);
        if (contact && contact->Shown.Online)
            text += ContactMessages::Listed(contact->Account, contact->Shown);
    }
    if (!text.isEmpty())
        connection.Send(text);
}

void ContactService::GetCList(ClientConnection &connection, const WireMessage &)
{
    const MemberLists *lists = m_live.Lists(connection.CurrentSession()->Account.Id);
    if (!lists)
        return;
    QByteArray text;
    // Only offline contacts are sent here, each as a CLOffLine built from the id and the name kept
    // in the lists, with no store read.
    for (const qint64 contactId : lists->ContactsByName()) {
        if (m_presence.ShownOf(contactId).Online)
            continue;
        AccountRecord contact;
        contact.Id = contactId;
        contact.Name = lists->Contacts.value(contactId);
        text += ContactMessages::CLOffLine(contact);
    }
    if (!text.isEmpty())
        connection.Send(text);
}

void ContactService::AddCList(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    bool read = false;
    // Field 2 holds the contact's name. read stays false when the store itself failed, which is
    // kept apart from an unknown name (nullopt).
    std::optional<AccountRecord> contact = m_store.FindByName(message.Field(2), &read);
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_store.Error());
        return;
    }
    if (!contact) {
        connection.Log(
            QStringLiteral("refused: AddCList of unknown member %1").arg(LogSafe(message.Field(2))));
        return;
    }
    if (contact->Id == own.Id) {
        connection.Log(QStringLiteral("refused: AddCList of the member itself"));
        return;
    }
    // The ids are copied out of own, so the lambdas hold no reference into the session.
    const qint64 ownId = own.Id, contactId = contact->Id;
    m_writes.Run<WriteOutcome>(
        connection,
        [ownId, contactId](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Accounts.AddContact(ownId, contactId), stores.Accounts);
        },
        [this, ownId, contact = *contact](ClientConnection *member, const WriteOutcome &outcome) {
            // m_live is updated on success even when the member's connection is null, so the live
            // lists follow the database either way.
            if (outcome.Ok)
                m_live.Listed(ownId, contact);
            if (!member)
                return;
            // The answer uses the contact's presence at the time the callback runs, not at the
            // time of the request.
            if (outcome.Ok)
                member->Send(ContactMessages::Listed(contact, m_presence.ShownOf(contact.Id)));
            else
                DatabaseFailure::Answer(*member, QStringLiteral("AddCList"), outcome.Error);
        });
}

void ContactService::DelCList(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    // The client removes the row whose whole text is the answer's: the text it holds.
    const QString named = message.Field(2);
    bool read = false;
    const std::optional<AccountRecord> contact = m_store.FindByName(named, &read);
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_store.Error());
        return;
    }
    // An unknown name still gets RDelCList with the text the client sent, so the client drops that
    // row.
    if (!contact) {
        connection.Send(BuildWireMessage(u"RDelCList", {named}));
        return;
    }
    const qint64 ownId = own.Id;
    m_writes.Run<WriteOutcome>(
        connection,
        [ownId, contactId = contact->Id](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Accounts.RemoveContact(ownId, contactId), stores.Accounts);
        },
        [this, ownId, contactId = contact->Id, name = contact->Name](ClientConnection *member,
                                                                      const WriteOutcome &outcome) {
            if (outcome.Ok)
                m_live.Unlisted(ownId, contactId);
            if (!member)
                return;
            if (!outcome.Ok) {
                DatabaseFailure::Answer(*member, QStringLiteral("DelCList"), outcome.Error);
                return;
            }
            const ShownPresence shown = m_presence.ShownOf(contactId);
            // The row is removed by the text the client holds: the display text, possibly with a
            // message, when the contact is online, and otherwise the bare account name.
            member->Send(BuildWireMessage(u"RDelCList", {shown.Online ? shown.Display : name}));
        });
}

void ContactService::GetBInfo(ClientConnection &connection, const WireMessage &)
{
    bool read = false;
    const QStringList tickers = m_store.TickerTexts(&read);
    if (!read) {
        // Asked again and again in the background: logged, not shown.
        DatabaseFailure::Log(connection, QStringLiteral("GetBInfo"), m_store.Error());
        return;
    }
    QByteArray text;
    for (const QString &ticker : tickers)
        text += BuildWireMessage(u"RGetBInfo", {ticker});
    if (!text.isEmpty())
        connection.Send(text);
}

void ContactService::GetUserIdDColor(ClientConnection &connection, const WireMessage &message)
{
    // Asked for the member itself after login, and for others by the room's
    // "View Profile": these details are public.
    bool read = false;
    // Field 1 is the name. A read failure or an unknown name is only logged, and the client gets
    // no answer.
    const std::optional<AccountRecord> account = m_store.FindByName(message.Field(1), &read);
    if (!read) {
        DatabaseFailure::Log(connection, message.Command, m_store.Error());
        return;
    }
    if (!account) {
        connection.Log(
            QStringLiteral("refused: GetUserIdDColor of unknown member %1").arg(LogSafe(message.Field(1))));
        return;
    }
    // The fields are the stored name, colour, id and photo, in that order.
    connection.Send(BuildWireMessage(u"RGetUserIdDColor", {account->Name, QString::number(account->Colour),
                                                           QString::number(account->Id), account->Photo}));
}
