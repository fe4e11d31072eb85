#pragma once

#include "AccountRecord.h"
#include "FindFilter.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

// Block lists, privacy levels, saved status messages, banners and the member search:
// the SQL of contact management, every value bound as a parameter and ids assigned
// here, so that the statements carry over to another QtSql driver.
class ContactStore
{
public:
    explicit ContactStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Up to limit accounts matching criteria with an id above afterId, in id order,
    // leaving out searcherId and every account that has blocked it.
    QList<AccountRecord> Find(const FindRequest::FindCriteria &criteria, qint64 searcherId, qint64 afterId,
                              int limit) const;

    bool Block(qint64 ownerId, qint64 blockedId);
    bool Unblock(qint64 ownerId, qint64 blockedId);
    bool IsBlocked(qint64 ownerId, qint64 blockedId) const;
    QStringList BlockedNames(qint64 ownerId) const;
    bool Lists(qint64 ownerId, qint64 contactId) const;

    int PrivacyLevel(qint64 accountId) const; // 0 when never set
    bool SetPrivacyLevel(qint64 accountId, int level);

    QStringList CustomMessages(qint64 accountId) const; // in the order they were made
    int CustomMessageCount(qint64 accountId) const;
    bool AddCustomMessage(qint64 accountId, const QString &text);
    bool RemoveCustomMessage(qint64 accountId, const QString &text);

    struct Banner
    {
        qint64 Id = 0;
        QString Text;
        int Seconds = 0;
    };
    // The banner after afterId, wrapping round to the first; nothing when there is none.
    std::optional<Banner> NextBanner(qint64 afterId) const;
    bool AddBanner(const QString &text, int seconds);

    // The public details an administrator sets on an account.
    bool SetProfile(qint64 accountId, const QString &country, const QString &sex, int age);

    QString Error() const { return m_error; }

private:
    bool Run(const QString &statement, const QVariantList &values);
    bool Exists(const QString &statement, const QVariantList &values) const;
    qint64 NextId(const QString &table) const;

    QSqlDatabase m_db;
    mutable QString m_error;
};
