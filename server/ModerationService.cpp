/*
 * Carries out room and site moderation commands: red dots (four-character restriction texts),
 * bounces, defaults for new arrivals, and closing and clearing rooms. Each handler finds the room
 * from a message field and checks the sender with RoomRights::Allow. It then changes the in-memory
 * LiveRoom or session state first, posts the matching write to the database thread, and sends
 * sealed frames to the affected connections. CheckKick stores a reason keyed by sender connection
 * and target account, and a later Kick takes it, so the reason only reaches the bounce record when
 * CheckKick came first. Load fills the lists only for rooms already in the directory.
 */
#include "ModerationService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "EnvelopeKeys.h"
#include "LiveDirectory.h"
#include "ModerationStore.h"
#include "RoomDirectory.h"
#include "RoomFloor.h"
#include "RoomRules.h"
#include "RoomService.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

#include <QSet>

using ModerationRights::Action;

namespace {

// Reasons are cut to this many characters before they go into m_reasons or a bounce record.
constexpr int kMaxReasonChars = 250;
// When this many reasons are pending, the whole map is cleared, so reasons of kicks not yet
// carried out are lost.
constexpr int kMaxPendingReasons = 10000;

// To every member of the room who may see subject, subject included; sealed once.
void SendToViewers(const LiveRoom &room, const RoomMember &subject, const QByteArray &wireText)
{
    // Sealed once before the loop, so every recipient gets the same frame instead of one sealing
    // per member.
    const QByteArray frame = SealingKey::Shared().SealRequest(wireText);
    // The subject always gets its own notice, even when RoomRules::MaySee would hide it, for
    // example while it is invisible.
    for (const RoomMember &viewer : room.Members)
        if (viewer.ConnectionId == subject.ConnectionId ||
            RoomRules::MaySee(viewer.Level, subject.Level, subject.Invisible))
            viewer.Connection->SendFrame(frame);
}

// Unlike SendToViewers, this sends to every member, whatever their level or visibility.
void SendToAll(const LiveRoom &room, const QByteArray &wireText)
{
    const QByteArray frame = SealingKey::Shared().SealRequest(wireText);
    for (const RoomMember &member : room.Members)
        member.Connection->SendFrame(frame);
}

} // namespace

ModerationService::ModerationService(AccountStore &store, RoomDirectory &directory, LiveDirectory &sessions,
                                     RoomService &rooms, RoomFloor &floor, DatabaseThread &database,
                                     const RoomRights &rights)
    : m_store(store), m_directory(directory), m_sessions(sessions), m_rooms(rooms), m_floor(floor),
      m_database(database), m_rights(rights)
{
}

// Accepts exactly four characters, each '0' or '1'. For example, "0101" passes, while "010",
// "01a1" and the empty string fail.
bool ModerationService::IsRestrictionText(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text)
        if (c != u'0' && c != u'1')
            return false;
    return true;
}

QSqlDatabase ModerationService::Connection() const
{
    return m_store.Connection();
}

// Returns false and leaves every room untouched if the store cannot be read. Lists for room ids
// the directory does not hold are skipped, and each accepted list is moved into its room.
bool ModerationService::Load()
{
    ModerationStore store(m_store.Connection());
    std::optional<ModerationContents> contents = store.Load();
    if (!contents) {
        LogLine(QStringLiteral("moderation: reading the rooms' lists failed: %1").arg(store.Error()));
        return false;
    }
    for (auto it = contents->begin(); it != contents->end(); ++it)
        if (LiveRoom *room = m_directory.Room(it.key()))
            room->Moderation = std::move(it.value());
    return true;
}

// Prefers the live session's copy of the account, which holds changes such as site restrictions
// whose database write may still be pending. Only when there is no session does it read the store.
std::optional<AccountRecord> ModerationService::AccountNamed(const QString &name) const
{
    if (const Session *session = m_sessions.FindSession(m_sessions.IdOfName(name)))
        return session->Account;
    return m_store.FindByName(name);
}

