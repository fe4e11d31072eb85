/*
 * Reads the server's restriction text into the switches: "0101" bars video and all media, while
 * "011" changes nothing.
 */
#include "RestrictionSwitches.h"

void ApplyServerFlags(const QString &flags, RestrictionSwitches &switches)
{
    if (flags.size() < 4)
        return;
    switches.textBarred = flags.at(0) == u'1';
    switches.videoBarred = flags.at(1) == u'1';
    switches.voiceBarred = flags.at(2) == u'1';
    switches.mediaBarred = flags.at(3) == u'1';
}
