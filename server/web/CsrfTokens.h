#pragma once

#include <QByteArray>

// Tokens that tie a form's answer to the page the site gave out: the page sets a
// cookie holding a random nonce and puts nonce, time and an HMAC of both (under a key
// drawn when the server starts) into the form. An answer counts only when the form's
// token is one of ours, not older than its lifetime, and its nonce is the one in the
// browser's cookie, which another site can neither read nor set.
class CsrfTokens
{
public:
    explicit CsrfTokens(qint64 lifetimeSeconds = 3600);

    struct Issued
    {
        QByteArray Nonce; // for the cookie
        QByteArray Token; // for the form
    };
    // A token for a browser that already has a nonce cookie (kept), or a new nonce.
    Issued Issue(const QByteArray &cookieNonce, qint64 now) const;
    bool Check(const QByteArray &token, const QByteArray &cookieNonce, qint64 now) const;

    static QByteArray CookieName() { return QByteArrayLiteral("pmx_csrf"); }

private:
    QByteArray Sign(const QByteArray &nonce, qint64 issuedAt) const;

    QByteArray m_key;
    qint64 m_lifetime;
};