// Returns an empty Place, with a null Room, and logs the refusal when the room does not exist or
// the sender is not a member. Callers must test place.Room before using it.
ModerationService::Place ModerationService::Find(ClientConnection &connection, const WireMessage &message,
                                                 int roomField) const
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(roomField));
    RoomMember *member = room ? room->Member(connection.Id()) : nullptr;
    if (!member) {
        connection.Log(QStringLiteral("refused: %1 in a room the member is not in").arg(message.Command));
        return {};
    }
    return {room, member};
}

void ModerationService::ApplyRoomRestrictions(LiveRoom &room, qint64 accountId, const QString &name,
                                              const QString &text)
{
    // "0000" removes the room's red-dot entry instead of storing an all-clear one, but the
    // database write below still passes "0000" on.
    if (text == u"0000")
        room.Moderation.RedDots.remove(accountId);
    else
        room.Moderation.RedDots.insert(accountId, RoomRedDot{name, text});
    const qint64 roomId = room.Record.Id;
    m_database.Post([roomId, accountId, text](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.SetRedDot(roomId, accountId, text))
            LogLine(QStringLiteral("moderation: storing a red dot in room %1 failed: %2")
                        .arg(roomId)
                        .arg(store.Error()));
    });
    // Matches on account id, not connection, so every member entry of that account is updated,
    // told and passed to the floor.
    for (RoomMember &member : room.Members) {
        if (member.AccountId != accountId)
            continue;
        member.Restrictions = text;
        SendToViewers(room, member, BuildWireMessage(u"RSetRoomRDot", {member.Name, text, room.Record.Name}));
        m_floor.Restricted(room, member);
    }
}

void ModerationService::SetRDot(ClientConnection &connection, const WireMessage &message)
{
    // An empty room field means the restriction applies everywhere, which is handled by
    // SetSiteRestrictions instead.
    if (message.Field(4).isEmpty()) {
        SetSiteRestrictions(connection, message);
        return;
    }
    const Place place = Find(connection, message, 4);
    if (!place.Room)
        return;
    LiveRoom &room = *place.Room;
    RoomMember *target = room.MemberNamed(message.Field(1));
    const QString text = message.Field(2);
    if (!target || !IsRestrictionText(text)) {
        connection.Log(
            QStringLiteral("refused: SetRDot on %1 in %2: not in the room or not a restriction text")
                .arg(LogSafe(message.Field(1)), room.Record.Name));
        return;
    }
    // Adds is true when any position turns on a restriction the target lacks. For example, current
    // "0100" and new "0110" add at index 2, which needs the RedDot right, while new "0000" needs
    // only RemoveRedDot. A shorter current text gives an empty mid, which counts as not set.
    bool adds = false;
    for (int i = 0; i < 4; ++i)
        adds = adds || (text.at(i) == u'1' && target->Restrictions.mid(i, 1) != u"1");
    if (!m_rights.Allow(connection, message.Command, adds ? Action::RedDot : Action::RemoveRedDot, &room,
                        RoomRights::TargetOf(*target)))
        return;
    connection.Log(
        QStringLiteral("set the restrictions of %1 in %2 to %3").arg(target->Name, room.Record.Name, text));
    ApplyRoomRestrictions(room, target->AccountId, target->Name, text);
}

