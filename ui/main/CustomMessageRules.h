#pragma once

#include <QString>

// The words a saved status message may not use: they belong to the program's own
// status texts (the room announcement, the away and do-not-disturb notes) or to the
// brackets and dash that set a message apart from a name.
namespace CustomMessageRules {

// `typed` is the text as typed, untrimmed: a leading blank makes "I am in the room..."
// acceptable, as it no longer stands at the first character.
bool IsReserved(const QString &typed);

} // namespace CustomMessageRules
