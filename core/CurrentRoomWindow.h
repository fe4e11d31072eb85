#pragma once

class Dialogs;
class QWidget;
class TDM;

// The room window the user is in: the current row of ChatFormTable names it (the room
// window makes its row current when it is created and when it is activated), and room
// windows are top-level widgets named by that row's FormName. Null when none is open.
QWidget *CurrentRoomWindow(const TDM &dm);

// Before a join that takes the user into another room: with a room window open, asks
// "Are you sure you want to leave this room and join the new one?" over `over` and, on
// Yes, closes that window, which leaves its room before close() returns. False (nothing
// closed) when the user said No; true when no room window was open or it was closed.
bool LeaveCurrentRoomForAnother(TDM &dm, Dialogs &dialogs, QWidget *over);
