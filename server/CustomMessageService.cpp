#include "CustomMessageService.h"

#include "ClientConnection.h"
#include "ContactStore.h"
#include "ServerLog.h"
#include "WireMessage.h"

bool CustomMessageService::IsReserved(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper.startsWith(u"I AM IN THE ROOM"))
        return true;
    for (const QStringView word : {u"DONOT DISTRUB ME", u"-", u"[", u"]", u"AWAY NOW"})
        if (upper.contains(word))
            return true;
    return false;
}

void CustomMessageService::Make(ClientConnection &connection, const WireMessage &message)
{
    const QString text = message.Field(2).trimmed();
    auto refuse = [&](const QString &reason, const QString &shown) {
        connection.Log(QStringLiteral("refused: MakeCustomMessage %1: %2").arg(reason, LogSafe(text)));
        connection.Send(BuildWireMessage(u"RSysShowMsg", {shown}));
    };
    bool control = false;
    for (const QChar c : text)
        control = control || c.category() == QChar::Other_Control;
    if (text.isEmpty() || text.size() > kMaxLength || control) {
        refuse(QStringLiteral("empty, too long or with control characters"),
               QStringLiteral("A custom message is 1 to %1 characters.").arg(kMaxLength));
        return;
    }
    if (IsReserved(text)) {
        refuse(QStringLiteral("reserved words"),
               QStringLiteral("Error: This Custom Message is reserved, or disallowed words.\rPlease try again!"));
        return;
    }
    const qint64 own = connection.CurrentSession()->Account.Id;
    if (m_contacts.CustomMessageCount(own) >= kMaxMessages && !m_contacts.CustomMessages(own).contains(text)) {
        refuse(QStringLiteral("over the limit of %1").arg(kMaxMessages),
               QStringLiteral("You can keep at most %1 custom messages.").arg(kMaxMessages));
        return;
    }
    if (!m_contacts.AddCustomMessage(own, text)) {
        connection.Log(QStringLiteral("MakeCustomMessage failed: %1").arg(m_contacts.Error()));
        return;
    }
    connection.Send(BuildWireMessage(u"RMakeCustomMessage", {}));
}

void CustomMessageService::List(ClientConnection &connection, const WireMessage &)
{
    QByteArray text;
    for (const QString &saved : m_contacts.CustomMessages(connection.CurrentSession()->Account.Id))
        text += BuildWireMessage(u"RGetCustomMessage", {saved});
    if (!text.isEmpty())
        connection.Send(text);
}

void CustomMessageService::Remove(ClientConnection &connection, const WireMessage &message)
{
    if (!m_contacts.RemoveCustomMessage(connection.CurrentSession()->Account.Id, message.Field(2)))
        connection.Log(QStringLiteral("removeCustomMessage failed: %1").arg(m_contacts.Error()));
}
