#pragma once

#include "PreparedStatements.h"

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

    explicit OfflineMessageStore(QSqlDatabase db) : m_statements(std::move(db)) {}

    // Number of messages waiting for recipientId; -1 when the database fails.
    int Count(qint64 recipientId) const;
    // Of those, the ones senderId sent; -1 when the database fails.
    int CountFrom(qint64 recipientId, qint64 senderId) const;
    bool Add(qint64 recipientId, qint64 senderId, const QString &senderName, const QString &html,
             const QString &token);
    // At most limit messages waiting for recipientId with an id above afterId, oldest
    // first. ok (when given) is false when the database failed.
    QList<Held> Waiting(qint64 recipientId, qint64 afterId, int limit, bool *ok = nullptr) const;
    // Forgets the messages for recipientId up to and including lastId.
    bool RemoveThrough(qint64 recipientId, qint64 lastId);

    QString Error() const { return m_error; }

private:
    int CountOf(const QString &statement, const QVariantList &values) const;

    PreparedStatements m_statements;
    mutable QString m_error;
};
