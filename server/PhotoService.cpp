/*
 * Handles the two photo requests. ClearOld stores an empty name, while Change checks the offered
 * file name with Refusal before storing it. Store queues the account write through MemberWrites.
 * When the answer comes, it updates the live session's copy only if the write worked. It then logs
 * the change, or reports the database failure, to the member if its connection is still there.
 */
#include "PhotoService.h"

#include "ClientConnection.h"
#include "DatabaseFailure.h"
#include "LiveDirectory.h"
#include "MemberWrites.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

namespace {

// The width of the accounts table's photo column.
constexpr int kLongestName = 255;

// Format characters and line and paragraph separators count as control characters too, so no
// invisible or line-breaking character passes.
bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
           c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

} // namespace

// The checks run in order, and the first that fails gives the reason. For user id 42, "42.jpg"
// passes and "420.jpg" fails because it does not start with "42.". "42/x.jpg" fails as not a plain
// name.
QString PhotoService::Refusal(const QString &fileName, qint64 userId)
{
    if (fileName.size() > kLongestName)
        return QStringLiteral("longer than %1 characters").arg(kLongestName);
    // The length is counted in UTF-16 code units, as QString::size counts.
    for (const QChar c : fileName) {
        if (c == u'/' || c == u'\\')
            return QStringLiteral("not a plain file name");
        if (IsControl(c))
            return QStringLiteral("a control character in the name");
    }
    if (!fileName.startsWith(QString::number(userId) + u'.'))
        return QStringLiteral("not named after the member's user id");
    return {};
}

void PhotoService::Store(ClientConnection &connection, const QString &fileName, const QString &request)
{
    // Only the id is captured, so both the write and its answer find the session again by id
    // instead of holding it.
    const qint64 ownId = connection.CurrentSession()->Account.Id;
    m_writes.Run<WriteOutcome>(
        connection,
        [ownId, fileName](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Accounts.SetPhoto(ownId, fileName), stores.Accounts);
        },
        [this, ownId, fileName, request](ClientConnection *member, const WriteOutcome &outcome) {
            if (outcome.Ok) {
                // The session is looked up afresh. If the member has logged out meanwhile, only
                // the database holds the change.
                if (Session *session = m_live.FindSession(ownId))
                    session->Account.Photo = fileName;
            }
            // member is null when the connection has gone, and then there is nobody to answer or
            // log to.
            if (!member)
                return;
            if (!outcome.Ok)
                DatabaseFailure::Answer(*member, request, outcome.Error);
            else if (fileName.isEmpty())
                member->Log(QStringLiteral("photo cleared"));
            else
                member->Log(QStringLiteral("photo is now %1").arg(LogSafe(fileName)));
        });
}

void PhotoService::ClearOld(ClientConnection &connection, const WireMessage &message)
{
    // The upload that follows may fail; until a ChangeUserPhoto names the new file the
    // member shows no photo rather than one that may be half overwritten.
    Store(connection, QString(), message.Command);
}

void PhotoService::Change(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const QString fileName = message.Field(2);
    const QString refusal = Refusal(fileName, own.Id);
    if (!refusal.isEmpty()) {
        connection.Log(QStringLiteral("refused: ChangeUserPhoto %1: %2").arg(LogSafe(fileName), refusal));
        return;
    }
    Store(connection, fileName, message.Command);
}
