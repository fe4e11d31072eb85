/*
 * Reads and writes the accounts, contacts and ticker_texts tables through PreparedStatements,
 * binding every value as a parameter. Each method runs its statements, records the failure text in
 * m_error for Error(), and turns rows into AccountRecord values with ReadAccount, whose index
 * order must match kAccountColumns. Names are looked up through their AccountRules::NameKey in the
 * name_key column, the same form written on insert. New ids are the table's largest id plus one;
 * AddAccounts takes them inside one transaction and rolls back on the first failure. m_error is
 * mutable so const readers can record failures, and no success ever clears it.
 */
#include "AccountStore.h"

#include "AccountRules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// ReadAccount reads these by position, so adding or moving a column means changing both.
// ContactsOf also depends on every name after the first following ", " to prefix them with "a.".
const QString kAccountColumns =
    QStringLiteral("id, name, password_hash, level, country, sex, age, colour, icon_index, photo, site_restrictions,"
                   " banned_at, banned_by, ban_reason, confirmed_by");

// first is the index of the id column, letting a query with leading extra columns reuse this;
// every caller here passes 0. The hash is stored as text and turned back into UTF-8 bytes.
AccountRecord ReadAccount(const QSqlQuery &query, int first = 0)
{
    AccountRecord account;
    account.Id = query.value(first + 0).toLongLong();
    account.Name = query.value(first + 1).toString();
    account.PasswordHash = query.value(first + 2).toString().toUtf8();
    account.Level = query.value(first + 3).toInt();
    account.Country = query.value(first + 4).toString();
    account.Sex = query.value(first + 5).toString();
    account.Age = query.value(first + 6).toInt();
    account.Colour = query.value(first + 7).toLongLong();
    account.IconIndex = query.value(first + 8).toString();
    account.Photo = query.value(first + 9).toString();
    account.SiteRestrictions = query.value(first + 10).toString();
    account.BannedAt = query.value(first + 11).toLongLong();
    account.BannedBy = query.value(first + 12).toString();
    account.BanReason = query.value(first + 13).toString();
    account.ConfirmedBy = query.value(first + 14).toString();
    return account;
}

// A null QString binds as SQL NULL; the text columns are NOT NULL.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// Only a failure writes m_error, so Error() goes on reporting an earlier failure after later
// successes.
bool AccountStore::Run(const QString &statement, const QVariantList &values)
{
    if (m_statements.Run(statement, values))
        return true;
    m_error = m_statements.Error();
    return false;
}

// where is pasted into the SQL as a column name, so it must only ever be one of this file's
// literals; only value is bound. Only the first row is read. ok is set before the result is
// checked, so "no such account" returns nothing with ok true, while a failed query returns nothing
// with ok false.
std::optional<AccountRecord> AccountStore::FindOne(const QString &where, const QVariant &value, bool *ok) const
{
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT %1 FROM accounts WHERE %2 = ?").arg(kAccountColumns, where), {value});
    if (ok)
        *ok = bool(query);
    if (!query) {
        m_error = m_statements.Error();
        return std::nullopt;
    }
    if (!query->next())
        return std::nullopt;
    return ReadAccount(*query);
}

std::optional<AccountRecord> AccountStore::FindByName(const QString &name, bool *ok) const
{
    // The key, not the name as typed, is compared, so any spelling that NameKey maps to the same
    // key finds the account.
    return FindOne(QStringLiteral("name_key"), AccountRules::NameKey(name), ok);
}

std::optional<AccountRecord> AccountStore::FindById(qint64 id, bool *ok) const
{
    return FindOne(QStringLiteral("id"), id, ok);
}

QList<AccountRecord> AccountStore::Accounts() const
{
    QList<AccountRecord> accounts;
    // Ordered by id, so accounts come in the order NextId numbered them. On failure the list is
    // empty, and only Error() tells that apart from having no accounts.
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT %1 FROM accounts ORDER BY id").arg(kAccountColumns));
    if (!query) {
        m_error = m_statements.Error();
        return accounts;
    }
    while (query->next())
        accounts << ReadAccount(*query);
    return accounts;
}

// table is pasted into the SQL, so callers pass literals only. COALESCE makes an empty table give
// 1; with ids 1, 2 and 7 the result is 8, and gaps are never reused. 0 means failure, since no id
// handed out here is 0.
qint64 AccountStore::NextId(const QString &table) const
{
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM %1").arg(table));
    if (!query || !query->next()) {
        m_error = query ? QStringLiteral("no next id for %1").arg(table) : m_statements.Error();
        return 0;
    }
    return query->value(0).toLongLong();
}