// Works for members who are offline, because the account comes from AccountNamed and the database
// write is posted before checking whether the target is connected.
void ModerationService::SetSiteRestrictions(ClientConnection &connection, const WireMessage &message)
{
    const QString text = message.Field(2);
    const std::optional<AccountRecord> account = AccountNamed(message.Field(1));
    if (!account || !IsRestrictionText(text)) {
        connection.Log(
            QStringLiteral("refused: SetRDot on %1 everywhere: no such member or not a restriction text")
                .arg(LogSafe(message.Field(1))));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::SiteRestrict, nullptr,
                        {account->Id, account->Name, account->Level}))
        return;
    connection.Log(QStringLiteral("set the restrictions of %1 everywhere to %2").arg(account->Name, text));
    const qint64 id = account->Id;
    m_database.Post([id, text](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.SetSiteRestrictions(id, text))
            LogLine(QStringLiteral("moderation: storing the restrictions of account %1 failed: %2")
                        .arg(id)
                        .arg(store.Error()));
    });
    // An offline target stops here once the stored restrictions are queued.
    ClientConnection *targetConnection = m_sessions.Find(id);
    if (!targetConnection)
        return;
    targetConnection->CurrentSession()->Account.SiteRestrictions = text;
    const QByteArray frame =
        SealingKey::Shared().SealRequest(BuildWireMessage(u"SetRDot", {account->Name, text}));
    // Each connection is told once, including the target. A member who shares several rooms with
    // the target would otherwise get the frame again for every shared room.
    QSet<quint64> told{targetConnection->Id()};
    targetConnection->SendFrame(frame);
    for (const qint64 roomId : m_directory.RoomsOf(targetConnection->Id())) {
        LiveRoom *room = m_directory.Room(roomId);
        RoomMember *member = room ? room->Member(targetConnection->Id()) : nullptr;
        if (!member)
            continue;
        member->SiteRestrictions = text;
        for (const RoomMember &other : room->Members)
            if (!told.contains(other.ConnectionId)) {
                told.insert(other.ConnectionId);
                other.Connection->SendFrame(frame);
            }
        // The floor is told once per room the target is in, after that room's member entry holds
        // the new text.
        m_floor.Restricted(*room, *member);
    }
}

// Sets only the text given to members who arrive later; members already in the room keep their
// restrictions.
void ModerationService::AddRoomRedDot(ClientConnection &connection, const WireMessage &message)
{
    const Place place = Find(connection, message, 2);
    if (!place.Room)
        return;
    LiveRoom &room = *place.Room;
    const QString text = message.Field(3);
    if (!IsRestrictionText(text)) {
        connection.Log(QStringLiteral("refused: addRoomRedDot with no restriction text"));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::RedDotNewUsers, &room))
        return;
    room.Moderation.NewArrivals = text;
    const qint64 roomId = room.Record.Id;
    m_database.Post([roomId, text](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.SetNewArrivals(roomId, text))
            LogLine(QStringLiteral("moderation: storing red dots for new users in room %1 failed: %2")
                        .arg(roomId)
                        .arg(store.Error()));
    });
    connection.Log(QStringLiteral("new arrivals in %1 start with %2").arg(room.Record.Name, text));
}

// Checks the Bounce right before the actual kick and keeps the reason for it. The client is
// answered with SimpleUserCanKick only when the check passes.
void ModerationService::CheckKick(ClientConnection &connection, const WireMessage &message)
{
    const Place place = Find(connection, message, 3);
    if (!place.Room)
        return;
    RoomMember *target = place.Room->MemberNamed(message.Field(1));
    if (!target) {
        connection.Log(QStringLiteral("refused: checkKikUserStatus on %1, who is not in %2")
                           .arg(LogSafe(message.Field(1)), place.Room->Record.Name));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::Bounce, place.Room,
                        RoomRights::TargetOf(*target)))
        return;
    if (m_reasons.size() >= kMaxPendingReasons)
        m_reasons.clear();
    // A second check by the same sender on the same account replaces the earlier reason.
    m_reasons.insert({connection.Id(), target->AccountId}, message.Field(4).left(kMaxReasonChars));
    connection.Send(BuildWireMessage(u"SimpleUserCanKick", {target->Name, place.Room->Record.Name}));
}

