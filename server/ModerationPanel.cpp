/*
 * Serves the room owner panel's requests against the live rooms of RoomDirectory. Most handlers
 * find their room by name in a fixed field of the message and ask RoomRights::Allow whether the
 * sender may take the matching panel action. Those that change appointments, bounces or the room
 * record update the live room first, then post the write to DatabaseThread without waiting for it.
 * m_panelRoom keeps, per connection id, the room CheckRoomAdmin last opened, which RoomAdminInfo
 * falls back on when its own room field is empty. Only the ban list is read from the moderation
 * store, on this thread.
 */
#include "ModerationPanel.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "EnvelopeKeys.h"
#include "ModerationService.h"
#include "ModerationStore.h"
#include "RoomDirectory.h"
#include "RoomFloor.h"
#include "RoomRights.h"
#include "RoomRules.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

#include <QRegularExpression>

#include <algorithm>

using ModerationRights::Action;

namespace {

// Role texts are matched exactly, letter case included, against the role field of AppointedList
// and SetAppointment.
const QString kSuperRole = QStringLiteral("Super Room Admin");
const QString kAdminRole = QStringLiteral("Room Admin");

// One reply message per name, in name order.
QByteArray Rows(QStringView command, QStringList names)
{
    // names arrives by value, so the sort leaves the caller's list alone; example: {"bob",
    // "Alice"} gives Alice's message, then bob's, and an empty list gives an empty reply.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QByteArray text;
    for (const QString &name : std::as_const(names))
        text += BuildWireMessage(command, {name});
    return text;
}

// The system notice a sender gets when a named member does not exist, a member owns the room or a
// room update is refused.
QByteArray SysMessage(const QString &text)
{
    return BuildWireMessage(u"RSysShowMsg", {text});
}

} // namespace

ModerationPanel::ModerationPanel(RoomDirectory &directory, ModerationService &moderation,
                                 DatabaseThread &database, const RoomRights &rights)
    : m_directory(directory), m_moderation(moderation), m_database(database), m_rights(rights)
{
}

// roomField differs between requests; an unknown room is only logged, and nullptr also comes back
// when Allow refuses the OpenOwnerPanel action.
LiveRoom *ModerationPanel::PanelRoom(ClientConnection &connection, const WireMessage &message, int roomField)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(roomField));
    if (!room) {
        connection.Log(QStringLiteral("refused: %1 of no room %2")
                           .arg(message.Command, LogSafe(message.Field(roomField))));
        return nullptr;
    }
    return m_rights.Allow(connection, message.Command, Action::OpenOwnerPanel, room) ? room : nullptr;
}

void ModerationPanel::CheckRoomAdmin(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = PanelRoom(connection, message, 2);
    if (!room)
        return;
    // The room is remembered by id and replaced by each later check, so a room removed since then
    // only makes RoomAdminInfo's lookup fail.
    m_panelRoom.insert(connection.Id(), room->Record.Id);
    const AccountRecord &own = connection.CurrentSession()->Account;
    // RoleText gets the room, the account's id and level and the connection's member entry; the
    // room's category name ends the reply.
    connection.Send(BuildWireMessage(
        u"RcheckRoomAdmin", {own.Name, room->Record.Name,
                             RoomRights::RoleText(*room, own.Id, own.Level, room->Member(connection.Id())),
                             m_directory.CategoryNameOf(room->Record)}));
}

void ModerationPanel::BanList(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = PanelRoom(connection, message, 1);
    if (!room)
        return;
    // Bans are few and this is no hot path: read where they are kept.
    ModerationStore store(m_moderation.Connection());
    // The cutoff is BanSeconds before now; a database error is logged, and the client gets no
    // reply.
    const std::optional<QStringList> names =
        store.BannedIn(AccountRules::NameKey(room->Record.Name), RoomRights::Now() - m_rights.BanSeconds());
    if (!names) {
        connection.Log(QStringLiteral("banList: database: %1").arg(store.Error()));
        return;
    }
    connection.Send(Rows(u"RGetBlackList", *names));
}

