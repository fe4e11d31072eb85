/*
 * Logs a member's failed database write on its connection and shows its client a try-again system
 * message.
 */
#include "MemberWrites.h"

#include "WireMessage.h"

void MemberWrites::Failed(ClientConnection &connection, const QString &request, const QString &error)
{
    connection.Log(QStringLiteral("%1 failed: database: %2").arg(request, error));
    connection.Send(BuildWireMessage(
        u"RSysShowMsg", {QStringLiteral("The server could not save this change. Please try again later.")}));
}
