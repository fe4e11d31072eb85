#pragma once

#include <QString>

// What the server bars for the whole site; it sends them as four "0"/"1" characters.
struct RestrictionSwitches
{
    bool textBarred = false; // room chat
    bool videoBarred = false;
    bool voiceBarred = false;
    bool mediaBarred = false; // all media
};

// Sets the switches from a restriction text: the first four characters, in the order
// of the struct, each barring when it is "1". A text shorter than four characters
// changes nothing.
void ApplyServerFlags(const QString &flags, RestrictionSwitches &switches);
