#pragma once

#include <QString>

// What the floor keeps beyond one room window, for as long as the user is logged in:
// whether the server has granted the own user the microphone (cleared when a room is
// joined and at the own release), and the role text of the last voice-mode message,
// which the owner's panel shows.
struct FloorSession
{
    bool MicGranted = false;
    QString RoomRoleText; // e.g. "Room Super Admin", "Room Admin" or empty
};
