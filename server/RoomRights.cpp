/*
 * Answers room moderation questions for the server. RoleOf ranks an account in a live room from
 * the record's owner, the appointed list and a present member's code-admin flag. Allow fills a
 * ModerationRights::Case from the acting session and the target, asks ModerationRights::Decide,
 * and on refusal logs the reason and sends the table's text. KeptOut and BanHolds compare stored
 * times with the clock plus the configured durations, and Admit sets a joining member's
 * restrictions from the room's moderation state.
 */
#include "RoomRights.h"

#include "ClientConnection.h"
#include "RoomDirectory.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

#include <QDateTime>

using ModerationRights::RoomRole;

namespace {

// Gives each verdict the words used in the refusal log line only; the empty return after the
// switch covers a value the switch does not name.
QString VerdictName(ModerationRights::Verdict verdict)
{
    switch (verdict) {
    case ModerationRights::Verdict::Allowed:
        return QStringLiteral("allowed");
    case ModerationRights::Verdict::OnSelf:
        return QStringLiteral("on itself");
    case ModerationRights::Verdict::FullPowerAdmin:
        return QStringLiteral("on a full-power admin");
    case ModerationRights::Verdict::Protected:
        return QStringLiteral("the target is out of reach");
    case ModerationRights::Verdict::NoRights:
        return QStringLiteral("no rights");
    case ModerationRights::Verdict::StaffRoom:
        return QStringLiteral("level 2 in the Staff Room");
    }
    return {};
}

// Scans the room's members for the account so RoleOf can see a code admin; returns the first
// match, or null when the account is not in the room.
const RoomMember *PresentAs(const LiveRoom &room, qint64 accountId)
{
    for (const RoomMember &member : room.Members)
        if (member.AccountId == accountId)
            return &member;
    return nullptr;
}

} // namespace

RoomRights::Target RoomRights::TargetOf(const RoomMember &member)
{
    return {member.AccountId, member.Name, member.Level};
}

// Ranks in a fixed order: a non-positive id has no role, the owner comes before an appointment,
// and an appointment before a code admin. The owner test needs OwnerId above 0, so an ownerless
// room (0) never matches. Example: account 7, not the owner, appointed with Super false, is Admin
// even when absent.
RoomRole RoomRights::RoleOf(const LiveRoom &room, qint64 accountId, const RoomMember *present)
{
    if (accountId <= 0)
        return RoomRole::None;
    if (room.Record.OwnerId > 0 && room.Record.OwnerId == accountId)
        return RoomRole::Owner;
    const auto appointed = room.Moderation.Appointed.constFind(accountId);
    if (appointed != room.Moderation.Appointed.cend())
        return appointed->Super ? RoomRole::SuperAdmin : RoomRole::Admin;
    // A member who gave the admin code is an admin only while present; when absent, present is
    // null and the role is None.
    return present && present->CodeAdmin ? RoomRole::Admin : RoomRole::None;
}

QString RoomRights::RoleText(const LiveRoom &room, qint64 accountId, int level, const RoomMember *present)
{
    switch (RoleOf(room, accountId, present)) {
    case RoomRole::Owner:
        return QStringLiteral("Room Owner");
    case RoomRole::SuperAdmin:
        return QStringLiteral("Room Super Admin");
    case RoomRole::Admin:
        return QStringLiteral("Room Admin");
    case RoomRole::None:
        break;
    }
    // With no room role, level 2 and up shows as Staff; below that the text is empty.
    return level >= 2 ? QStringLiteral("Staff") : QString();
}

bool RoomRights::Allow(ClientConnection &connection, const QString &command, ModerationRights::Action action,
                       const LiveRoom *room, const Target &target) const
{
    const Session *session = connection.CurrentSession();
    if (!session)
        return false;
    const AccountRecord &actor = session->Account;
    ModerationRights::Case c;
    c.Actor.Level = actor.Level;
    c.Target.Level = target.Level;
    // Self needs a nonzero target id, so actions on no member (AccountId 0) never count as on
    // oneself.
    c.Self = target.AccountId != 0 && target.AccountId == actor.Id;
    // Without a room, both roles keep the Case's defaults and Room stays empty, so Decide has only
    // the levels to go on.
    if (room) {
        c.Actor.Role = RoleOf(*room, actor.Id, PresentAs(*room, actor.Id));
        c.Target.Role = RoleOf(*room, target.AccountId, PresentAs(*room, target.AccountId));
        c.Room = room->Record.Name;
    }
    const ModerationRights::Verdict verdict = ModerationRights::Decide(action, c);
    if (verdict == ModerationRights::Verdict::Allowed)
        return true;
    connection.Log(
        QStringLiteral("refused: %1%2%3: %4")
            .arg(command, target.Name.isEmpty() ? QString() : QStringLiteral(" on ") + LogSafe(target.Name),
                 room ? QStringLiteral(" in ") + room->Record.Name : QString(), VerdictName(verdict)));
    const QString text = ModerationRights::RefusalText(action, verdict, target.Name);
    // An empty refusal text means a silent refusal: it is logged but nothing is sent.
    if (!text.isEmpty())
        connection.Send(BuildWireMessage(u"RSysShowMsg", {text}));
    return false;
}

qint64 RoomRights::Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

bool RoomRights::KeptOut(const LiveRoom &room, qint64 accountId, int level) const
{
    if (level >= 3 || (room.Record.OwnerId > 0 && room.Record.OwnerId == accountId))
        return false;
    const auto bounce = room.Moderation.Bounces.constFind(accountId);
    // Example: bounced at 1000 with BounceSeconds 86400, the account is kept out while Now() is
    // below 87400, so up to 87399, and may enter from 87400.
    return bounce != room.Moderation.Bounces.cend() && Now() < bounce->At + m_settings.BounceSeconds;
}

bool RoomRights::BanHolds(qint64 bannedAt) const
{
    // A bannedAt of 0 or less never holds; otherwise the ban holds while Now() is below bannedAt +
    // BanSeconds.
    return bannedAt > 0 && Now() < bannedAt + m_settings.BanSeconds;
}

qint64 RoomRights::BanSeconds() const
{
    return m_settings.BanSeconds;
}

void RoomRights::Admit(const LiveRoom &room, const Session &session, RoomMember &member)
{
    const qint64 id = session.Account.Id;
    // A red-dot entry applies to anyone, owner and staff included. Without one, only members below
    // level 2 with no room role get NewArrivals; everyone else keeps the restrictions the member
    // already holds.
    const auto entry = room.Moderation.RedDots.constFind(id);
    if (entry != room.Moderation.RedDots.cend())
        member.Restrictions = entry->Restrictions;
    else if (member.Level < 2 && RoleOf(room, id, &member) == RoomRole::None)
        member.Restrictions = room.Moderation.NewArrivals;
    member.SiteRestrictions = session.Account.SiteRestrictions;
    // Appointed accounts get the admin flag here; the join has already set it for owners and code
    // admins.
    if (room.Moderation.Appointed.contains(id))
        member.Admin = true;
}
