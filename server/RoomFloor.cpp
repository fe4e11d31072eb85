/*
 * Arbitrates a room's voice floor: the voice mode, the queue of raised hands and the single
 * microphone. Each request handler resolves the room and the asker through Find, checks rights and
 * restrictions, and updates the member's Hand and Mic flags together with room.Floor. It then
 * broadcasts the outcome, sealed once. Grant and Release are the only places that change Mic, and
 * Grant starts a talk-time timer whose Grant counter lets it end only the grant that started it.
 */
#include "RoomFloor.h"

#include "AccountRules.h"
#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "EnvelopeKeys.h"
#include "RoomDirectory.h"
#include "RoomRules.h"
#include "RoomStore.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

#include <QTimer>

#include <algorithm>

namespace {

QString ModeName(const QString &mode)
{
    // Any mode other than "2" or "3" is named free voice; SetVoiceType lets only "1", "2" and "3"
    // through.
    if (mode == u"2")
        return QStringLiteral("Admin controlled voice");
    if (mode == u"3")
        return QStringLiteral("Auto voice");
    return QStringLiteral("Free voice");
}

} // namespace

RoomFloor::RoomFloor(const ServerSettings &settings, RoomDirectory &directory, DatabaseThread &database)
    : m_settings(settings), m_directory(directory), m_database(database)
{
}

bool RoomFloor::HasAdminRights(const RoomMember &member)
{
    // Requires account level 2 or above, or the Moderates flag; the Admin flag and room ownership
    // are not consulted here.
    return member.Level >= 2 || member.Moderates;
}

QByteArray RoomFloor::ModeMessage(const LiveRoom &room, const RoomMember &member, const QString &notice)
{
    QString role;
    const auto appointed = room.Moderation.Appointed.constFind(member.AccountId);
    // Ownership requires a positive OwnerId, so an unowned room never marks anyone as super admin.
    // A member who is neither owner nor appointed super and does not moderate gets an empty role.
    if ((room.Record.OwnerId > 0 && room.Record.OwnerId == member.AccountId) ||
        (appointed != room.Moderation.Appointed.cend() && appointed->Super))
        role = QStringLiteral("Room Super Admin");
    else if (member.Moderates)
        role = QStringLiteral("Room Admin");
    return BuildWireMessage(u"SetVoiceType", {room.Record.VoiceMode, room.Record.Name, role, notice});
}

void RoomFloor::Broadcast(const LiveRoom &room, const RoomMember &subject, const QByteArray &wireText)
{
    const QByteArray frame = SealingKey::Shared().SealRequest(wireText);
    for (const RoomMember &viewer : room.Members)
        if (viewer.ConnectionId == subject.ConnectionId ||
            RoomRules::MaySee(viewer.Level, subject.Level, subject.Invisible))
            viewer.Connection->SendFrameSoon(frame);
}

void RoomFloor::Broadcast(const LiveRoom &room, const QByteArray &wireText)
{
    const QByteArray frame = SealingKey::Shared().SealRequest(wireText);
    for (const RoomMember &member : room.Members)
        member.Connection->SendFrameSoon(frame);
}

RoomFloor::Asker RoomFloor::Find(ClientConnection &connection, const WireMessage &message, int roomField)
{
    // The asker is found by its connection id, never by a name field in the request.
    LiveRoom *room = m_directory.RoomNamed(message.Field(roomField));
    RoomMember *member = room ? room->Member(connection.Id()) : nullptr;
    if (!member) {
        connection.Log(QStringLiteral("refused: %1 in a room the member is not in").arg(message.Command));
        // An empty Asker has a null Room, which every caller checks before using Member.
        return {};
    }
    return {room, member};
}

bool RoomFloor::MayNeverSpeak(const RoomMember &member) const
{
    // Places 2 and 3 of the strings are voice and all media. A '1' there, in the member's strings
    // or in the server-wide Restrictions, bars both the microphone and raising a hand.
    return member.VoiceRestricted() || m_settings.Restrictions.mid(2, 2).contains(u'1');
}