void ModerationPanel::RedDotList(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = PanelRoom(connection, message, 1);
    if (!room)
        return;
    QStringList names;
    // Red dots are listed from the live room's state, with no database read.
    for (const RoomRedDot &entry : std::as_const(room->Moderation.RedDots))
        names << entry.Name;
    connection.Send(Rows(u"RredDotList", names));
}

void ModerationPanel::BounceList(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = PanelRoom(connection, message, 1);
    if (!room)
        return;
    QStringList names;
    // Only bounces for which KeptOut holds are listed; the entries stay in the map either way.
    for (auto it = room->Moderation.Bounces.cbegin(); it != room->Moderation.Bounces.cend(); ++it)
        if (m_rights.KeptOut(*room, it.key(), 0))
            names << it->Name;
    connection.Send(Rows(u"RGetRoomBounceList", names));
}

void ModerationPanel::AppointedList(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = PanelRoom(connection, message, 2);
    if (!room)
        return;
    // Any role text other than the two known ones is refused with a log line only.
    const bool super = message.Field(3) == kSuperRole;
    if (!super && message.Field(3) != kAdminRole) {
        connection.Log(QStringLiteral("refused: getSuperAdminInfo of no such role"));
        return;
    }
    QStringList names;
    for (const RoomAppointment &appointment : std::as_const(room->Moderation.Appointed))
        if (appointment.Super == super)
            names << appointment.Name;
    // The reply's command word tells the client which role the names belong to.
    connection.Send(Rows(super ? u"getSuperAdminInfo" : u"getAdminsInfo", names));
}

void ModerationPanel::RoomAdminInfo(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = nullptr;
    // A named room is checked like any panel request; without one the remembered room is used, and
    // Allow is asked again for it.
    if (!message.Field(2).isEmpty()) {
        room = PanelRoom(connection, message, 2);
    } else {
        const auto panel = m_panelRoom.constFind(connection.Id());
        room = panel == m_panelRoom.cend() ? nullptr : m_directory.Room(*panel);
        if (!room)
            connection.Log(QStringLiteral("refused: GetRoomAdminInfo with no panel open"));
        else if (!m_rights.Allow(connection, message.Command, Action::OpenOwnerPanel, room))
            room = nullptr;
    }
    if (!room)
        return;
    const RoomRecord &r = room->Record;
    // The lock word and the admin code only to those who may change them.
    const AccountRecord &own = connection.CurrentSession()->Account;
    // Only the actor's level and room role fill the case, and the verdict is only read, so a
    // refusal here hides two fields rather than refusing the request.
    ModerationRights::Case c;
    c.Actor = {own.Level, RoomRights::RoleOf(*room, own.Id, room->Member(connection.Id()))};
    const bool editor = ModerationRights::Decide(Action::EditRoom, c) == ModerationRights::Verdict::Allowed;
    // Field order: name, lock word, codec, owner, minimum, maximum, URL, welcome, admin code,
    // static text.
    connection.Send(BuildWireMessage(u"RGetRoomAdminInfo",
                                     {r.Name, editor ? r.LockWord : QString(), r.Codec, r.Owner,
                                      QString::number(r.MinUsers), QString::number(r.MaxUsers), r.Url,
                                      r.Welcome, editor ? r.AdminCode : QString(), r.StaticText}));
}

