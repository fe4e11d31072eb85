#pragma once

#include <QString>

class TDM;

// The request sequences of the main window's presence menu, status box and room items,
// and of the custom-message manager.
// Each request is sealed and written on its own, in order; while the link is down every
// one of them is dropped.
namespace StatusRequests {

void Online(TDM &dm);
void Invisible(TDM &dm);
void Away(TDM &dm);
void DoNotDisturb(TDM &dm);

// Enter in the status box with a text.
void SetMessage(TDM &dm, const QString &text);
// "Reset to no Message", or Enter in an empty status box.
void ResetMessage(TDM &dm);
// A saved message removed (the custom-message manager): as ResetMessage, and the
// message deleted from the saved ones while the member is hidden.
void RemoveMessage(TDM &dm, const QString &message);
// "Show Other's I am In The Room" for the room of the open room window.
void ShowRoom(TDM &dm, const QString &roomName);

// The OthersOnline tick: the online contacts, the contact list and the ticker texts, in
// one envelope.
void AskOthersOnline(TDM &dm);

// The own private room: created, then joined.
void CreatePrivateRoom(TDM &dm);

} // namespace StatusRequests
