/*
 * Decides whether an actor may take a moderation action on a target, based on service level, room
 * role, whether actor and target are the same, and the room. Decide picks a rule for each action,
 * and the member actions share ReachMember. RefusalIsShown marks which refusals stay silent, and
 * RefusalText words the others. Levels 2 and up count as staff, level 3 and up also acts like a
 * room owner, and in member actions a full-power admin reaches everyone below its own level.
 */
#include "ModerationRights.h"

namespace ModerationRights {

namespace {

bool IsStaff(int level)
{
    return level >= 2;
}

int Rank(RoomRole role)
{
    // Roles are compared by enumerator value, so a higher value outranks a lower one.
    return int(role);
}

// A full-power admin may not act on another one of the same or a higher level.
bool BothFullPower(const Case &c)
{
    // When actor and target are both full power and the actor is at level L, a target at L or
    // above is refused and one below L is reached.
    return c.Actor.Level >= FullPowerLevel && c.Target.Level >= FullPowerLevel &&
           c.Target.Level >= c.Actor.Level;
}

// Bounce and red dot: room admins reach members below the staff, level 3 also reaches
// levels 2 and 3, full-power admins reach everyone below them. A member whose rights
// come from a room role alone does not reach a higher room role (an admin does not
// bounce the owner).
Verdict ReachMember(const Case &c)
{
    // Self is checked first, so acting on oneself is refused even for a full-power admin.
    if (c.Self)
        return Verdict::OnSelf;
    if (BothFullPower(c))
        return Verdict::FullPowerAdmin;
    if (c.Actor.Level >= FullPowerLevel)
        return Verdict::Allowed;
    // Level 3 reaches staff at levels 2 and 3 before the staff protection below would refuse them.
    if (c.Actor.Level == 3 && (c.Target.Level == 2 || c.Target.Level == 3))
        return Verdict::Allowed;
    if (!HasAdminRights(c.Actor))
        return Verdict::NoRights;
    if (IsStaff(c.Target.Level))
        return Verdict::Protected;
    // Staff actors skip the role comparison: a level 2 actor with no room role reaches any member
    // below staff.
    if (!IsStaff(c.Actor.Level) && Rank(c.Target.Role) > Rank(c.Actor.Role))
        return Verdict::Protected;
    return Verdict::Allowed;
}

// Lifting restrictions: as above, but a full-power admin may lift them from anyone else.
Verdict ReachForLifting(const Case &c)
{
    // This skips BothFullPower, so one full-power admin may lift restrictions from another.
    if (!c.Self && c.Actor.Level >= FullPowerLevel)
        return Verdict::Allowed;
    return ReachMember(c);
}

// Staff acting on an account service-wide: only on a lower level.
Verdict ReachAccount(const Case &c)
{
    // Level 2 staff have no service-wide account actions.
    if (c.Actor.Level < 3)
        return Verdict::NoRights;
    if (c.Self)
        return Verdict::OnSelf;
    if (BothFullPower(c))
        return Verdict::FullPowerAdmin;
    // Equal levels protect each other: a level 3 actor cannot act on another level 3.
    if (c.Target.Level >= c.Actor.Level)
        return Verdict::Protected;
    return Verdict::Allowed;
}

Verdict When(bool allowed)
{
    return allowed ? Verdict::Allowed : Verdict::NoRights;
}

} // namespace

bool HasAdminRights(const Party &party)
{
    return IsStaff(party.Level) || party.Role != RoomRole::None;
}

bool IsStaffRoom(const QString &room)
{
    return room == u"Staff Room";
}

Verdict Decide(Action action, const Case &c)
{
    const Party &actor = c.Actor;
    // ownerLike means a room owner or level 3 and up; superLike also admits room super admins.
    const bool ownerLike = actor.Role == RoomRole::Owner || actor.Level >= 3;
    const bool superLike = ownerLike || actor.Role == RoomRole::SuperAdmin;
    switch (action) {
    case Action::Bounce:
    case Action::RedDot:
        return ReachMember(c);
    case Action::RemoveRedDot:
        return ReachForLifting(c);
    case Action::RestrictKind:
        if (!HasAdminRights(actor))
            return Verdict::NoRights;
        // Only targets at exactly levels 2 and 3 are protected; no self or full-power check is
        // made here.
        return c.Target.Level == 2 || c.Target.Level == 3 ? Verdict::Protected : Verdict::Allowed;
    case Action::AllowKind:
    case Action::ClearText:
    case Action::RedDotNewUsers:
    case Action::OpenOwnerPanel:
    case Action::RemoveBounce:
        return When(HasAdminRights(actor));
    case Action::CloseRoom:
        if (!HasAdminRights(actor))
            return Verdict::NoRights;
        // Only a level 2 actor is refused, and only for the staff room; that refusal gets a
        // verdict of its own.
        return IsStaffRoom(c.Room) && actor.Level == 2 ? Verdict::StaffRoom : Verdict::Allowed;
    case Action::ManageAdmins:
    case Action::EditRoom:
        return When(superLike);
    case Action::ManageSuperAdmins:
        return When(ownerLike);
    case Action::PanelRedDot:
        // Panel red dots first need owner-like standing, then follow the usual member reach.
        return ownerLike ? ReachMember(c) : Verdict::NoRights;
    case Action::SiteRestrict:
    case Action::SiteBan:
        return ReachAccount(c);
    case Action::StaffLookup:
        return When(actor.Level >= 2);
    case Action::LiftBan:
    case Action::ConfirmAccount:
        return When(actor.Level >= 3);
    }
    // Reached only for a value outside the enumerators.
    return Verdict::NoRights;
}

bool RefusalIsShown(Action action, Verdict verdict)
{
    if (verdict == Verdict::Allowed)
        return false;
    switch (action) {
    case Action::RemoveRedDot:
    case Action::RestrictKind:
    case Action::AllowKind:
    case Action::CloseRoom:
    case Action::ClearText:
    case Action::RedDotNewUsers:
        // These actions are refused without a message.
        return false;
    default:
        return true;
    }
}

QString RefusalText(Action action, Verdict verdict, const QString &target)
{
    if (!RefusalIsShown(action, verdict))
        return {};
    if (action == Action::Bounce) {
        if (verdict == Verdict::OnSelf)
            return QStringLiteral("You can not bounce yourself.");
        if (verdict == Verdict::FullPowerAdmin)
            return QStringLiteral("You can not bounce Full Power Admin");
        return QStringLiteral("You can not bounce user ( ") + target + QStringLiteral(" ) from room");
    }
    if (action == Action::RedDot || action == Action::PanelRedDot) {
        if (verdict == Verdict::OnSelf)
            return QStringLiteral("You can not reddot yourself...");
        if (verdict == Verdict::FullPowerAdmin)
            return QStringLiteral("You can not RedDot Full Power Admin");
        // A PanelRedDot refused for lack of rights falls through to the generic texts and ends
        // with the room owner message.
        if (verdict != Verdict::NoRights || action == Action::RedDot)
            return QStringLiteral("You can not reddot user ( ") + target + QStringLiteral(" ) in room");
    }
    if (action == Action::OpenOwnerPanel)
        return QStringLiteral("You are not the admin or owner of this room");
    // Verdicts with no text here, such as NoRights and StaffRoom, go on to the action-based text.
    switch (verdict) {
    case Verdict::OnSelf:
        return QStringLiteral("You can not do this to yourself.");
    case Verdict::FullPowerAdmin:
        return QStringLiteral("You can not do this to a Full Power Admin");
    case Verdict::Protected:
        return QStringLiteral("You can not do this to user ( ") + target + QStringLiteral(" )");
    default:
        break;
    }
    switch (action) {
    case Action::SiteRestrict:
    case Action::StaffLookup:
    case Action::SiteBan:
    case Action::LiftBan:
    case Action::ConfirmAccount:
        return QStringLiteral("Only Parlomex staff may do this.");
    default:
        return QStringLiteral("Only the room's owner or its admins may do this.");
    }
}

} // namespace ModerationRights
