#pragma once

#include <QString>

// One row of a room's user list: who is present and the marks the list draws for them.
struct RoomUser
{
    QString Name;
    QString Level;        // the account level, one digit, compared as text
    QString Restrictions; // the four-character restriction text as received
    // "1" = restricted; taken from the restriction text, or forced by the window's own
    // restrictions.
    QString TextFlag;
    QString VideoFlag;
    QString VoiceFlag;
    QString AllFlag;
    QString RoomAdmin; // "1" when the user administers the room
    bool Mic = false;      // holds the microphone
    bool Webcam = false;   // publishes a webcam
    bool Hand = false;     // hand raised
    bool Speaking = false; // the microphone holder is transmitting
    int Colour = 0;        // name colour, a colour value as the server sends it
    QString FlagIndex;     // a country flag's number, or "murmel", or empty

    bool IsRoomAdmin() const { return RoomAdmin == u"1"; }
};
