/*
 * Turns each presence or message action into a fixed order of server requests that carry the own
 * name. Several sequences place their change between makeOfflineStatus and makeOnlineStatus, while
 * Invisible ends offline. AskOthersOnline is the only one that joins three messages into a single
 * send.
 */
#include "StatusRequests.h"

#include "TComClient.h"
#include "TDM.h"
#include "WireMessage.h"

#include <optional>

namespace StatusRequests {

namespace {

void Send(TDM &dm, QStringView command, const QStringList &fields)
{
    dm.SendRequest(command, fields);
}

void Own(TDM &dm, QStringView command)
{
    Send(dm, command, {dm.OwnName});
}

// The bracket of the own row is replaced in three steps: back to the plain name, the
// new custom message stored, then the new bracket announced.
void CustomMessage(TDM &dm, const QString &stored, const QString &shown)
{
    Send(dm, u"changeMeMessage", {dm.OwnName, QString(), QStringLiteral("OriginalAgain")});
    Own(dm, u"makeOfflineStatus");
    Send(dm, u"addCustomMessage", {dm.OwnName, stored});
    Own(dm, u"makeOnlineStatus");
    Send(dm, u"changeMeMessage", {dm.OwnName, shown});
}

// The own row back to the plain name with no custom message; a saved message named by
// `removed` is deleted while the member is hidden.
void NoMessage(TDM &dm, const std::optional<QString> &removed)
{
    Send(dm, u"changeMeMessage", {dm.OwnName, QString(), QStringLiteral("OriginalAgain")});
    Own(dm, u"makeOfflineStatus");
    Own(dm, u"setNoCustomMessage");
    if (removed)
        Send(dm, u"removeCustomMessage", {dm.OwnName, *removed});
    Own(dm, u"makeOnlineStatus");
}

} // namespace

void Online(TDM &dm)
{
    Own(dm, u"makeOfflineStatus");
    // The flag's second field is "0" here, "1" for Invisible and "2" for DoNotDisturb.
    Send(dm, u"addDntDistrubStatus", {dm.OwnName, QStringLiteral("0")});
    Own(dm, u"makeOnlineStatus");
    Send(dm, u"SET_STATUS", {dm.OwnName, QStringLiteral("ONLINE")});
}

void Invisible(TDM &dm)
{
    // Unlike the other sequences, the flag is set before going offline, and no makeOnlineStatus
    // follows, so the member stays hidden.
    Send(dm, u"addDntDistrubStatus", {dm.OwnName, QStringLiteral("1")});
    Own(dm, u"makeOfflineStatus");
    Send(dm, u"SET_STATUS", {dm.OwnName, QStringLiteral("INVISIBLE")});
}

void Away(TDM &dm)
{
    // Away sends no addDntDistrubStatus flag.
    Own(dm, u"makeOfflineStatus");
    Own(dm, u"makeOnlineStatus");
    Send(dm, u"SET_STATUS", {dm.OwnName, QStringLiteral("AWAY")});
}

void DoNotDisturb(TDM &dm)
{
    Own(dm, u"makeOfflineStatus");
    Send(dm, u"addDntDistrubStatus", {dm.OwnName, QStringLiteral("2")});
    Own(dm, u"makeOnlineStatus");
    Send(dm, u"SET_STATUS", {dm.OwnName, QStringLiteral("DND")});
}

void SetMessage(TDM &dm, const QString &text)
{
    // For the text "hello", the stored message is "hello" and the shown one is "[hello]".
    CustomMessage(dm, text, u'[' + text + u']');
}

void ResetMessage(TDM &dm)
{
    NoMessage(dm, std::nullopt);
}

void RemoveMessage(TDM &dm, const QString &message)
{
    NoMessage(dm, message);
}

void ShowRoom(TDM &dm, const QString &roomName)
{
    // For the room "Lobby", the stored message is " :Lobby" and the shown one is "[:Lobby]".
    CustomMessage(dm, QStringLiteral(" :") + roomName, QStringLiteral("[:") + roomName + u']');
}

void AskOthersOnline(TDM &dm)
{
    // With the main link down, nothing is sent.
    if (!dm.MainClient->Active())
        return;
    const QStringList own{dm.OwnName};
    // The three messages are joined into one string and written by a single SendRequest on the
    // main client.
    dm.MainClient->SendRequest(BuildWireMessage(u"GetAllOnLine", own) + BuildWireMessage(u"GetCList", own) +
                               BuildWireMessage(u"GetBInfo", own));
}

void CreatePrivateRoom(TDM &dm)
{
    // The room's name is the own name followed by " My Private Room".
    const QString room = dm.OwnName + QStringLiteral(" My Private Room");
    Send(dm, u"createPrivateRoom",
         {QStringLiteral("Private Rooms"), room, QString(), dm.OwnName, QStringLiteral("0"), QString(),
          QString(), QString()});
    // The join names the same category and room as the creation.
    Send(dm, u"JoinRoom",
         {dm.OwnName, QStringLiteral("Private Rooms"), room, QString(), QStringLiteral("0"), QString()});
}

} // namespace StatusRequests
