#include "DatabaseFailure.h"

#include "ClientConnection.h"
#include "WireMessage.h"

namespace DatabaseFailure {

void Log(ClientConnection &connection, const QString &request, const QString &error)
{
    connection.Log(QStringLiteral("%1 failed: database: %2").arg(request, error));
}

void Answer(ClientConnection &connection, const QString &request, const QString &error)
{
    Log(connection, request, error);
    connection.Send(BuildWireMessage(
        u"RSysShowMsg", {QStringLiteral("The server could not do this just now. Please try again later.")}));
}

} // namespace DatabaseFailure
