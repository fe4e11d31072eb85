#pragma once

#include "ModerationRights.h"

#include <QString>

// The room window's moderation rules that need no widget.
namespace ModerationRules {

// Four characters of "0"/"1": every character other than "0" and "1" becomes "0", a
// short text is filled with "0", a long one cut.
QString Normalised(const QString &restrictions);

// The kinds of the "Red Dot" and "Allow" sub-items: their place in the restriction text.
enum class Kind
{
    Text = 0,
    Video = 1,
    Voice = 2,
};
// The normalised text with one kind set ("1") or cleared ("0"); the others unchanged.
QString WithKind(const QString &restrictions, Kind kind, bool restricted);

// A double-click on a row: a full red dot unless the row's fourth character is "1",
// which lifts it.
QString Toggled(const QString &restrictions);

// Whether a row's restriction text bars what a raised hand asks for (text, video or
// voice).
bool BarsTheFloor(const QString &restrictions);

// The notice of a bounce out of every room (CloseChat "ALL"), lines separated by CR.
QString BouncedNotice(const QString &room);
// The complaint's answer as a chat line.
QString ComplaintResultLine(const QString &text);

// What a member is in the room, as the window knows it: the owner by name (the room's
// owner as the server named it), else the role text the server gave the own user, else
// the admin flag.
ModerationRights::RoomRole OwnRole(const QString &ownName, const QString &owner, const QString &roleText,
                                   bool adminFlag);
ModerationRights::RoomRole RowRole(const QString &name, const QString &owner, bool roomAdmin);

// One-digit level text to a number; anything else is 0.
int LevelOf(const QString &level);

} // namespace ModerationRules
