/*
 * Answers Invite and ViewCOnlineList from the live and room directories alone. An invitation
 * passes three checks in order: room membership, an invited member logged in who is not the
 * inviter, then the mayInvite callback. When all pass, it goes only to the invited member; each
 * refusal is only logged, and the inviter is sent nothing.
 */
#include "InviteService.h"

#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "RoomDirectory.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

void InviteService::Invite(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const QString invited = message.Field(1).trimmed();
    LiveRoom *room = m_rooms.RoomNamed(message.Field(4));
    // Only a member of the room can bring someone into it: anything else would let a
    // member send invitations in the name of rooms it has never seen.
    if (!room || !room->Member(connection.Id())) {
        connection.Log(QStringLiteral("refused: Invite to %1, a room the member is not in")
                           .arg(LogSafe(message.Field(4))));
        return;
    }
    // IdOfName gives 0 when nobody is logged in under the name, which skips the session lookup.
    // Inviting oneself gets the same "not logged in" log line.
    const qint64 invitedId = m_live.IdOfName(invited);
    const Session *session = invitedId ? m_live.FindSession(invitedId) : nullptr;
    if (!session || invitedId == own.Id) {
        connection.Log(QStringLiteral("refused: Invite of %1, not logged in").arg(LogSafe(invited)));
        return;
    }
    if (!m_mayInvite(own.Id, invitedId)) {
        connection.Log(
            QStringLiteral("refused: %1 takes no invitation from this member").arg(session->Account.Name));
        return;
    }
    const RoomRecord &record = room->Record;
    // Find is non-null here, since FindSession found the session through it.
    m_live.Find(invitedId)->Send(BuildWireMessage(
        u"Invite", {session->Account.Name, own.Name, m_rooms.CategoryNameOf(record), record.Name,
                    record.Locked() ? QStringLiteral("1") : QStringLiteral("0")}));
}

void InviteService::ViewOnlineList(ClientConnection &connection, const WireMessage &)
{
    const MemberLists *lists = m_live.Lists(connection.CurrentSession()->Account.Id);
    if (!lists)
        return;
    // The frames of all online contacts are gathered so the list goes out as one write, and
    // nothing is sent when none is online.
    QByteArray answer;
    for (const qint64 id : lists->ContactsByName()) {
        const Session *contact = m_live.FindSession(id);
        if (contact && contact->Target().Online)
            answer += BuildWireMessage(u"RViewCOnlineList", {contact->Account.Name});
    }
    if (!answer.isEmpty())
        connection.Send(answer);
}
