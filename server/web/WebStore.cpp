/*
 * Runs each operation on the site's tables as one SQL statement through m_statements, with every
 * value bound, and turns the rows into the small structs declared in the header. Readers tell two
 * empty results apart: a missing row gives nothing with ok set true, while a failed query gives
 * nothing or an empty list with ok set false and the reason kept in m_error. Writers return false
 * and keep the reason for Error(). m_error is mutable so the const readers can record failures
 * too.
 */
#include "WebStore.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Sets ok only when the caller passed one, keeps the reason and returns an empty optional. Readers
// that return lists call it with an unused int type just for these side effects.
template <typename T> std::optional<T> Failed(bool *ok, QString &error, const QString &reason)
{
    if (ok)
        *ok = false;
    error = reason;
    return std::nullopt;
}

void Succeeded(bool *ok)
{
    if (ok)
        *ok = true;
}

// A null QString binds as SQL NULL; the text columns are NOT NULL.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// Shared by the writers that need no rows back; on failure the statements' error is copied so
// Error() reports it.
bool WebStore::Run(const QString &statement, const QVariantList &values)
{
    if (m_statements.Run(statement, values))
        return true;
    m_error = m_statements.Error();
    return false;
}

std::optional<WebStore::MemberPage> WebStore::PageOf(qint64 accountId, bool *ok) const
{
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT email, about FROM member_pages WHERE account_id = ?"), {accountId});
    if (!query)
        return Failed<MemberPage>(ok, m_error, m_statements.Error());
    Succeeded(ok);
    // No row is not a failure: ok is already true, so the caller learns that the member has set
    // nothing yet.
    if (!query->next())
        return std::nullopt;
    return MemberPage{query->value(0).toString(), query->value(1).toString()};
}

bool WebStore::SetEmail(qint64 accountId, const QString &email)
{
    // An upsert: the first call creates the row with an empty about text, and later calls change
    // only the two mail columns, so about is kept. email_key holds a lower-case copy, so "Ab" and
    // "aB" share the key "ab".
    return Run(QStringLiteral("INSERT INTO member_pages (account_id, email, email_key, about) VALUES (?, ?, ?, '') "
                              "ON CONFLICT (account_id) DO UPDATE SET email = excluded.email, "
                              "email_key = excluded.email_key"),
               {accountId, Text(email), Text(email.toLower())});
}

bool WebStore::SetAbout(qint64 accountId, const QString &about)
{
    // The mirror of SetEmail: a new row gets empty mail columns, and an existing row has only
    // about replaced.
    return Run(QStringLiteral("INSERT INTO member_pages (account_id, email, email_key, about) VALUES (?, '', '', ?) "
                              "ON CONFLICT (account_id) DO UPDATE SET about = excluded.about"),
               {accountId, Text(about)});
}

QList<qint64> WebStore::AccountsWithEmail(const QString &email, bool *ok) const
{
    QList<qint64> ids;
    // The address is lowered the same way SetEmail builds email_key, so the lookup ignores letter
    // case; several accounts may share one address, and they come back in id order.
    const PreparedStatements::Result query = m_statements.Run(
        QStringLiteral("SELECT account_id FROM member_pages WHERE email_key = ? ORDER BY account_id"),
        {Text(email.toLower())});
    if (!query) {
        Failed<int>(ok, m_error, m_statements.Error());
        return ids;
    }
    Succeeded(ok);
    while (query->next())
        ids << query->value(0).toLongLong();
    return ids;
}

bool WebStore::AddReset(const QByteArray &tokenHash, qint64 accountId, qint64 expiresAt)
{
    // fromLatin1 turns each byte of the hash into one character, so the same bytes always give the
    // same text; FindReset and UseReset convert the same way so their lookups match. A new link
    // starts unused.
    return Run(QStringLiteral("INSERT INTO password_resets (token_hash, account_id, expires_at, used) "
                              "VALUES (?, ?, ?, 0)"),
               {QString::fromLatin1(tokenHash), accountId, expiresAt});
}

std::optional<WebStore::Reset> WebStore::FindReset(const QByteArray &tokenHash, bool *ok) const
{
    const PreparedStatements::Result query = m_statements.Run(
        QStringLiteral("SELECT account_id, expires_at, used FROM password_resets WHERE token_hash = ?"),
        {QString::fromLatin1(tokenHash)});
    if (!query)
        return Failed<Reset>(ok, m_error, m_statements.Error());
    Succeeded(ok);
    if (!query->next())
        return std::nullopt;
    return Reset{query->value(0).toLongLong(), query->value(1).toLongLong(), query->value(2).toInt() != 0};
}