void ModerationPanel::SetRoomAdminDot(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(4));
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(1).trimmed());
    const QString flags = message.Field(2);
    // A missing room or a bad restriction text is only logged; a missing member also gets a system
    // message naming the trimmed name.
    if (!room || !ModerationService::IsRestrictionText(flags)) {
        connection.Log(QStringLiteral("refused: SetRoomAdminDot: no such room or not a restriction text"));
        return;
    }
    if (!target) {
        connection.Log(
            QStringLiteral("refused: SetRoomAdminDot on no member %1").arg(LogSafe(message.Field(1))));
        connection.Send(SysMessage(QStringLiteral("There is no member %1.").arg(message.Field(1).trimmed())));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::PanelRedDot, room,
                        {target->Id, target->Name, target->Level}))
        return;
    connection.Log(
        QStringLiteral("set the red dots of %1 in %2 to %3").arg(target->Name, room->Record.Name, flags));
    // The sender hears back through RBannerAdminUpdate only once ApplyRoomRestrictions has
    // returned.
    m_moderation.ApplyRoomRestrictions(*room, target->Id, target->Name, flags);
    connection.Send(BuildWireMessage(u"RBannerAdminUpdate",
                                     {QStringLiteral("Red dots of %1 have been set.").arg(target->Name)}));
}

void ModerationPanel::Appoint(ClientConnection &connection, const WireMessage &message)
{
    SetAppointment(connection, message, true);
}

void ModerationPanel::Dismiss(ClientConnection &connection, const WireMessage &message)
{
    SetAppointment(connection, message, false);
}

void ModerationPanel::SetAppointment(ClientConnection &connection, const WireMessage &message, bool appoint)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(3));
    // Fields: 1 the member's name, 3 the room, 4 the role text; the role chooses between
    // ManageSuperAdmins and ManageAdmins.
    const bool super = message.Field(4) == kSuperRole;
    if (!room || (!super && message.Field(4) != kAdminRole)) {
        connection.Log(QStringLiteral("refused: %1: no such room or role").arg(message.Command));
        return;
    }
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(1).trimmed());
    if (!target) {
        connection.Log(
            QStringLiteral("refused: %1 of no member %2").arg(message.Command, LogSafe(message.Field(1))));
        connection.Send(SysMessage(QStringLiteral("There is no member %1.").arg(message.Field(1).trimmed())));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, super ? Action::ManageSuperAdmins : Action::ManageAdmins,
                        room, {target->Id, target->Name, target->Level}))
        return;
    // The owner can be neither appointed nor dismissed.
    if (room->Record.OwnerId == target->Id) {
        connection.Log(QStringLiteral("refused: %1 of the room's owner").arg(message.Command));
        connection.Send(SysMessage(QStringLiteral("%1 owns this room.").arg(target->Name)));
        return;
    }
    RoomModerationState &state = room->Moderation;
    const auto current = state.Appointed.constFind(target->Id);
    // Dismissal needs an appointment of the same kind, so dismissing a Super Room Admin as a Room
    // Admin is ignored; appointing inserts over any current entry, so it can change the kind.
    if (!appoint && (current == state.Appointed.cend() || current->Super != super)) {
        connection.Log(QStringLiteral("ignored: %1: %2 is no %3 of %4")
                           .arg(message.Command, target->Name, message.Field(4), room->Record.Name));
        return;
    }
    if (appoint)
        state.Appointed.insert(target->Id, RoomAppointment{target->Name, super});
    else
        state.Appointed.remove(target->Id);
    connection.Log(QStringLiteral("%1 %2 as %3 of %4")
                       .arg(appoint ? QStringLiteral("appointed") : QStringLiteral("dismissed"), target->Name,
                            message.Field(4), room->Record.Name));
    // The write captures only ids and flags, so the database thread never reads the live room; a
    // failed write is logged and the in-memory change stands.
    const qint64 roomId = room->Record.Id, accountId = target->Id;
    m_database.Post([roomId, accountId, appoint, super](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!(appoint ? store.SetAppointment(roomId, accountId, super)
                      : store.RemoveAppointment(roomId, accountId)))
            LogLine(QStringLiteral("moderation: storing an appointment in room %1 failed: %2")
                        .arg(roomId)
                        .arg(store.Error()));
    });
    // A present member's window learns its new role.
    for (RoomMember &member : room->Members) {
        // The loop does not stop at the first match, so every entry of that account in the room is
        // updated; Admin stays true after a dismissal while CodeAdmin holds.
        if (member.AccountId != accountId)
            continue;
        member.Admin = appoint || member.CodeAdmin;
        member.Moderates = RoomRules::WindowTreatsAsAdmin(member.Level, member.Admin,
                                                          m_directory.CategoryNameOf(room->Record));
        member.Connection->Send(RoomFloor::ModeMessage(*room, member, QString()));
    }
}

