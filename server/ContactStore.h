#pragma once

#include "AccountRecord.h"
#include "FindFilter.h"
#include "PreparedStatements.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

// Block lists, privacy levels, saved status messages, banners and the member search:
// the SQL of contact management, every value bound as a parameter and ids assigned
// here, so that the statements carry over to another QtSql driver. A read that can
// fail says so (nothing, or ok false): a failure is never an empty answer.
class ContactStore
{
public:
    explicit ContactStore(QSqlDatabase db) : m_statements(std::move(db)) {}

    // Up to limit accounts matching criteria with an id above afterId, in id order,
    // leaving out searcherId and every account that has blocked it.
    QList<AccountRecord> Find(const FindRequest::FindCriteria &criteria, qint64 searcherId, qint64 afterId,
                              int limit) const;

    bool Block(qint64 ownerId, qint64 blockedId);
    bool Unblock(qint64 ownerId, qint64 blockedId);
    std::optional<bool> IsBlocked(qint64 ownerId, qint64 blockedId) const;
    QStringList BlockedNames(qint64 ownerId, bool *ok = nullptr) const;
    QList<qint64> BlockedIds(qint64 ownerId, bool *ok = nullptr) const;
    std::optional<bool> Lists(qint64 ownerId, qint64 contactId) const;

    std::optional<int> PrivacyLevel(qint64 accountId) const; // 0 when never set
    bool SetPrivacyLevel(qint64 accountId, int level);

    QStringList CustomMessages(qint64 accountId, bool *ok = nullptr) const; // in the order they were made
    enum class Saved { Added, AlreadyThere, Full, Failed };
    // Saves text unless the member already keeps it, or keeps limit texts already.
    Saved AddCustomMessage(qint64 accountId, const QString &text, int limit);
    bool RemoveCustomMessage(qint64 accountId, const QString &text);

    struct Banner
    {
        qint64 Id = 0;
        QString Text;
        int Seconds = 0;
    };
    // The banner after afterId, wrapping round to the first; nothing when there is none
    // (Error() empty) or the database failed.
    std::optional<Banner> NextBanner(qint64 afterId) const;
    // link and picture: web addresses the site's banner page shows; empty for none.
    bool AddBanner(const QString &text, int seconds, const QString &link = {}, const QString &picture = {});

    // The public details an administrator sets on an account.
    bool SetProfile(qint64 accountId, const QString &country, const QString &sex, int age);

    QString Error() const { return m_error; }

private:
    bool Run(const QString &statement, const QVariantList &values);
    std::optional<bool> Exists(const QString &statement, const QVariantList &values) const;
    qint64 NextId(const QString &table) const;

    PreparedStatements m_statements;
    mutable QString m_error;
};
