#include "PrivacyService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "ContactStore.h"
#include "ServerLog.h"
#include "WireMessage.h"

bool PrivacyService::MayContact(qint64 fromId, qint64 toId, Contact kind) const
{
    if (m_contacts.IsBlocked(toId, fromId))
        return false;
    const int level = m_contacts.PrivacyLevel(toId);
    if (level == 0 || (level == 1 && kind == Contact::Message))
        return true;
    return m_contacts.Lists(toId, fromId);
}

void PrivacyService::Block(ClientConnection &connection, const WireMessage &message, QStringView answer)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const std::optional<AccountRecord> target = m_store.FindByName(message.Field(2));
    if (!target) {
        connection.Log(QStringLiteral("refused: %1 of unknown member %2")
                           .arg(message.Command, LogSafe(message.Field(2))));
        return;
    }
    if (target->Id == own.Id) {
        connection.Log(QStringLiteral("refused: %1 of the member itself").arg(message.Command));
        return;
    }
    if (!m_contacts.Block(own.Id, target->Id)) {
        connection.Log(QStringLiteral("%1 failed: %2").arg(message.Command, m_contacts.Error()));
        return;
    }
    connection.Send(BuildWireMessage(answer, {own.Name, target->Name}));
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

void PrivacyService::RemoveBlock(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const std::optional<AccountRecord> target = m_store.FindByName(message.Field(2));
    if (!target) {
        connection.Log(
            QStringLiteral("refused: RDelBLists of unknown member %1").arg(LogSafe(message.Field(2))));
        return;
    }
    if (!m_contacts.Unblock(own.Id, target->Id)) {
        connection.Log(QStringLiteral("RDelBLists failed: %1").arg(m_contacts.Error()));
        return;
    }
    connection.Send(BuildWireMessage(u"RDelBList", {target->Name}));
}

void PrivacyService::GetBlockList(ClientConnection &connection, const WireMessage &)
{
    QByteArray text;
    for (const QString &name : m_contacts.BlockedNames(connection.CurrentSession()->Account.Id))
        text += BuildWireMessage(u"RGetBlockUserList", {name});
    if (!text.isEmpty())
        connection.Send(text);
}

void PrivacyService::GetLevel(ClientConnection &connection, const WireMessage &)
{
    const int level = m_contacts.PrivacyLevel(connection.CurrentSession()->Account.Id);
    connection.Send(BuildWireMessage(u"showprivarcyOption", {QString::number(level)}));
}

void PrivacyService::SetLevel(ClientConnection &connection, const WireMessage &message)
{
    const QString level = message.Field(2);
    if (level != u"0" && level != u"1" && level != u"2") {
        connection.Log(QStringLiteral("refused: privarcyOption level %1").arg(LogSafe(level)));
        return;
    }
    if (!m_contacts.SetPrivacyLevel(connection.CurrentSession()->Account.Id, level.toInt()))
        connection.Log(QStringLiteral("privarcyOption failed: %1").arg(m_contacts.Error()));
}
