#include "ProfileService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "DatabaseFailure.h"
#include "ServerLog.h"
#include "WireMessage.h"

namespace {

// The contact tree shows a member with a status message as "name[message]".
QString MemberName(const QString &rowText)
{
    return rowText.section(u'[', 0, 0);
}

} // namespace

void ProfileService::GetInfo(ClientConnection &connection, const WireMessage &message)
{
    bool read = false;
    const bool exists = m_store.FindByName(MemberName(message.Field(1)), &read).has_value();
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_store.Error());
        return;
    }
    if (!exists) {
        connection.Log(QStringLiteral("refused: GetInfo of unknown member %1").arg(LogSafe(message.Field(1))));
        return;
    }
    connection.Send(BuildWireMessage(u"RGetInfo", {}));
}

void ProfileService::GetPhoto(ClientConnection &connection, const WireMessage &message)
{
    // It travels with GetInfo; the profile page shows the photo itself, so the one
    // RGetInfo answers both.
    bool read = false;
    const bool exists = m_store.FindByName(MemberName(message.Field(1)), &read).has_value();
    if (!read)
        DatabaseFailure::Log(connection, message.Command, m_store.Error());
    else if (!exists)
        connection.Log(QStringLiteral("refused: GetPhoto of unknown member %1").arg(LogSafe(message.Field(1))));
}
