#include "OfflineMessageStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

int OfflineMessageStore::Count(qint64 recipientId) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM offline_messages WHERE recipient_id = ?"));
    query.addBindValue(recipientId);
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

int OfflineMessageStore::CountFrom(qint64 recipientId, qint64 senderId) const
{
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("SELECT COUNT(*) FROM offline_messages WHERE recipient_id = ? AND sender_id = ?"));
    query.addBindValue(recipientId);
    query.addBindValue(senderId);
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

bool OfflineMessageStore::Add(qint64 recipientId, qint64 senderId, const QString &senderName,
                              const QString &html, const QString &token)
{
    // The id orders the messages: one server process writes this table.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "INSERT INTO offline_messages (id, recipient_id, sender_id, sender_name, html, token) "
        "SELECT COALESCE(MAX(id), 0) + 1, ?, ?, ?, ?, ? FROM offline_messages"));
    query.addBindValue(recipientId);
    query.addBindValue(senderId);
    query.addBindValue(senderName);
    query.addBindValue(html);
    query.addBindValue(token);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}

QList<OfflineMessageStore::Held> OfflineMessageStore::Waiting(qint64 recipientId, qint64 afterId, int limit,
                                                             bool *ok) const
{
    QList<Held> held;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT id, sender_name, html, token FROM offline_messages "
                                 "WHERE recipient_id = ? AND id > ? ORDER BY id LIMIT ?"));
    query.addBindValue(recipientId);
    query.addBindValue(afterId);
    query.addBindValue(limit);
    const bool done = query.exec();
    if (ok)
        *ok = done;
    if (!done) {
        m_error = query.lastError().text();
        return held;
    }
    while (query.next())
        held << Held{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString()};
    return held;
}

bool OfflineMessageStore::RemoveThrough(qint64 recipientId, qint64 lastId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM offline_messages WHERE recipient_id = ? AND id <= ?"));
    query.addBindValue(recipientId);
    query.addBindValue(lastId);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}