void RoomFloor::SetVoiceType(ClientConnection &connection, const WireMessage &message)
{
    const Asker asker = Find(connection, message, 2);
    if (!asker.Room)
        return;
    const QString mode = message.Field(1);
    if (!HasAdminRights(*asker.Member) || (mode != u"1" && mode != u"2" && mode != u"3")) {
        connection.Log(QStringLiteral("refused: SetVoiceType %1 without admin rights or of no such mode").arg(LogSafe(mode)));
        return;
    }
    LiveRoom &room = *asker.Room;
    // Memory is updated first, so later requests see the new mode at once; the database write is
    // posted to its thread and a failure there is only logged.
    room.Record.VoiceMode = mode;
    const qint64 id = room.Record.Id;
    m_database.Post([id, mode](DatabaseThread::Stores &stores) {
        if (!stores.Rooms.SetVoiceMode(id, mode))
            LogLine(QStringLiteral("rooms: storing the voice mode of room %1 failed: %2").arg(id).arg(stores.Rooms.Error()));
    });
    connection.Log(QStringLiteral("set the voice mode of room %1 to %2").arg(room.Record.Name, mode));
    // The role text differs by member, so each variant is sealed once and shared.
    const QString notice =
        QStringLiteral("%1 set the voice type to \"%2\".").arg(asker.Member->Name, ModeName(mode));
    // Keyed by the plain text. Only the role varies between members, so at most three distinct
    // frames are sealed however many members there are.
    QHash<QByteArray, QByteArray> sealed;
    for (const RoomMember &member : room.Members) {
        const QByteArray text = ModeMessage(room, member, notice);
        auto it = sealed.find(text);
        if (it == sealed.end())
            it = sealed.insert(text, SealingKey::Shared().SealRequest(text));
        member.Connection->SendFrameSoon(*it);
    }
}

void RoomFloor::SetHand(ClientConnection &connection, const WireMessage &message)
{
    const Asker asker = Find(connection, message, 2);
    if (!asker.Room)
        return;
    RoomMember &member = *asker.Member;
    LiveRoom &room = *asker.Room;
    // Lowering is always allowed, and only raising is checked against restrictions; either way the
    // room hears SetHand with the member's name.
    if (member.Hand) {
        LowerHand(room, member);
    } else {
        if (MayNeverSpeak(member)) {
            connection.Log(QStringLiteral("refused: SetHand under a voice restriction"));
            return;
        }
        member.Hand = true;
        // Appended at the back, so Hands stays oldest first.
        room.Floor.Hands.push_back(member.ConnectionId);
    }
    Broadcast(room, member, BuildWireMessage(u"SetHand", {member.Name}));
}

void RoomFloor::LowerHand(LiveRoom &room, RoomMember &member)
{
    member.Hand = false;
    std::erase(room.Floor.Hands, member.ConnectionId);
}

void RoomFloor::RemoveAllHand(ClientConnection &connection, const WireMessage &message)
{
    const Asker asker = Find(connection, message, 1);
    if (!asker.Room)
        return;
    if (!HasAdminRights(*asker.Member)) {
        connection.Log(QStringLiteral("refused: RemoveAllHand without admin rights"));
        return;
    }
    // Clears both the flags and the queue, and the notice goes to every member regardless of
    // visibility.
    for (RoomMember &member : asker.Room->Members)
        member.Hand = false;
    asker.Room->Floor.Hands.clear();
    Broadcast(*asker.Room, BuildWireMessage(u"RemoveAllHand", {}));
}

void RoomFloor::SetMic(ClientConnection &connection, const WireMessage &message)
{
    const Asker asker = Find(connection, message, 2);
    if (!asker.Room)
        return;
    LiveRoom &room = *asker.Room;
    RoomMember *target = room.MemberNamed(message.Field(1));
    const bool forSelf = target == asker.Member;
    const bool admin = HasAdminRights(*asker.Member);
    const auto refuse = [&](const QString &why) {
        connection.Log(QStringLiteral("refused: SetMic for %1: %2").arg(LogSafe(message.Field(1)), why));
    };
    if (!target)
        return refuse(QStringLiteral("not in the room"));
    if (target->Mic)
        return refuse(QStringLiteral("holds it already")); // nothing changes and nothing is said again
    if (MayNeverSpeak(*target))
        return refuse(QStringLiteral("under a voice restriction"));
    // Given by an admin ("Give Mic", or an admin's own ask in admin controlled voice):
    // it passes from the holder. Asked for oneself otherwise: only while it is free.
    const bool given = admin && (!forSelf || room.Record.VoiceMode == u"2");
    if (!forSelf && !admin)
        return refuse(QStringLiteral("given without admin rights"));
    if (!given && room.Record.VoiceMode == u"2")
        return refuse(QStringLiteral("asked without admin rights in admin controlled voice"));
    if (!given && room.Floor.Holder != 0)
        return refuse(QStringLiteral("the microphone is taken"));
    // The current holder is released first, so its DelMic goes out before the new SetMic; a holder
    // id with no member behind it is skipped.
    if (RoomMember *holder = room.Floor.Holder ? room.Member(room.Floor.Holder) : nullptr)
        Release(room, *holder);
    Grant(room, *target);
}

