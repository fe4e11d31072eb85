/*
 * Runs the contact-management SQL through m_statements and keeps the last failure text in m_error
 * for Error(). Writes go through Run and return bool, existence checks go through Exists and give
 * nullopt on failure, and list reads report failure through an optional ok flag. Ids for
 * custom_messages and banners come from NextId as the highest id plus one. m_error is mutable so
 * that const reads can record a failure; only Find and NextBanner clear it.
 */
#include "ContactStore.h"

#include "AccountRules.h"

#include <QVariant>

// m_error is copied only on failure; a success leaves any earlier error text in place.
bool ContactStore::Run(const QString &statement, const QVariantList &values)
{
    if (m_statements.Run(statement, values))
        return true;
    m_error = m_statements.Error();
    return false;
}

QList<AccountRecord> ContactStore::Find(const FindRequest::FindCriteria &criteria, qint64 searcherId, qint64 afterId,
                                        int limit) const
{
    m_error.clear(); // an empty result must not be read as an earlier failure
    // Only fixed condition texts are joined; every value is bound.
    QString sql = QStringLiteral(
        "SELECT id, name, country, sex, age FROM accounts a WHERE id > ? AND id <> ?"
        " AND NOT EXISTS (SELECT 1 FROM blocks b WHERE b.owner_id = a.id AND b.blocked_id = ?)");
    // The values are bound in placeholder order: afterId for "id > ?", then searcherId both for
    // "id <> ?" and for the blocks subquery. The subquery drops any account whose block list holds
    // the searcher.
    QVariantList values{afterId, searcherId, searcherId};
    if (!criteria.NamePrefix.isEmpty()) {
        // The prefix is matched on the normalised name_key, binding the key's length and the key.
        // A key of 3 characters compares substr(name_key, 1, 3) with it.
        const QString key = AccountRules::NameKey(criteria.NamePrefix);
        sql += QStringLiteral(" AND substr(name_key, 1, ?) = ?");
        values << qlonglong(key.size()) << key;
    }
    if (!criteria.Sex.isEmpty()) {
        sql += QStringLiteral(" AND sex = ?");
        values << criteria.Sex;
    }
    // An unknown age (0) matches no age range.
    if (criteria.MinAge > 0) {
        sql += QStringLiteral(" AND age >= ?");
        values << criteria.MinAge;
    }
    if (criteria.MaxAge > 0) {
        // Without "age > 0", MaxAge 30 alone would let an account of age 0 through "age <= 30".
        sql += QStringLiteral(" AND age > 0 AND age <= ?");
        values << criteria.MaxAge;
    }
    if (!criteria.Country.isEmpty()) {
        sql += QStringLiteral(" AND country = ?");
        values << criteria.Country;
    }
    // Ordering by id with "id > afterId" lets a caller pass the last id it got and continue after
    // that row.
    sql += QStringLiteral(" ORDER BY id LIMIT ?");
    values << limit;

    QList<AccountRecord> found;
    // query is tested as a boolean for failure and then used as a cursor with next(). Columns are
    // read by their position in the SELECT.
    const PreparedStatements::Result query = m_statements.Run(sql, values);
    if (!query) {
        m_error = m_statements.Error();
        return found;
    }
    while (query->next()) {
        AccountRecord account;
        account.Id = query->value(0).toLongLong();
        account.Name = query->value(1).toString();
        account.Country = query->value(2).toString();
        account.Sex = query->value(3).toString();
        account.Age = query->value(4).toInt();
        found << account;
    }
    return found;
}

std::optional<bool> ContactStore::Exists(const QString &statement, const QVariantList &values) const
{
    // The result is true when the statement returns at least one row; a failure gives nullopt with
    // m_error set.
    const PreparedStatements::Result query = m_statements.Run(statement, values);
    if (!query) {
        m_error = m_statements.Error();
        return std::nullopt;
    }
    return query->next();
}

qint64 ContactStore::NextId(const QString &table) const
{
    // The table name is placed into the text, not bound, and callers pass only literal names.
    // COALESCE gives 1 for an empty table, and ids 1, 2, 5 give 6.
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM %1").arg(table));
    if (!query || !query->next()) {
        // A query that ran but returned no row gets its own message. 0 is the failure value that
        // callers test for.
        m_error = query ? QStringLiteral("no next id for %1").arg(table) : m_statements.Error();
        return 0;
    }
    return query->value(0).toLongLong();
}

bool ContactStore::Block(qint64 ownerId, qint64 blockedId)
{
    // Blocked again, harmlessly: the row is there once.
    return Run(QStringLiteral("INSERT INTO blocks (owner_id, blocked_id) SELECT ?, ? WHERE NOT EXISTS "
                              "(SELECT 1 FROM blocks WHERE owner_id = ? AND blocked_id = ?)"),
               {ownerId, blockedId, ownerId, blockedId});
}

bool ContactStore::Unblock(qint64 ownerId, qint64 blockedId)
{
    return Run(QStringLiteral("DELETE FROM blocks WHERE owner_id = ? AND blocked_id = ?"), {ownerId, blockedId});
}

std::optional<bool> ContactStore::IsBlocked(qint64 ownerId, qint64 blockedId) const
{
    return Exists(QStringLiteral("SELECT 1 FROM blocks WHERE owner_id = ? AND blocked_id = ?"),
                  {ownerId, blockedId});
}

std::optional<bool> ContactStore::Lists(qint64 ownerId, qint64 contactId) const
{
    return Exists(QStringLiteral("SELECT 1 FROM contacts WHERE owner_id = ? AND contact_id = ?"),
                  {ownerId, contactId});
}

