#pragma once

#include "AccountRecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

// Accounts, contact lists and ticker texts. All SQL of the server lives here, every
// value bound as a parameter. Nothing is cached: an administration command that
// changes the database while the server runs is seen by the next request.
class AccountStore
{
public:
    explicit AccountStore(QSqlDatabase db) : m_db(std::move(db)) {}

    std::optional<AccountRecord> FindByName(const QString &name) const;
    std::optional<AccountRecord> FindById(qint64 id) const;
    QList<AccountRecord> Accounts() const;

    // Adds accounts in one transaction, giving each its user id. All or none: false
    // when a name is taken (Error() names it) or the database fails.
    bool AddAccounts(QList<AccountRecord> &accounts);
    bool SetPasswordHash(qint64 id, const QByteArray &hash);
    bool SetLevel(qint64 id, int level, qint64 colour);
    // The file name of the member's photo on the photo service; empty for none.
    bool SetPhoto(qint64 id, const QString &photo);

    // The members that ownerId lists, by name.
    QList<AccountRecord> ContactsOf(qint64 ownerId) const;
    // The members whose list holds contactId.
    QList<qint64> WatchersOf(qint64 contactId) const;
    bool AddContact(qint64 ownerId, qint64 contactId);
    bool RemoveContact(qint64 ownerId, qint64 contactId);

    QStringList TickerTexts() const;
    bool AddTickerText(const QString &text);

    QString Error() const { return m_error; }
    // The database, for the stores of other tables.
    QSqlDatabase Connection() const { return m_db; }

private:
    std::optional<AccountRecord> FindOne(const QString &where, const QVariant &value) const;
    qint64 NextId(const QString &table) const;

    QSqlDatabase m_db;
    mutable QString m_error;
};