void RoomFloor::Grant(LiveRoom &room, RoomMember &member)
{
    // The new holder leaves the hand queue as it takes the microphone.
    LowerHand(room, member);
    member.Mic = true;
    room.Floor.Holder = member.ConnectionId;
    // Each grant gets a new counter value, which the timer below captures.
    const quint64 grant = ++room.Floor.Grant;
    member.Connection->Log(QStringLiteral("holds the microphone of room %1").arg(room.Record.Name));
    Broadcast(room, member, BuildWireMessage(u"SetMic", {member.Name}));
    // A TalkSeconds of zero or less means there is no time limit.
    if (m_settings.TalkSeconds <= 0)
        return;
    const qint64 roomId = room.Record.Id;
    // The timer looks the room up again by id, because the room may be gone by then. Example:
    // grant 5 starts a 60 s timer, the holder lets go, and another member gets grant 6; when the
    // timer fires it sees Grant 6, not 5, and does nothing.
    QTimer::singleShot(int(m_settings.TalkSeconds * 1000), this, [this, roomId, grant] {
        LiveRoom *now = m_directory.Room(roomId);
        if (!now || now->Floor.Grant != grant || !now->Floor.Holder)
            return;
        if (RoomMember *holder = now->Member(now->Floor.Holder)) {
            holder->Connection->Log(QStringLiteral("talk time over in room %1").arg(now->Record.Name));
            Release(*now, *holder);
        }
    });
}

void RoomFloor::Release(LiveRoom &room, RoomMember &holder)
{
    // Grant is left untouched; a pending timer then stops because Holder is 0 or because a newer
    // Grant has been made.
    holder.Mic = false;
    room.Floor.Holder = 0;
    Broadcast(room, holder, BuildWireMessage(u"DelMic", {holder.Name}));
}

void RoomFloor::MicOn(ClientConnection &connection, const WireMessage &message)
{
    const Asker asker = Find(connection, message, 2);
    if (!asker.Room)
        return;
    // Only the current holder may announce that it is speaking; anyone else is logged and gets no
    // answer.
    if (!asker.Member->Mic) {
        connection.Log(QStringLiteral("ignored: MicON without the microphone"));
        return;
    }
    Broadcast(*asker.Room, *asker.Member, BuildWireMessage(u"MicON", {}));
}

void RoomFloor::DelMic(ClientConnection &connection, const WireMessage &message)
{
    const Asker asker = Find(connection, message, 2);
    if (!asker.Room)
        return;
    RoomMember *target = asker.Room->MemberNamed(message.Field(1));
    if (!target || !target->Mic) {
        connection.Log(QStringLiteral("ignored: DelMic for %1, who does not hold the microphone").arg(LogSafe(message.Field(1))));
        return;
    }
    // A holder may always release itself; releasing another member needs admin rights.
    if (target != asker.Member && !HasAdminRights(*asker.Member)) {
        connection.Log(QStringLiteral("refused: DelMic for %1 without admin rights").arg(target->Name));
        return;
    }
    Release(*asker.Room, *target);
}

void RoomFloor::Restricted(LiveRoom &room, RoomMember &member)
{
    // The window lowers the hand itself when it sees the restriction.
    const QString room4 = member.Restrictions, site4 = member.SiteRestrictions;
    // A '1' in any of the first three places of either string lowers a raised hand. The microphone
    // is taken away only under a voice restriction, as MayNeverSpeak judges it.
    const bool mute = room4.left(3).contains(u'1') || site4.left(3).contains(u'1');
    if (member.Hand && mute)
        LowerHand(room, member);
    if (member.Mic && MayNeverSpeak(member)) {
        member.Connection->Log(QStringLiteral("loses the microphone of room %1 under a restriction").arg(room.Record.Name));
        Release(room, member);
    }
}

void RoomFloor::MemberLeft(LiveRoom &room, const RoomMember &member)
{
    // The member is taken as const, so its own flags are left alone and only Floor changes; its
    // level and visibility still decide who hears DelMic.
    std::erase(room.Floor.Hands, member.ConnectionId);
    if (room.Floor.Holder != member.ConnectionId)
        return;
    room.Floor.Holder = 0;
    Broadcast(room, member, BuildWireMessage(u"DelMic", {member.Name}));
}
