#pragma once

#include <QString>

// The room rules the server shares with the client's room window, so that both decide
// alike: who sees an invisible member, who may come in invisibly, whom the window
// treats as a room admin, and how many rooms a rank may be in at once.
namespace RoomRules {

// Whether a viewer of viewerLevel lists a member of memberLevel: members of levels 0
// to 2 are always listed; a higher one only when visible, or, for a viewer of level 3
// or more, when not above the viewer's own level.
bool MaySee(int viewerLevel, int memberLevel, bool memberInvisible);

// Only staff from level 3 on may be present without being seen.
inline bool MayEnterInvisibly(int level) { return level >= 3; }
// Level 3 and above need no lock word.
inline bool PassesLocks(int level) { return level >= 3; }
// "High Level User Join", honoured from level 4: such a member enters a full room.
inline bool MayEnterFullRoom(int level, bool highLevelJoin) { return highLevelJoin && level >= 4; }

// Whether the client's room window gives the member its admin controls: never in a
// "Public private Rooms" room below level 4; otherwise with the room's admin flag or
// from level 2.
bool WindowTreatsAsAdmin(int level, bool adminFlag, const QString &category);

// Whether a member of that level and rank colour may be in count rooms at once (the
// client's own rank limits, UserRights).
bool MayBeInRooms(qint64 accountId, int level, const QString &name, qint64 colour, int count);

} // namespace RoomRules
