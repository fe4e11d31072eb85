#pragma once

#include "LocalTable.h"
#include "RoomUser.h"

#include <QString>

// The rules of a room's presence, kept apart from any widget.

// The own restrictions in one room: text, video, voice and all media.
struct RoomRestrictions
{
    bool Text = false;
    bool Video = false;
    bool Voice = false;
    bool All = false;

    // Each switch from one character ("1" = restricted) of a four-character text; a
    // shorter text clears all four.
    static RoomRestrictions FromText(const QString &text);
};

// What ChatOnLine tells of an arriving member.
struct RoomArrival
{
    QString Name;
    QString Room;
    QString RoomAdmin;    // "1" = room admin
    QString Level;        // one digit
    QString Restrictions; // four characters
    QString Hand;         // "1" = raised
    QString Mic;          // "1" = holds it
    QString Colour;       // a number as text
    QString Invisible;    // "Inv" = in the room invisibly
    QString FlagIndex;
};

namespace RoomUserRules {

// The window's table of present users: Name, Owner, VCap, SCap, RDot.
LocalTable MakeUserTable();

// Whether a member of that level, visible or not, is listed for the own account level.
// Up to level "2" members of levels "0" to "2" are always listed and others only when
// visible; from level "3" on, members up to the own level are always listed and higher
// ones only when visible.
bool Lists(const QString &ownLevel, const QString &level, bool invisible);

// The row of an arrival. The own restrictions of the window force each of the four flags
// to "1", except for a room admin, whose marks are never forced.
RoomUser RowOf(const RoomArrival &arrival, const RoomRestrictions &own);

// The own private room is named after its owner: that one name is never a row of it.
bool IsOwnPrivateRoomName(const QString &name, const QString &room, const QString &ownName);

// The lines the chat adds when a member leaves (empty when none).
QString BouncedLine(const QString &user, const QString &byWhom);
QString LeftLine(const QString &user);
QString JoinedLine(const QString &user);

} // namespace RoomUserRules