QStringList ContactStore::BlockedNames(qint64 ownerId, bool *ok) const
{
    QStringList names;
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT a.name FROM blocks b JOIN accounts a ON a.id = b.blocked_id"
                                        " WHERE b.owner_id = ? ORDER BY a.name_key"),
                         {ownerId});
    // ok says only whether the query ran; an empty list with ok true means no blocks.
    if (ok)
        *ok = bool(query);
    if (!query) {
        m_error = m_statements.Error();
        return names;
    }
    while (query->next())
        names << query->value(0).toString();
    return names;
}

QList<qint64> ContactStore::BlockedIds(qint64 ownerId, bool *ok) const
{
    QList<qint64> ids;
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT blocked_id FROM blocks WHERE owner_id = ?"), {ownerId});
    if (ok)
        *ok = bool(query);
    if (!query) {
        m_error = m_statements.Error();
        return ids;
    }
    while (query->next())
        ids << query->value(0).toLongLong();
    return ids;
}

std::optional<int> ContactStore::PrivacyLevel(qint64 accountId) const
{
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT level FROM privacy WHERE account_id = ?"), {accountId});
    if (!query) {
        m_error = m_statements.Error();
        return std::nullopt;
    }
    // An account with no privacy row reads as level 0.
    return query->next() ? query->value(0).toInt() : 0;
}

bool ContactStore::SetPrivacyLevel(qint64 accountId, int level)
{
    // This is an update-or-insert chosen by checking for the row first; a failed check returns
    // false with m_error already set by Exists.
    const std::optional<bool> exists = Exists(QStringLiteral("SELECT 1 FROM privacy WHERE account_id = ?"), {accountId});
    if (!exists)
        return false;
    if (*exists)
        return Run(QStringLiteral("UPDATE privacy SET level = ? WHERE account_id = ?"), {level, accountId});
    return Run(QStringLiteral("INSERT INTO privacy (account_id, level) VALUES (?, ?)"), {accountId, level});
}

QStringList ContactStore::CustomMessages(qint64 accountId, bool *ok) const
{
    QStringList texts;
    const PreparedStatements::Result query = m_statements.Run(
        QStringLiteral("SELECT text FROM custom_messages WHERE account_id = ? ORDER BY id"), {accountId});
    if (ok)
        *ok = bool(query);
    if (!query) {
        m_error = m_statements.Error();
        return texts;
    }
    while (query->next())
        texts << query->value(0).toString();
    return texts;
}

ContactStore::Saved ContactStore::AddCustomMessage(qint64 accountId, const QString &text, int limit)
{
    bool ok = false;
    // The whole list is read to check duplicates before the limit. With limit 50 and 50 saved
    // texts, a new text is Full, while a text already saved is AlreadyThere even then.
    const QStringList saved = CustomMessages(accountId, &ok);
    if (!ok)
        return Saved::Failed;
    if (saved.contains(text))
        return Saved::AlreadyThere;
    if (saved.size() >= limit)
        return Saved::Full;
    const qint64 id = NextId(QStringLiteral("custom_messages"));
    // An id of 0 means NextId failed; m_error is set in either failing case.
    if (id == 0 || !Run(QStringLiteral("INSERT INTO custom_messages (id, account_id, text) VALUES (?, ?, ?)"),
                        {id, accountId, text}))
        return Saved::Failed;
    return Saved::Added;
}

bool ContactStore::RemoveCustomMessage(qint64 accountId, const QString &text)
{
    return Run(QStringLiteral("DELETE FROM custom_messages WHERE account_id = ? AND text = ?"), {accountId, text});
}

std::optional<ContactStore::Banner> ContactStore::NextBanner(qint64 afterId) const
{
    m_error.clear(); // no banner must not be read as an earlier failure
    // The loop makes two passes: after afterId, then from 0 to wrap round. Banners 1, 2, 3 with
    // afterId 3 find nothing on the first pass and banner 1 on the second; no banners at all gives
    // nullopt with m_error empty.
    for (const qint64 after : {afterId, qint64(0)}) {
        const PreparedStatements::Result query = m_statements.Run(
            QStringLiteral("SELECT id, text, seconds FROM banners WHERE id > ? ORDER BY id LIMIT 1"), {after});
        if (!query) {
            m_error = m_statements.Error();
            return std::nullopt;
        }
        if (query->next())
            return Banner{query->value(0).toLongLong(), query->value(1).toString(), query->value(2).toInt()};
    }
    return std::nullopt;
}

bool ContactStore::AddBanner(const QString &text, int seconds, const QString &link, const QString &picture)
{
    const qint64 id = NextId(QStringLiteral("banners"));
    // Null link or picture strings are turned into empty ones, so nothing null is bound to the NOT
    // NULL columns.
    return id > 0 && Run(QStringLiteral("INSERT INTO banners (id, text, seconds, link, picture) VALUES (?, ?, ?, ?, ?)"),
                         {id, text, seconds, link.isNull() ? QStringLiteral("") : link,
                          picture.isNull() ? QStringLiteral("") : picture});
}

bool ContactStore::SetProfile(qint64 accountId, const QString &country, const QString &sex, int age)
{
    // Only country, sex and age change; the name, level and the other columns stay as they are.
    return Run(QStringLiteral("UPDATE accounts SET country = ?, sex = ?, age = ? WHERE id = ?"),
               {country, sex, age, accountId});
}
