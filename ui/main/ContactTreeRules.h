#pragma once

#include "TIMData.h"

#include <QColor>
#include <QString>

// The text rules of contact rows, kept apart from any widget.
namespace ContactTreeRules {

// The name part of a display text: everything before the first "[", or all of it.
QString NamePart(const QString &displayText);

// The bracketed part of a display text: from the first "[" up to and including the first
// "]" after it, trimmed. Empty when there is no "[" or no "]" after it.
QString BracketPart(const QString &displayText);

// An online contact whose name part holds ":" is a room link rather than a person: a
// member who shows the room he is in. Only rows with a bracketed message qualify.
bool IsRoomLink(const TIMData &row);

// A colour value as the server sends it: red in the lowest byte, then green, then blue.
QColor ColourOfValue(int value);

// "Invite Buddy" is offered only with a room open and never for the user himself.
bool InviteBuddyVisible(bool roomWindowOpen, const QString &selectedContact, const QString &ownName);

} // namespace ContactTreeRules
