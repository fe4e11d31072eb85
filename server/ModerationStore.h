#pragma once

#include "PreparedStatements.h"
#include "RoomModerationState.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <optional>

// The SQL of moderation: room appointments, red-dot and bounce lists, the "red dot new
// users" text, site-wide restrictions, bans, confirmations and complaints. Every value
// is bound. The server reads the room lists at start (and with the directory); the
// writes run on the database thread.
class ModerationStore
{
public:
    explicit ModerationStore(QSqlDatabase db) : m_statements(std::move(db)) {}

    std::optional<ModerationContents> Load() const;

    bool SetAppointment(qint64 roomId, qint64 accountId, bool super);
    bool RemoveAppointment(qint64 roomId, qint64 accountId);
    // "0000" takes the account off the room's list.
    bool SetRedDot(qint64 roomId, qint64 accountId, const QString &restrictions);
    bool SetBounce(qint64 roomId, qint64 accountId, const RoomBounce &bounce);
    bool RemoveBounce(qint64 roomId, qint64 accountId);
    bool SetNewArrivals(qint64 roomId, const QString &restrictions);

    bool SetSiteRestrictions(qint64 accountId, const QString &restrictions);
    bool Ban(qint64 accountId, qint64 at, const QString &by, const QString &reason, const QString &roomKey);
    bool LiftBan(qint64 accountId);
    // The names banned since then with that room's name key, by name.
    std::optional<QStringList> BannedIn(const QString &roomKey, qint64 since) const;
    bool Confirm(qint64 accountId, const QString &by);

    struct Complaint
    {
        qint64 Id = 0;
        QString From;
        qint64 At = 0;
        QString Text;
    };
    bool AddComplaint(qint64 accountId, const QString &text, qint64 at);
    std::optional<QList<Complaint>> Complaints() const;

    QString Error() const { return m_error; }

private:
    bool Run(const QString &statement, const QVariantList &values);
    bool Query(const QString &statement, const QVariantList &values,
               const std::function<void(const QSqlQuery &)> &row) const;

    PreparedStatements m_statements;
    mutable QString m_error;
};
