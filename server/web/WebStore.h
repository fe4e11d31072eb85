#pragma once

#include "PreparedStatements.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The web site's tables (member pages, reset links, news, banners, rooms' live pages),
// every value bound as a parameter. Used on the web thread's own connection.
class WebStore
{
public:
    explicit WebStore(QSqlDatabase db) : m_statements(std::move(db)) {}

    struct MemberPage
    {
        QString Email;
        QString About;
    };
    // Nothing when the member has set nothing, or the database failed (ok false).
    std::optional<MemberPage> PageOf(qint64 accountId, bool *ok = nullptr) const;
    bool SetEmail(qint64 accountId, const QString &email);
    bool SetAbout(qint64 accountId, const QString &about);
    // The accounts that gave this mail address (compared without letter case).
    QList<qint64> AccountsWithEmail(const QString &email, bool *ok = nullptr) const;

    // Reset links: only the hash of a link's secret is kept.
    bool AddReset(const QByteArray &tokenHash, qint64 accountId, qint64 expiresAt);
    struct Reset
    {
        qint64 AccountId = 0;
        qint64 ExpiresAt = 0;
        bool Used = false;
    };
    std::optional<Reset> FindReset(const QByteArray &tokenHash, bool *ok = nullptr) const;
    // Marks the link used; false when it was used already (another request was first).
    bool UseReset(const QByteArray &tokenHash);
    // Once a password is set, the member's other links stop working too.
    bool UseAllResets(qint64 accountId);
    // Links that ran out before `before` are of no use to keep.
    bool ForgetResetsBefore(qint64 before);

    struct News
    {
        QString Text;
        qint64 CreatedAt = 0; // seconds since the epoch, UTC
    };
    // The newest first.
    QList<News> LatestNews(int count, bool *ok = nullptr) const;
    bool AddNews(const QString &text, qint64 createdAt);

    struct Banner
    {
        qint64 Id = 0;
        QString Text;
        QString Link;
        QString Picture;
    };
    // The banner after afterId, wrapping round to the first, as the chat server hands
    // them out; a given id shows that banner.
    std::optional<Banner> NextBanner(qint64 afterId, bool *ok = nullptr) const;
    std::optional<Banner> BannerById(qint64 id, bool *ok = nullptr) const;

    struct LiveRoom
    {
        QString Name;
        QString Welcome;
        QString StaticText;
        bool Live = false;
    };
    std::optional<LiveRoom> RoomByNumber(qint64 number, bool *ok = nullptr) const;

    QString Error() const { return m_error; }

private:
    bool Run(const QString &statement, const QVariantList &values);
    std::optional<Banner> OneBanner(const QString &sql, qint64 value, bool *ok) const;

    PreparedStatements m_statements;
    mutable QString m_error;
};