void ModerationService::Kick(ClientConnection &connection, const WireMessage &message)
{
    const QString targetName = message.Field(1);
    // A non-empty field 2 names the one room to bounce from; otherwise, every room the sender is
    // in that also holds the target.
    if (!message.Field(2).isEmpty()) {
        const Place place = Find(connection, message, 2);
        if (place.Room)
            KickFrom(connection, *place.Room, targetName);
        return;
    }
    // The full-power admin's own bounce names no room: every room the two share.
    bool any = false;
    for (const qint64 roomId : m_directory.RoomsOf(connection.Id())) {
        LiveRoom *room = m_directory.Room(roomId);
        if (room && room->MemberNamed(targetName)) {
            any = true;
            KickFrom(connection, *room, targetName);
        }
    }
    if (!any)
        connection.Log(QStringLiteral("refused: KikUser on %1, who shares no room with the sender")
                           .arg(LogSafe(targetName)));
}

// The right is checked again here, because the room may have changed since CheckKick. take()
// removes the stored reason so it is used once; with no earlier check it is empty.
void ModerationService::KickFrom(ClientConnection &connection, LiveRoom &room, const QString &targetName)
{
    RoomMember *target = room.MemberNamed(targetName);
    if (!target) {
        connection.Log(QStringLiteral("refused: KikUser on %1, who is not in %2")
                           .arg(LogSafe(targetName), room.Record.Name));
        return;
    }
    if (!m_rights.Allow(connection, QStringLiteral("KikUser"), Action::Bounce, &room,
                        RoomRights::TargetOf(*target)))
        return;
    const QString reason = m_reasons.take({connection.Id(), target->AccountId});
    Bounce(room, *target, connection.CurrentSession()->Account.Name, reason);
    connection.Send(BuildWireMessage(u"closeBounceWindow", {}));
}

// A fresh record with the current time is made when none exists, since operator[] adds an entry
// whose At is 0, or when the old one no longer keeps the account out. Otherwise the original time
// stays, and By and Reason change only when a non-empty reason is given.
void ModerationService::RecordBounce(LiveRoom &room, qint64 accountId, const QString &name, const QString &by,
                                     const QString &reason)
{
    RoomBounce &bounce = room.Moderation.Bounces[accountId];
    if (bounce.At == 0 || !m_rights.KeptOut(room, accountId, 0)) {
        bounce = RoomBounce{name, RoomRights::Now(), by, reason};
    } else if (!reason.isEmpty()) {
        bounce.Reason = reason;
        bounce.By = by;
    }
    const qint64 roomId = room.Record.Id;
    // A copy is passed to the lambda, because the write runs later on the database thread.
    const RoomBounce stored = bounce;
    m_database.Post([roomId, accountId, stored](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.SetBounce(roomId, accountId, stored))
            LogLine(QStringLiteral("moderation: storing a bounce in room %1 failed: %2")
                        .arg(roomId)
                        .arg(store.Error()));
    });
}

void ModerationService::Bounce(LiveRoom &room, RoomMember &target, const QString &by, const QString &reason)
{
    // The copy stays valid after Leave removes the member entry that target refers to.
    const RoomMember bounced = target; // target goes with the leave
    bounced.Connection->Log(QStringLiteral("bounced from %1 by %2").arg(room.Record.Name, by));
    RecordBounce(room, bounced.AccountId, bounced.Name, by, reason);
    QByteArray told = BuildWireMessage(u"CloseChat", {room.Record.Name, by, room.Record.Name});
    // Staff windows ignore CloseChat; the leave notice for the own name closes them.
    if (bounced.Level >= 2)
        told +=
            BuildWireMessage(u"ChatOffLine", {bounced.Name, room.Record.Name, QStringLiteral("Bounced"), by});
    // CloseChat, plus ChatOffLine for level 2 and above, goes out in one Send before Leave, so the
    // bounced client learns of the bounce before the leave is processed.
    bounced.Connection->Send(told);
    m_rooms.Leave(room, bounced.ConnectionId, QStringLiteral("Bounced"), by);
}

