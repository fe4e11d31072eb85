#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Private messages held for members who were away when they were sent, oldest first.
class OfflineMessageStore
{
public:
    struct Held
    {
        qint64 Id = 0;
        QString SenderName; // as the sender's account spelled it when the message was sent
        QString Html;
        QString Token; // the sender's window, for the receipt
    };

    explicit OfflineMessageStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Number of messages waiting for recipientId; -1 when the database fails.
    int Count(qint64 recipientId) const;
    bool Add(qint64 recipientId, qint64 senderId, const QString &senderName, const QString &html,
             const QString &token);
    QList<Held> Waiting(qint64 recipientId) const;
    bool Remove(qint64 id);

    QString Error() const { return m_error; }

private:
    QSqlDatabase m_db;
    mutable QString m_error;
};
