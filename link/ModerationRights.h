#pragma once

#include <QString>

// Who may moderate whom: the one table the room window tests before it sends a
// moderation request and the server tests again before it acts. It depends on the
// account levels (0 to 5; 2 to 5 are the service's staff), the room roles of the two
// members and the room; it knows nothing of windows or connections.
namespace ModerationRights {

// A member's standing in one room. Admin rights in a room come from the role or from
// a staff level.
enum class RoomRole
{
    None,
    Admin,      // appointed by the owner or a super admin, or came in with the admin code
    SuperAdmin, // appointed by the owner
    Owner,
};

enum class Action
{
    // On a member, from the room window's list.
    Bounce,
    RedDot,       // any restriction added; "Red Dot" itself sends "1111"
    RemoveRedDot, // restrictions only lifted; "Remove Red Dot" sends "0000"
    RestrictKind, // the "Red Dot" sub-items (Text, Mic, Video) as the window offers them
    AllowKind,    // the "Allow" sub-items
    // On the room.
    CloseRoom,
    ClearText,
    RedDotNewUsers,
    // The owner's panel.
    OpenOwnerPanel, // checkRoomAdmin and the panel's list requests
    ManageAdmins,   // appoint or remove room admins
    ManageSuperAdmins,
    EditRoom,     // RoomUpdate
    PanelRedDot,  // SetRoomAdminDot: a member put on the room's red-dot list by name
    RemoveBounce, // take a name off the room's bounce list
    // The service's staff.
    SiteRestrict,   // a restriction in every room (SetRDot with two fields)
    StaffLookup,    // GetSInfo, GetSGInfo
    SiteBan,        // AddBanList: 24 hours away from the service
    LiftBan,        // take a name off the ban list
    ConfirmAccount, // UpdateconfirmationStatus
};

enum class Verdict
{
    Allowed,
    OnSelf,         // the action names the actor itself
    FullPowerAdmin, // both are full-power admins (level 4 and up) and the target is not below
    Protected,      // the target's level or room role is out of the actor's reach
    NoRights,       // the actor has no right to this action here at all
    StaffRoom,      // level 2 staff may not close the "Staff Room"
};

struct Party
{
    int Level = 0;
    RoomRole Role = RoomRole::None;
};

struct Case
{
    Party Actor;
    Party Target;      // ignored by the actions that have no target member
    bool Self = false; // target and actor are the same member
    QString Room;      // the room's name; the "Staff Room" has a rule of its own
};

inline constexpr int FullPowerLevel = 4;

// Staff levels or a room role: what the room window calls admin rights.
bool HasAdminRights(const Party &party);
bool IsStaffRoom(const QString &room);

Verdict Decide(Action action, const Case &c);

// Whether a refusal is shown to the actor; the window's silent rows refuse silently.
bool RefusalIsShown(Action action, Verdict verdict);

// The text the actor is shown for a refusal of Bounce or RedDot naming the target,
// and a plain sentence for every other shown refusal; empty when the refusal is silent
// or the action was allowed.
QString RefusalText(Action action, Verdict verdict, const QString &target);

} // namespace ModerationRights