// Writes no bounce record, so the account may come back. It does nothing when the account is
// offline or in no room, and otherwise sends a single CloseChat that lists "ALL" and the rooms'
// names.
void ModerationService::BounceEverywhere(qint64 accountId, const QString &by)
{
    ClientConnection *connection = m_sessions.Find(accountId);
    if (!connection)
        return;
    QStringList names;
    const QList<qint64> roomIds = m_directory.RoomsOf(connection->Id());
    for (const qint64 roomId : roomIds)
        if (const LiveRoom *room = m_directory.Room(roomId))
            names << room->Record.Name;
    if (names.isEmpty())
        return;
    connection->Send(
        BuildWireMessage(u"CloseChat", {QStringLiteral("ALL"), by, names.join(QStringLiteral(", "))}));
    for (const qint64 roomId : roomIds)
        if (LiveRoom *room = m_directory.Room(roomId))
            m_rooms.Leave(*room, connection->Id(), QStringLiteral("Bounced"), by);
}

// The target need not be online or in the room. Only the bounce record is written, and a target
// already present is not removed.
void ModerationService::AddBounce(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(5));
    const std::optional<AccountRecord> target = AccountNamed(message.Field(2));
    if (!room || !target) {
        connection.Log(QStringLiteral("refused: AddRoomBounceList for %1 in %2: no such member or room")
                           .arg(LogSafe(message.Field(2)), LogSafe(message.Field(5))));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::Bounce, room,
                        {target->Id, target->Name, target->Level}))
        return;
    RecordBounce(*room, target->Id, target->Name, connection.CurrentSession()->Account.Name,
                 message.Field(4).left(kMaxReasonChars));
    connection.Log(QStringLiteral("put %1 on the bounce list of %2").arg(target->Name, room->Record.Name));
    connection.Send(BuildWireMessage(u"closeBounceWindow", {}));
}

void ModerationService::CloseRoom(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(2));
    const Session *session = connection.CurrentSession();
    // Members of level 3 and above may close a room they are not in; everyone else must be a
    // member.
    if (!room || (!room->Member(connection.Id()) && session->Account.Level < 3)) {
        connection.Log(QStringLiteral("refused: DelRoom of %1: no such room or not in it")
                           .arg(LogSafe(message.Field(2))));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::CloseRoom, room))
        return;
    connection.Log(QStringLiteral("closed room %1").arg(room->Record.Name));
    SendToAll(*room, BuildWireMessage(u"CloseRoom", {room->Record.Name,
                                                     QStringLiteral(" by %1.").arg(session->Account.Name)}));
    // The ids are copied first because Leave removes entries from room->Members, which would break
    // a loop over that list.
    std::vector<quint64> present;
    for (const RoomMember &member : room->Members)
        present.push_back(member.ConnectionId);
    for (const quint64 id : present)
        m_rooms.Leave(*room, id, QStringLiteral("Closed"));
    // The status changes in memory only after everyone has left; the stored status follows through
    // the database thread.
    room->Record.Status = QStringLiteral("0");
    const qint64 roomId = room->Record.Id;
    m_database.Post([roomId](DatabaseThread::Stores &stores) {
        if (!stores.Rooms.SetStatus(roomId, QStringLiteral("0")))
            LogLine(QStringLiteral("moderation: storing the closing of room %1 failed: %2")
                        .arg(roomId)
                        .arg(stores.Rooms.Error()));
    });
}

// Only tells every member to clear their text; nothing is stored or changed on the server.
void ModerationService::ClearChat(ClientConnection &connection, const WireMessage &message)
{
    const Place place = Find(connection, message, 2);
    if (!place.Room || !m_rights.Allow(connection, message.Command, Action::ClearText, place.Room))
        return;
    connection.Log(QStringLiteral("cleared the text of %1").arg(place.Room->Record.Name));
    SendToAll(*place.Room, BuildWireMessage(u"ClearChat", {place.Room->Record.Name}));
}