void ModerationPanel::LiftBan(ClientConnection &connection, const WireMessage &message)
{
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(2));
    // The right is checked with no room, and before the unknown-member check.
    if (!m_rights.Allow(connection, message.Command, Action::LiftBan, nullptr))
        return;
    if (!target) {
        connection.Log(
            QStringLiteral("refused: removeBlankList of no member %1").arg(LogSafe(message.Field(2))));
        return;
    }
    const qint64 id = target->Id;
    m_database.Post([id](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.LiftBan(id))
            LogLine(QStringLiteral("moderation: lifting the ban of account %1 failed: %2")
                        .arg(id)
                        .arg(store.Error()));
    });
    // The reply goes out without waiting for the posted write.
    connection.Log(QStringLiteral("lifted the ban of %1").arg(target->Name));
    connection.Send(BuildWireMessage(u"RremoveBanList",
                                     {QStringLiteral("The ban on %1 has been lifted.").arg(target->Name)}));
}

void ModerationPanel::LiftRedDot(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(3));
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(2));
    if (!room || !target) {
        connection.Log(QStringLiteral("refused: removeredDotList: no such room or member"));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::RemoveRedDot, room,
                        {target->Id, target->Name, target->Level}))
        return;
    // A member with no red dot here is only logged; this handler sends the client nothing on any
    // path.
    if (!room->Moderation.RedDots.contains(target->Id)) {
        connection.Log(QStringLiteral("ignored: removeredDotList: %1 has no red dot in %2")
                           .arg(target->Name, room->Record.Name));
        return;
    }
    connection.Log(QStringLiteral("lifted the red dots of %1 in %2").arg(target->Name, room->Record.Name));
    // Lifting goes through the same call as SetRoomAdminDot, with the text 0000.
    m_moderation.ApplyRoomRestrictions(*room, target->Id, target->Name, QStringLiteral("0000"));
}

void ModerationPanel::LiftBounce(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(3));
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(2));
    if (!room || !target) {
        connection.Log(QStringLiteral("refused: removedBounceList: no such room or member"));
        return;
    }
    // Unlike LiftRedDot, the bounce right is checked without naming the target.
    if (!m_rights.Allow(connection, message.Command, Action::RemoveBounce, room))
        return;
    // The in-memory entry is removed first; the database write follows only when there was one.
    if (!room->Moderation.Bounces.remove(target->Id)) {
        connection.Log(QStringLiteral("ignored: removedBounceList: %1 is not on the list of %2")
                           .arg(target->Name, room->Record.Name));
        return;
    }
    connection.Log(QStringLiteral("took %1 off the bounce list of %2").arg(target->Name, room->Record.Name));
    const qint64 roomId = room->Record.Id, accountId = target->Id;
    m_database.Post([roomId, accountId](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.RemoveBounce(roomId, accountId))
            LogLine(QStringLiteral("moderation: removing a bounce in room %1 failed: %2")
                        .arg(roomId)
                        .arg(store.Error()));
    });
}

