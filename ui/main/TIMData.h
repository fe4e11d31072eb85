#pragma once

#include <QString>

// One row of the contact tree (and of a room's user list): a group, or a contact with
// what the local user tables know of it.
struct TIMData
{
    // A contact's name, possibly followed by a bracketed status message; for a group its
    // caption, which is shown only as the hint.
    QString DisplayText;
    QString Country; // country name, not its number
    QString Sex;
    QString Age;
    // "AIM" online group, "PIM" offline group, "AIMU" online contact, "PIMU" offline contact
    QString Kind;
    QString Status; // presence word last read from the online table ("ONLINE", "AWAY", ...)
    int Id = 0;     // the contact's user id, 0 until known
    int Colour = 0; // colour value of the name; 0 is the default (black)

    bool IsGroup() const { return Kind == u"AIM" || Kind == u"PIM"; }
    bool IsOnlineContact() const { return Kind == u"AIMU"; }
    bool IsOfflineContact() const { return Kind == u"PIMU"; }
};
