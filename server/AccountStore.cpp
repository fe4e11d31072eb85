#include "AccountStore.h"

#include "AccountRules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kAccountColumns =
    QStringLiteral("id, name, password_hash, level, country, sex, age, colour, icon_index, photo");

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
    return account;
}

// A null QString binds as SQL NULL; the text columns are NOT NULL.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

std::optional<AccountRecord> AccountStore::FindOne(const QString &where, const QVariant &value) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE %2 = ?").arg(kAccountColumns, where));
    query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return ReadAccount(query);
}

std::optional<AccountRecord> AccountStore::FindByName(const QString &name) const
{
    return FindOne(QStringLiteral("name_key"), AccountRules::NameKey(name));
}

std::optional<AccountRecord> AccountStore::FindById(qint64 id) const
{
    return FindOne(QStringLiteral("id"), id);
}

QList<AccountRecord> AccountStore::Accounts() const
{
    QList<AccountRecord> accounts;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT %1 FROM accounts ORDER BY id").arg(kAccountColumns))) {
        m_error = query.lastError().text();
        return accounts;
    }
    while (query.next())
        accounts << ReadAccount(query);
    return accounts;
}

qint64 AccountStore::NextId(const QString &table) const
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM %1").arg(table)) || !query.next()) {
        m_error = query.lastError().text();
        return 0;
    }
    return query.value(0).toLongLong();
}

bool AccountStore::AddAccounts(QList<AccountRecord> &accounts)
{
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    auto fail = [&](const QString &error) {
        m_error = error;
        m_db.rollback();
        return false;
    };
    qint64 id = NextId(QStringLiteral("accounts"));
    if (id == 0)
        return fail(m_error);
    QSqlQuery insert(m_db);
    insert.prepare(
        QStringLiteral("INSERT INTO accounts (id, name, name_key, password_hash, level, country, sex, age, "
                       "colour, icon_index, photo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (AccountRecord &account : accounts) {
        if (FindByName(account.Name))
            return fail(QStringLiteral("the name %1 is taken").arg(account.Name));
        account.Id = id++;
        insert.addBindValue(account.Id);
        insert.addBindValue(Text(account.Name));
        insert.addBindValue(AccountRules::NameKey(account.Name));
        insert.addBindValue(QString::fromUtf8(account.PasswordHash));
        insert.addBindValue(account.Level);
        insert.addBindValue(Text(account.Country));
        insert.addBindValue(Text(account.Sex));
        insert.addBindValue(account.Age);
        insert.addBindValue(account.Colour);
        insert.addBindValue(Text(account.IconIndex));
        insert.addBindValue(Text(account.Photo));
        if (!insert.exec())
            return fail(insert.lastError().text());
    }
    if (!m_db.commit())
        return fail(m_db.lastError().text());
    return true;
}

bool AccountStore::SetPasswordHash(qint64 id, const QByteArray &hash)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"));
    query.addBindValue(QString::fromUtf8(hash));
    query.addBindValue(id);
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

bool AccountStore::SetLevel(qint64 id, int level, qint64 colour)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE accounts SET level = ?, colour = ? WHERE id = ?"));
    query.addBindValue(level);
    query.addBindValue(colour);
    query.addBindValue(id);
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

bool AccountStore::SetPhoto(qint64 id, const QString &photo)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE accounts SET photo = ? WHERE id = ?"));
    query.addBindValue(Text(photo));
    query.addBindValue(id);
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

QList<AccountRecord> AccountStore::ContactsOf(qint64 ownerId) const
{
    QList<AccountRecord> contacts;
    QSqlQuery query(m_db);
    QString columns = kAccountColumns;
    columns.replace(QStringLiteral(", "), QStringLiteral(", a."));
    query.prepare(QStringLiteral("SELECT a.%1 FROM contacts c JOIN accounts a ON a.id = c.contact_id "
                                 "WHERE c.owner_id = ? ORDER BY a.name_key")
                      .arg(columns));
    query.addBindValue(ownerId);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return contacts;
    }
    while (query.next())
        contacts << ReadAccount(query);
    return contacts;
}

QList<qint64> AccountStore::WatchersOf(qint64 contactId) const
{
    QList<qint64> watchers;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT owner_id FROM contacts WHERE contact_id = ?"));
    query.addBindValue(contactId);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return watchers;
    }
    while (query.next())
        watchers << query.value(0).toLongLong();
    return watchers;
}

bool AccountStore::AddContact(qint64 ownerId, qint64 contactId)
{
    QSqlQuery exists(m_db);
    exists.prepare(QStringLiteral("SELECT 1 FROM contacts WHERE owner_id = ? AND contact_id = ?"));
    exists.addBindValue(ownerId);
    exists.addBindValue(contactId);
    if (!exists.exec()) {
        m_error = exists.lastError().text();
        return false;
    }
    if (exists.next())
        return true;
    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT INTO contacts (owner_id, contact_id) VALUES (?, ?)"));
    insert.addBindValue(ownerId);
    insert.addBindValue(contactId);
    if (insert.exec())
        return true;
    m_error = insert.lastError().text();
    return false;
}

bool AccountStore::RemoveContact(qint64 ownerId, qint64 contactId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM contacts WHERE owner_id = ? AND contact_id = ?"));
    query.addBindValue(ownerId);
    query.addBindValue(contactId);
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

QStringList AccountStore::TickerTexts() const
{
    QStringList texts;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT text FROM ticker_texts ORDER BY id"))) {
        m_error = query.lastError().text();
        return texts;
    }
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

bool AccountStore::AddTickerText(const QString &text)
{
    const qint64 id = NextId(QStringLiteral("ticker_texts"));
    if (id == 0)
        return false;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO ticker_texts (id, text) VALUES (?, ?)"));
    query.addBindValue(id);
    query.addBindValue(Text(text));
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}
