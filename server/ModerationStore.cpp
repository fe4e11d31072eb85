/*
 * Turns each moderation operation into one bound SQL statement, or a short sequence of them, over
 * a cache of prepared statements. Writes go through Run and reads through Query, which hands each
 * result row to a callback. Both copy the statements' error text into m_error on failure, so
 * Error() can report it. Load builds a ModerationContents keyed by room id from four reads.
 * SetAppointment, SetRedDot and SetBounce delete the existing row before inserting, so repeating
 * one of them replaces that room and account's row instead of adding a second.
 */
#include "ModerationStore.h"

#include <QVariant>

#include <functional>

namespace {

// Every text value written here goes through this, so a null QString from a caller is bound as an
// empty string.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// The Result is dropped as soon as it is tested, which finishes the query. On failure the
// statements' error is kept for Error().
bool ModerationStore::Run(const QString &statement, const QVariantList &values)
{
    if (m_statements.Run(statement, values))
        return true;
    m_error = m_statements.Error();
    return false;
}

// Calls row once per result row, in order. The Result finishes the query when it goes out of scope
// at return. m_error is mutable so that this const read can still record a failure.
bool ModerationStore::Query(const QString &statement, const QVariantList &values,
                            const std::function<void(const QSqlQuery &)> &row) const
{
    const PreparedStatements::Result query = m_statements.Run(statement, values);
    if (!query) {
        m_error = m_statements.Error();
        return false;
    }
    while (query->next())
        row(*query);
    return true;
}

std::optional<ModerationContents> ModerationStore::Load() const
{
    ModerationContents contents;
    // The four reads are chained with &&, so the first failure skips the rest and Load returns
    // nothing; whatever contents had gathered by then is dropped.
    const bool ok =
        Query(QStringLiteral("SELECT id, red_dot_new FROM rooms"), {},
              [&](const QSqlQuery &q) {
                  // operator[] creates a room's entry the first time that id is named, so every
                  // row of rooms gets an entry even with empty lists. The later reads add to the
                  // same entry.
                  contents[q.value(0).toLongLong()].NewArrivals = q.value(1).toString();
              }) &&
        Query(QStringLiteral("SELECT r.room_id, r.account_id, a.name, r.role FROM room_admins r"
                             " JOIN accounts a ON a.id = r.account_id"),
              {},
              [&](const QSqlQuery &q) {
                  // A role of "S" becomes true. Any other value, including the "A" that
                  // SetAppointment writes, becomes false.
                  contents[q.value(0).toLongLong()].Appointed.insert(
                      q.value(1).toLongLong(),
                      RoomAppointment{q.value(2).toString(), q.value(3).toString() == u"S"});
              }) &&
        Query(QStringLiteral("SELECT r.room_id, r.account_id, a.name, r.restrictions FROM room_red_dots r"
                             " JOIN accounts a ON a.id = r.account_id"),
              {},
              [&](const QSqlQuery &q) {
                  contents[q.value(0).toLongLong()].RedDots.insert(
                      q.value(1).toLongLong(), RoomRedDot{q.value(2).toString(), q.value(3).toString()});
              }) &&
        Query(QStringLiteral("SELECT b.room_id, b.account_id, a.name, b.bounced_at, b.bounced_by, b.reason"
                             " FROM room_bounces b JOIN accounts a ON a.id = b.account_id"),
              {}, [&](const QSqlQuery &q) {
                  contents[q.value(0).toLongLong()].Bounces.insert(
                      q.value(1).toLongLong(), RoomBounce{q.value(2).toString(), q.value(3).toLongLong(),
                                                          q.value(4).toString(), q.value(5).toString()});
              });
    if (!ok)
        return std::nullopt;
    return contents;
}

// If the delete fails, the insert is not tried. The two statements run separately, so a failed
// insert leaves the account with no appointment in that room.
bool ModerationStore::SetAppointment(qint64 roomId, qint64 accountId, bool super)
{
    return RemoveAppointment(roomId, accountId) &&
           Run(QStringLiteral("INSERT INTO room_admins (room_id, account_id, role) VALUES (?, ?, ?)"),
               {roomId, accountId, super ? QStringLiteral("S") : QStringLiteral("A")});
}

bool ModerationStore::RemoveAppointment(qint64 roomId, qint64 accountId)
{
    return Run(QStringLiteral("DELETE FROM room_admins WHERE room_id = ? AND account_id = ?"),
               {roomId, accountId});
}

bool ModerationStore::SetRedDot(qint64 roomId, qint64 accountId, const QString &restrictions)
{
    if (!Run(QStringLiteral("DELETE FROM room_red_dots WHERE room_id = ? AND account_id = ?"),
             {roomId, accountId}))
        return false;
    // "0000" stops after the delete and writes no row. For example, SetRedDot(7, 42, "0000")
    // removes account 42's entry for room 7 and returns true.
    if (restrictions == u"0000")
        return true;
    return Run(
        QStringLiteral("INSERT INTO room_red_dots (room_id, account_id, restrictions) VALUES (?, ?, ?)"),
        {roomId, accountId, Text(restrictions)});
}

// The same delete-then-insert order as SetAppointment: a second bounce of the same account in the
// room replaces the time, bouncer and reason.
bool ModerationStore::SetBounce(qint64 roomId, qint64 accountId, const RoomBounce &bounce)
{
    return RemoveBounce(roomId, accountId) &&
           Run(QStringLiteral("INSERT INTO room_bounces (room_id, account_id, bounced_at, bounced_by, reason)"
                              " VALUES (?, ?, ?, ?, ?)"),
               {roomId, accountId, bounce.At, Text(bounce.By), Text(bounce.Reason)});
}

bool ModerationStore::RemoveBounce(qint64 roomId, qint64 accountId)
{
    return Run(QStringLiteral("DELETE FROM room_bounces WHERE room_id = ? AND account_id = ?"),
               {roomId, accountId});
}

bool ModerationStore::SetNewArrivals(qint64 roomId, const QString &restrictions)
{
    // An UPDATE that matches no row still runs without error, so an unknown roomId also gives
    // true.
    return Run(QStringLiteral("UPDATE rooms SET red_dot_new = ? WHERE id = ?"), {Text(restrictions), roomId});
}

bool ModerationStore::SetSiteRestrictions(qint64 accountId, const QString &restrictions)
{
    return Run(QStringLiteral("UPDATE accounts SET site_restrictions = ? WHERE id = ?"),
               {Text(restrictions), accountId});
}

bool ModerationStore::Ban(qint64 accountId, qint64 at, const QString &by, const QString &reason,
                          const QString &roomKey)
{
    return Run(
        QStringLiteral("UPDATE accounts SET banned_at = ?, banned_by = ?, ban_reason = ?, ban_room_key = ?"
                       " WHERE id = ?"),
        {at, Text(by), Text(reason), Text(roomKey), accountId});
}

bool ModerationStore::LiftBan(qint64 accountId)
{
    // Only banned_at is reset; banned_by, ban_reason and ban_room_key stay as they were.
    // BannedIn's banned_at > since test is what leaves a lifted ban out, for any since of 0 or
    // more.
    return Run(QStringLiteral("UPDATE accounts SET banned_at = 0 WHERE id = ?"), {accountId});
}

std::optional<QStringList> ModerationStore::BannedIn(const QString &roomKey, qint64 since) const
{
    QStringList names;
    // The names are sorted by name_key rather than by the name as it is shown.
    if (!Query(QStringLiteral(
                   "SELECT name FROM accounts WHERE ban_room_key = ? AND banned_at > ? ORDER BY name_key"),
               {Text(roomKey), since}, [&](const QSqlQuery &q) { names << q.value(0).toString(); }))
        return std::nullopt;
    return names;
}

bool ModerationStore::Confirm(qint64 accountId, const QString &by)
{
    return Run(QStringLiteral("UPDATE accounts SET confirmed_by = ? WHERE id = ?"), {Text(by), accountId});
}

bool ModerationStore::AddComplaint(qint64 accountId, const QString &text, qint64 at)
{
    qint64 id = 0;
    // The next id is one above the highest, or 1 when the table is empty. id staying 0 means no
    // row came back, and that counts as failure.
    if (!Query(QStringLiteral("SELECT COALESCE(MAX(id) + 1, 1) FROM complaints"), {},
               [&](const QSqlQuery &q) { id = q.value(0).toLongLong(); }) ||
        id == 0)
        return false;
    return Run(
        QStringLiteral("INSERT INTO complaints (id, account_id, text, created_at) VALUES (?, ?, ?, ?)"),
        {id, accountId, Text(text), at});
}

std::optional<QList<ModerationStore::Complaint>> ModerationStore::Complaints() const
{
    QList<Complaint> complaints;
    // Each complaint comes with its sender's name from accounts, in id order. The inner join
    // leaves out any complaint whose account row is gone.
    if (!Query(QStringLiteral("SELECT c.id, a.name, c.created_at, c.text FROM complaints c"
                              " JOIN accounts a ON a.id = c.account_id ORDER BY c.id"),
               {}, [&](const QSqlQuery &q) {
                   complaints << Complaint{q.value(0).toLongLong(), q.value(1).toString(),
                                           q.value(2).toLongLong(), q.value(3).toString()};
               }))
        return std::nullopt;
    return complaints;
}
