/*
 * Delivers a whisper from a logged-in account to another online account that shares a room with
 * it. It checks the text's length, the recipient's block list and whether the recipient lists the
 * sender, then sends each side an HTML-escaped line.
 */
#include "WhisperService.h"

#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "RoomDirectory.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

QString WhisperService::ReceivedLine(const QString &sender, const QString &text)
{
    // Escaping both name and text makes any markup in them show as plain text.
    return QStringLiteral("(whisper from %1) %2").arg(sender.toHtmlEscaped(), text.toHtmlEscaped());
}

QString WhisperService::SentLine(const QString &recipient, const QString &text)
{
    return QStringLiteral("(whisper to %1) %2").arg(recipient.toHtmlEscaped(), text.toHtmlEscaped());
}

bool WhisperService::ShareARoom(const ClientConnection &a, const ClientConnection &b) const
{
    // b's rooms are fetched once and searched for each of a's rooms. If either is in no room, the
    // answer is false.
    const QList<qint64> theirs = m_rooms.RoomsOf(b.Id());
    for (const qint64 id : m_rooms.RoomsOf(a.Id()))
        if (theirs.contains(id))
            return true;
    return false;
}

void WhisperService::WhisperUser(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const QString text = message.Field(3);
    // Blank-only text is refused. The limit counts the UTF-16 units of the untrimmed text.
    if (text.trimmed().isEmpty() || text.size() > m_settings.MaxPrivateMessageChars) {
        connection.Log(QStringLiteral("refused: WhisperUser empty or over %1 characters")
                           .arg(m_settings.MaxPrivateMessageChars));
        return;
    }
    // The name is trimmed for the lookup, while the refusal log shows the untrimmed field.
    const qint64 recipientId = m_live.IdOfName(message.Field(2).trimmed());
    ClientConnection *recipient = recipientId ? m_live.Find(recipientId) : nullptr;
    if (!recipient || recipientId == own.Id || !ShareARoom(connection, *recipient)) {
        connection.Log(QStringLiteral("refused: WhisperUser to %1, in no room with the member")
                           .arg(LogSafe(message.Field(2))));
        return;
    }
    // Expects an online recipient to have a session.
    const QString &recipientName = m_live.FindSession(recipientId)->Account.Name;
    const MemberLists *lists = m_live.Lists(recipientId);
    // Blocking is checked before listing: a blocked sender is only logged and gets no reply, while
    // an unlisted one is told RNotWhisperMsg.
    if (lists && lists->Blocked.contains(own.Id)) {
        connection.Log(QStringLiteral("refused: %1 blocks this member's whispers").arg(recipientName));
        return;
    }
    // A recipient without a lists record counts as listing nobody.
    if (!lists || !lists->Lists(own.Id)) {
        connection.Send(BuildWireMessage(u"RNotWhisperMsg", {own.Name, recipientName}));
        return;
    }
    recipient->Send(BuildWireMessage(u"RWhisper", {ReceivedLine(own.Name, text)}));
    connection.Send(BuildWireMessage(u"RWhisperSuccess", {SentLine(recipientName, text)}));
}
