/*
 * Holds private messages for absent members in offline_messages. Add gives each new row an id one
 * above the current highest, so reading by id gives oldest first. Count and CountFrom share
 * CountOf. Waiting reads a page of messages above a given id, and RemoveThrough deletes up to the
 * last one handed on, so a caller pages through by passing the last id it saw. Every failure
 * leaves its text in m_error.
 */
#include "OfflineMessageStore.h"

#include <QVariant>

int OfflineMessageStore::CountOf(const QString &statement, const QVariantList &values) const
{
    const PreparedStatements::Result query = m_statements.Run(statement, values);
    if (!query || !query->next()) {
        // A count that runs but returns no row is also a failure. It gets its own text because the
        // statements hold no error for it.
        m_error = query ? QStringLiteral("no count") : m_statements.Error();
        return -1;
    }
    return query->value(0).toInt();
}

int OfflineMessageStore::Count(qint64 recipientId) const
{
    return CountOf(QStringLiteral("SELECT COUNT(*) FROM offline_messages WHERE recipient_id = ?"), {recipientId});
}

int OfflineMessageStore::CountFrom(qint64 recipientId, qint64 senderId) const
{
    return CountOf(QStringLiteral("SELECT COUNT(*) FROM offline_messages WHERE recipient_id = ? AND sender_id = ?"),
                   {recipientId, senderId});
}

bool OfflineMessageStore::Add(qint64 recipientId, qint64 senderId, const QString &senderName,
                              const QString &html, const QString &token)
{
    // The id orders the messages: one server process writes this table, from one thread.
    if (m_statements.Run(QStringLiteral("INSERT INTO offline_messages (id, recipient_id, sender_id, sender_name, "
                                        "html, token) SELECT COALESCE(MAX(id), 0) + 1, CAST(? AS BIGINT), "
                                        "CAST(? AS BIGINT), ?, ?, ? "
                                        "FROM offline_messages"),
                         {recipientId, senderId, senderName, html, token}))
        return true;
    m_error = m_statements.Error();
    return false;
}

QList<OfflineMessageStore::Held> OfflineMessageStore::Waiting(qint64 recipientId, qint64 afterId, int limit,
                                                             bool *ok) const
{
    QList<Held> held;
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT id, sender_name, html, token FROM offline_messages "
                                        "WHERE recipient_id = ? AND id > ? ORDER BY id LIMIT ?"),
                         {recipientId, afterId, limit});
    // ok is set before any rows are read and tells only whether the statement ran. An empty list
    // with ok true means nothing is waiting.
    if (ok)
        *ok = bool(query);
    if (!query) {
        m_error = m_statements.Error();
        return held;
    }
    while (query->next())
        held << Held{query->value(0).toLongLong(), query->value(1).toString(), query->value(2).toString(),
                     query->value(3).toString()};
    return held;
}

bool OfflineMessageStore::RemoveThrough(qint64 recipientId, qint64 lastId)
{
    // lastId is inclusive. If Waiting returned ids 5, 6 and 9, then RemoveThrough(r, 9) deletes
    // those three and anything older for r.
    if (m_statements.Run(QStringLiteral("DELETE FROM offline_messages WHERE recipient_id = ? AND id <= ?"),
                         {recipientId, lastId}))
        return true;
    m_error = m_statements.Error();
    return false;
}
