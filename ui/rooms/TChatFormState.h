#pragma once

#include "RoomUserRules.h"

#include <QString>

// What a room window knows of its room and of the user in it.
struct TChatFormState
{
    QString Room;     // also the caption
    QString Category; // the room's top-level category, as the join answer gave it
    bool RoomAdmin = false;
    bool JoinedAsAdmin = false; // the join answer's admin flag was "1" (owner, admin code)
    RoomRestrictions Own;
    QString VoiceMode; // "1", "2" or "3"; empty until the server sets it
    // Entered from the directory's "Favorites" list: the "F" forms of the requests.
    bool Favourite = false;
    // No other room window existed when this one was made: only it runs voice and video.
    bool FirstRoom = false;
    bool SoundOn = false;
    QString InvisibleMarker; // "Inv" while in the room invisibly
    QString RoomNumber;
    QString Owner;
    QString Codec;
    bool Publishing = false; // the own webcam is published

    // The row last clicked in the user list.
    struct Selected
    {
        QString Name;
        QString Level;
        QString Restrictions;
    } SelectedUser;
};

// What the join answer (RJoinRoom) tells a room window.
struct RoomJoin
{
    QString Room;
    QString AdminFlag; // "1" = room admin
    QString Category;
    QString Restrictions;
    QString Codec;
    QString WelcomeText;
};