void ModerationPanel::RoomUpdate(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(11));
    if (!room) {
        connection.Log(QStringLiteral("refused: RoomUpdate of no room %1").arg(LogSafe(message.Field(11))));
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::EditRoom, room))
        return;
    // Examples: Speex0 and Speex32 match, Speex33 and Speex07 do not; count takes 1 to 3 digits,
    // so 007 passes and becomes 7.
    static const QRegularExpression speex(QStringLiteral("^Speex([0-9]|[12][0-9]|3[0-2])$"));
    static const QRegularExpression count(QStringLiteral("^[0-9]{1,3}$"));
    // Field positions: 2 lock word, 3 codec, 5 and 6 minimum and maximum, 7 URL, 8 welcome, 9
    // admin code, 12 static text, and 11 is the room; all but the codec are trimmed.
    const QString lock = message.Field(2).trimmed(), codec = message.Field(3),
                  url = message.Field(7).trimmed(), welcome = message.Field(8).trimmed(),
                  code = message.Field(9).trimmed(), staticText = message.Field(12).trimmed(),
                  min = message.Field(5).trimmed(), max = message.Field(6).trimmed();
    QString problem;
    // The checks run in this order and only the first failure is reported; sizes count UTF-16 code
    // units.
    if (welcome.isEmpty() || welcome.size() > 400)
        problem = QStringLiteral("The welcome message must be 1 to 400 characters.");
    else if (staticText.isEmpty() || staticText.size() > 500)
        problem = QStringLiteral("The static text must be 1 to 500 characters.");
    else if (url.size() > 150)
        problem = QStringLiteral("The room URL may be at most 150 characters.");
    else if (!speex.match(codec).hasMatch())
        problem = QStringLiteral("The codec must be Speex0 to Speex32.");
    else if (!count.match(min).hasMatch() || !count.match(max).hasMatch())
        problem = QStringLiteral("The minimum and maximum users must be numbers from 0 to 999.");
    else if (lock.size() > 20 || code.size() > 20)
        problem = QStringLiteral("The lock word and the admin code may be at most 20 characters.");
    if (!problem.isEmpty()) {
        connection.Log(QStringLiteral("refused: RoomUpdate of %1: %2").arg(room->Record.Name, problem));
        connection.Send(SysMessage(problem));
        return;
    }
    const AccountRecord &own = connection.CurrentSession()->Account;
    // A copy is edited and old is kept, so the later comparison sees what changed.
    RoomRecord record = room->Record;
    const RoomRecord old = record;
    // The lock word and the admin code change only for the owner or a member at FullPowerLevel;
    // anyone else's values for them are dropped and the old ones kept.
    if (record.OwnerId == own.Id || own.Level >= ModerationRights::FullPowerLevel) {
        record.LockWord = lock;
        record.AdminCode = code;
    }
    record.Codec = codec;
    record.MinUsers = min.toInt();
    record.MaxUsers = max.toInt();
    record.Url = url;
    record.Welcome = welcome;
    record.StaticText = staticText;
    // The live record is replaced before the write is posted; a failed write is only logged.
    room->Record = record;
    connection.Log(QStringLiteral("updated room %1").arg(record.Name));
    m_database.Post([record](DatabaseThread::Stores &stores) {
        if (!stores.Rooms.UpdateRoom(record))
            LogLine(QStringLiteral("moderation: storing room %1 failed: %2")
                        .arg(record.Id)
                        .arg(stores.Rooms.Error()));
    });
    // The sender's reply carries no fields and goes out before the members are told.
    connection.Send(BuildWireMessage(u"RRoomUpdate", {}));
    // Members hear only of a changed static text or codec; both messages go in one frame, sealed
    // once with the shared key and sent to every member.
    QByteArray told;
    if (old.StaticText != record.StaticText)
        told += BuildWireMessage(u"setStaticRoomText", {record.StaticText});
    if (old.Codec != record.Codec)
        told += BuildWireMessage(u"SetCodec", {record.Name, record.Codec});
    if (!told.isEmpty()) {
        const QByteArray frame = SealingKey::Shared().SealRequest(told);
        for (const RoomMember &member : room->Members)
            member.Connection->SendFrame(frame);
    }
}
