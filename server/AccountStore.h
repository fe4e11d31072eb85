#pragma once

#include "AccountRecord.h"
#include "PreparedStatements.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

// Accounts, contact lists and ticker texts, every value bound as a parameter, each
// statement prepared once per connection. Nothing is cached here; what the server keeps
// of the members logged in is in LiveDirectory.
class AccountStore
{
public:
    explicit AccountStore(QSqlDatabase db) : m_db(db), m_statements(std::move(db)) {}

    // Nothing when there is no such account, or when the database failed: then ok
    // (when given) is false and Error() says why.
    std::optional<AccountRecord> FindByName(const QString &name, bool *ok = nullptr) const;
    std::optional<AccountRecord> FindById(qint64 id, bool *ok = nullptr) const;
    QList<AccountRecord> Accounts() const;

    // Adds accounts in one transaction, giving each its user id. All or none: false
    // when a name is taken (Error() names it) or the database fails.
    bool AddAccounts(QList<AccountRecord> &accounts);
    bool SetPasswordHash(qint64 id, const QByteArray &hash);
    bool SetLevel(qint64 id, int level, qint64 colour);
    // The file name of the member's photo on the photo service; empty for none.
    bool SetPhoto(qint64 id, const QString &photo);

    // The members that ownerId lists, by name; ok (when given) is false when the
    // database failed.
    QList<AccountRecord> ContactsOf(qint64 ownerId, bool *ok = nullptr) const;
    bool AddContact(qint64 ownerId, qint64 contactId);
    bool RemoveContact(qint64 ownerId, qint64 contactId);

    QStringList TickerTexts(bool *ok = nullptr) const;
    bool AddTickerText(const QString &text);

    QString Error() const { return m_error; }
    // The database, for the stores of other tables.
    QSqlDatabase Connection() const { return m_db; }

private:
    std::optional<AccountRecord> FindOne(const QString &where, const QVariant &value, bool *ok) const;
    bool Run(const QString &statement, const QVariantList &values);
    qint64 NextId(const QString &table) const;

    QSqlDatabase m_db;
    PreparedStatements m_statements;
    mutable QString m_error;
};
