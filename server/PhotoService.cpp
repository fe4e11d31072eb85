#include "PhotoService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

namespace {

// The width of the accounts table's photo column.
constexpr int kLongestName = 255;

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
           c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

} // namespace

QString PhotoService::Refusal(const QString &fileName, qint64 userId)
{
    if (fileName.size() > kLongestName)
        return QStringLiteral("longer than %1 characters").arg(kLongestName);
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

void PhotoService::ClearOld(ClientConnection &connection, const WireMessage &)
{
    // The upload that follows may fail; until a ChangeUserPhoto names the new file the
    // member shows no photo rather than one that may be half overwritten.
    const AccountRecord &own = connection.CurrentSession()->Account;
    if (!m_store.SetPhoto(own.Id, QString())) {
        connection.Log(QStringLiteral("photo not cleared: %1").arg(m_store.Error()));
        return;
    }
    connection.Log(QStringLiteral("photo cleared"));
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
    if (!m_store.SetPhoto(own.Id, fileName)) {
        connection.Log(QStringLiteral("photo not stored: %1").arg(m_store.Error()));
        return;
    }
    connection.Log(QStringLiteral("photo is now %1").arg(LogSafe(fileName)));
}
