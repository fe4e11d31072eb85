/*
 * Decides whether one member may reach another, and keeps block lists and privacy levels in step
 * between the database and the live directory. MayContact reads the live MemberLists when the
 * target is logged in and the ContactStore otherwise; both paths end in Allows. Writes run through
 * MemberWrites. The first lambda makes the store call with the database Stores; the second applies
 * the outcome, updating the live directory only on success and answering the member only if it is
 * still connected.
 */
#include "PrivacyService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "ContactStore.h"
#include "DatabaseFailure.h"
#include "LiveDirectory.h"
#include "MemberWrites.h"
#include "ServerLog.h"
#include "WireMessage.h"

// Examples: a block gives false at any level, and level 0 gives true. Level 1 gives true for
// Message and the contact-list answer for Invitation and File. Level 2, or any other value, gives
// the contact-list answer.
bool PrivacyService::Allows(bool blocked, int level, bool lists, Contact kind)
{
    if (blocked)
        return false;
    if (level == 0 || (level == 1 && kind == Contact::Message))
        return true;
    return lists;
}

bool PrivacyService::MayContact(qint64 fromId, qint64 toId, Contact kind) const
{
    if (const MemberLists *lists = m_live.Lists(toId))
        return Allows(lists->Blocked.contains(fromId), lists->PrivacyLevel, lists->Lists(fromId), kind);
    // Each read runs only when the one before it returned a value. The tests check for a value,
    // not for true, so an unblocked sender still goes on. Any failed read leaves listed empty, and
    // the contact is refused.
    const std::optional<bool> blocked = m_contacts.IsBlocked(toId, fromId);
    const std::optional<int> level = blocked ? m_contacts.PrivacyLevel(toId) : std::nullopt;
    const std::optional<bool> listed = level ? m_contacts.Lists(toId, fromId) : std::nullopt;
    if (!listed) {
        LogLine(QStringLiteral("privacy of member %1 not read, contact refused: %2").arg(toId).arg(m_contacts.Error()));
        return false;
    }
    return Allows(*blocked, *level, *listed, kind);
}

// An unknown name or the member itself is only logged, with no reply; a failed lookup gets the
// database failure answer.
void PrivacyService::Block(ClientConnection &connection, const WireMessage &message, QStringView answer)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    bool read = false;
    const std::optional<AccountRecord> target = m_store.FindByName(message.Field(2), &read);
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_store.Error());
        return;
    }
    if (!target) {
        connection.Log(QStringLiteral("refused: %1 of unknown member %2")
                           .arg(message.Command, LogSafe(message.Field(2))));
        return;
    }
    if (target->Id == own.Id) {
        connection.Log(QStringLiteral("refused: %1 of the member itself").arg(message.Command));
        return;
    }
    // Plain values are captured rather than own or message, and the reply is built now, with the
    // names as the accounts spell them.
    const qint64 ownId = own.Id, targetId = target->Id;
    const QString command = message.Command;
    const QByteArray reply = BuildWireMessage(answer, {own.Name, target->Name});
    m_writes.Run<WriteOutcome>(
        connection,
        [ownId, targetId](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Contacts.Block(ownId, targetId), stores.Contacts);
        },
        [this, ownId, targetId, command, reply](ClientConnection *member, const WriteOutcome &outcome) {
            // The live list follows the database even when the member has disconnected, so
            // MayContact, which reads the live list first, agrees with the stored block.
            if (outcome.Ok)
                m_live.SetBlocked(ownId, targetId, true);
            if (!member)
                return;
            if (outcome.Ok)
                member->Send(reply);
            else
                DatabaseFailure::Answer(*member, command, outcome.Error);
        });
}

void PrivacyService::AddBlock(ClientConnection &connection, const WireMessage &message)
{
    Block(connection, message, u"RAddBlockUser");
}

void PrivacyService::AddTempBlock(ClientConnection &connection, const WireMessage &message)
{
    // The room and conversation windows' "mute": the same block list.
    Block(connection, message, u"RAddBUser");
}

// Takes the same steps as Block but without the check against the member itself; the reply names
// only the target.
void PrivacyService::RemoveBlock(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    bool read = false;
    const std::optional<AccountRecord> target = m_store.FindByName(message.Field(2), &read);
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_store.Error());
        return;
    }
    if (!target) {
        connection.Log(
            QStringLiteral("refused: RDelBLists of unknown member %1").arg(LogSafe(message.Field(2))));
        return;
    }
    const qint64 ownId = own.Id, targetId = target->Id;
    const QByteArray reply = BuildWireMessage(u"RDelBList", {target->Name});
    m_writes.Run<WriteOutcome>(
        connection,
        [ownId, targetId](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Contacts.Unblock(ownId, targetId), stores.Contacts);
        },
        [this, ownId, targetId, reply](ClientConnection *member, const WriteOutcome &outcome) {
            if (outcome.Ok)
                m_live.SetBlocked(ownId, targetId, false);
            if (!member)
                return;
            if (outcome.Ok)
                member->Send(reply);
            else
                DatabaseFailure::Answer(*member, QStringLiteral("RDelBLists"), outcome.Error);
        });
}

void PrivacyService::GetBlockList(ClientConnection &connection, const WireMessage &message)
{
    bool read = false;
    const QStringList names = m_contacts.BlockedNames(connection.CurrentSession()->Account.Id, &read);
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_contacts.Error());
        return;
    }
    QByteArray text;
    for (const QString &name : names)
        text += BuildWireMessage(u"RGetBlockUserList", {name});
    // Sends one RGetBlockUserList message per blocked name, all together; an empty list gets no
    // answer.
    if (!text.isEmpty())
        connection.Send(text);
}

void PrivacyService::GetLevel(ClientConnection &connection, const WireMessage &)
{
    const MemberLists *lists = m_live.Lists(connection.CurrentSession()->Account.Id);
    // Without live lists the level is reported as 0.
    connection.Send(BuildWireMessage(u"showprivarcyOption", {QString::number(lists ? lists->PrivacyLevel : 0)}));
}

void PrivacyService::SetLevel(ClientConnection &connection, const WireMessage &message)
{
    const QString text = message.Field(2);
    // Only the exact texts 0, 1 and 2 pass, so " 1" or "01" is refused.
    if (text != u"0" && text != u"1" && text != u"2") {
        connection.Log(QStringLiteral("refused: privarcyOption level %1").arg(LogSafe(text)));
        return;
    }
    const qint64 ownId = connection.CurrentSession()->Account.Id;
    const int level = text.toInt();
    m_writes.Run<WriteOutcome>(
        connection,
        [ownId, level](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Contacts.SetPrivacyLevel(ownId, level), stores.Contacts);
        },
        [this, ownId, level](ClientConnection *member, const WriteOutcome &outcome) {
            // Success sends nothing back, and the live level changes only after the database has
            // accepted the new one.
            if (outcome.Ok)
                m_live.SetPrivacyLevel(ownId, level);
            else if (member)
                DatabaseFailure::Answer(*member, QStringLiteral("privarcyOption"), outcome.Error);
        });
}