bool WebStore::UseReset(const QByteArray &tokenHash)
{
    // The "used = 0" condition makes marking a one-time step: when two requests race, only the
    // first changes a row.
    const PreparedStatements::Result query = m_statements.Run(
        QStringLiteral("UPDATE password_resets SET used = 1 WHERE token_hash = ? AND used = 0"),
        {QString::fromLatin1(tokenHash)});
    if (!query) {
        m_error = m_statements.Error();
        return false;
    }
    // Exactly one changed row means this call did the marking; zero means the link was used
    // already or no link has that hash. A database failure also returns false, with m_error set.
    return query->numRowsAffected() == 1;
}

bool WebStore::UseAllResets(qint64 accountId)
{
    // Links that were already used are set again, and an account with no links still succeeds.
    return Run(QStringLiteral("UPDATE password_resets SET used = 1 WHERE account_id = ?"), {accountId});
}

bool WebStore::ForgetResetsBefore(qint64 before)
{
    // The comparison is strict, so a link expiring exactly at `before` is kept.
    return Run(QStringLiteral("DELETE FROM password_resets WHERE expires_at < ?"), {before});
}

QList<WebStore::News> WebStore::LatestNews(int count, bool *ok) const
{
    QList<News> news;
    // Newest means the highest id, not the latest created_at; LIMIT caps the rows at count.
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT text, created_at FROM news ORDER BY id DESC LIMIT ?"), {count});
    if (!query) {
        Failed<int>(ok, m_error, m_statements.Error());
        return news;
    }
    Succeeded(ok);
    while (query->next())
        news << News{query->value(0).toString(), query->value(1).toLongLong()};
    return news;
}

bool WebStore::AddNews(const QString &text, qint64 createdAt)
{
    // The next id is computed in the statement itself: one more than the largest, or 1 when the
    // table is empty.
    return Run(QStringLiteral("INSERT INTO news (id, text, created_at) "
                              "VALUES ((SELECT COALESCE(MAX(id), 0) + 1 FROM news), ?, ?)"),
               {Text(text), createdAt});
}

// The sql given must select id, text, link and picture in that order and bind exactly one value.
std::optional<WebStore::Banner> WebStore::OneBanner(const QString &sql, qint64 value, bool *ok) const
{
    const PreparedStatements::Result query = m_statements.Run(sql, {value});
    if (!query)
        return Failed<Banner>(ok, m_error, m_statements.Error());
    Succeeded(ok);
    if (!query->next())
        return std::nullopt;
    return Banner{query->value(0).toLongLong(), query->value(1).toString(), query->value(2).toString(),
                  query->value(3).toString()};
}

// Rows with an id above afterId sort first, then by id. With ids 1, 4 and 7, afterId 4 gives 7;
// afterId 7 finds none greater and wraps to 1; afterId 0 gives 1. An empty table gives nothing
// with ok true.
std::optional<WebStore::Banner> WebStore::NextBanner(qint64 afterId, bool *ok) const
{
    // The first banner with a greater id, or else the first of all.
    return OneBanner(QStringLiteral("SELECT id, text, link, picture FROM banners "
                                    "ORDER BY CASE WHEN id > ? THEN 0 ELSE 1 END, id LIMIT 1"),
                     afterId, ok);
}

std::optional<WebStore::Banner> WebStore::BannerById(qint64 id, bool *ok) const
{
    return OneBanner(QStringLiteral("SELECT id, text, link, picture FROM banners WHERE id = ?"), id, ok);
}

std::optional<WebStore::LiveRoom> WebStore::RoomByNumber(qint64 number, bool *ok) const
{
    const PreparedStatements::Result query = m_statements.Run(
        QStringLiteral("SELECT name, welcome, static_text, live FROM rooms WHERE number = ?"), {number});
    if (!query)
        return Failed<LiveRoom>(ok, m_error, m_statements.Error());
    Succeeded(ok);
    if (!query->next())
        return std::nullopt;
    return LiveRoom{query->value(0).toString(), query->value(1).toString(), query->value(2).toString(),
                    query->value(3).toInt() != 0};
}