bool AccountStore::AddAccounts(QList<AccountRecord> &accounts)
{
    // The whole batch is one transaction, so a taken name halfway through leaves none of the batch
    // stored.
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    // fail records the reason, rolls back and returns false; it is passed m_error itself when the
    // failed step already set it.
    auto fail = [&](const QString &error) {
        m_error = error;
        m_db.rollback();
        return false;
    };
    // The id is read once and counted up locally, so a batch gets consecutive ids: next id 8 and
    // three accounts give 8, 9 and 10.
    qint64 id = NextId(QStringLiteral("accounts"));
    if (id == 0)
        return fail(m_error);
    for (AccountRecord &account : accounts) {
        // read separates a failed lookup from a free name. The lookup runs on the same connection
        // inside the transaction, so a name inserted earlier in this batch is found too and a
        // duplicate within the batch fails.
        bool read = false;
        if (FindByName(account.Name, &read))
            return fail(QStringLiteral("the name %1 is taken").arg(account.Name));
        if (!read)
            return fail(m_error);
        // The id is written into the caller's list, which is why it is taken by non-const
        // reference; after a rollback the earlier entries still carry their unused ids.
        account.Id = id++;
        // Ban, confirmation and site restriction columns are not written and take the table's
        // defaults.
        if (!Run(QStringLiteral("INSERT INTO accounts (id, name, name_key, password_hash, level, country, sex, "
                                "age, colour, icon_index, photo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {account.Id, Text(account.Name), AccountRules::NameKey(account.Name),
                  QString::fromUtf8(account.PasswordHash), account.Level, Text(account.Country), Text(account.Sex),
                  account.Age, account.Colour, Text(account.IconIndex), Text(account.Photo)}))
            return fail(m_error);
    }
    if (!m_db.commit())
        return fail(m_db.lastError().text());
    return true;
}

bool AccountStore::SetPasswordHash(qint64 id, const QByteArray &hash)
{
    return Run(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"), {QString::fromUtf8(hash), id});
}

bool AccountStore::SetLevel(qint64 id, int level, qint64 colour)
{
    return Run(QStringLiteral("UPDATE accounts SET level = ?, colour = ? WHERE id = ?"), {level, colour, id});
}

bool AccountStore::SetPhoto(qint64 id, const QString &photo)
{
    return Run(QStringLiteral("UPDATE accounts SET photo = ? WHERE id = ?"), {Text(photo), id});
}

QList<AccountRecord> AccountStore::ContactsOf(qint64 ownerId, bool *ok) const
{
    QList<AccountRecord> contacts;
    QString columns = kAccountColumns;
    // Every column after the first gets "a.", and the "a." written before %1 covers the first:
    // "id, name, level" becomes "a.id, a.name, a.level".
    columns.replace(QStringLiteral(", "), QStringLiteral(", a."));
    // Sorted by name_key, the comparison form, rather than by the name as displayed.
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT a.%1 FROM contacts c JOIN accounts a ON a.id = c.contact_id "
                                        "WHERE c.owner_id = ? ORDER BY a.name_key")
                             .arg(columns),
                         {ownerId});
    if (ok)
        *ok = bool(query);
    if (!query) {
        m_error = m_statements.Error();
        return contacts;
    }
    while (query->next())
        contacts << ReadAccount(*query);
    return contacts;
}

bool AccountStore::AddContact(qint64 ownerId, qint64 contactId)
{
    // Listed again, harmlessly: the row is there once. PostgreSQL reads an untyped
    // value in a SELECT list as text, hence the casts.
    return Run(QStringLiteral("INSERT INTO contacts (owner_id, contact_id) SELECT CAST(? AS BIGINT), CAST(? AS BIGINT) "
                              "WHERE NOT EXISTS "
                              "(SELECT 1 FROM contacts WHERE owner_id = ? AND contact_id = ?)"),
               {ownerId, contactId, ownerId, contactId});
}

bool AccountStore::RemoveContact(qint64 ownerId, qint64 contactId)
{
    return Run(QStringLiteral("DELETE FROM contacts WHERE owner_id = ? AND contact_id = ?"), {ownerId, contactId});
}

QStringList AccountStore::TickerTexts(bool *ok) const
{
    QStringList texts;
    // Texts come in id order, which is the order they were added.
    const PreparedStatements::Result query = m_statements.Run(QStringLiteral("SELECT text FROM ticker_texts ORDER BY id"));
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

bool AccountStore::AddTickerText(const QString &text)
{
    const qint64 id = NextId(QStringLiteral("ticker_texts"));
    // The && stops the insert when NextId failed; m_error then already holds NextId's reason.
    return id > 0 && Run(QStringLiteral("INSERT INTO ticker_texts (id, text) VALUES (?, ?)"), {id, Text(text)});
}
