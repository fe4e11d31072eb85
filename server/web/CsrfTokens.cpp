/*
 * Issues and checks form tokens of the shape nonce.time.mac, where mac is an HMAC-SHA256 of nonce
 * and time under a key drawn once per process, so tokens from before a restart never verify. Check
 * rebuilds the mac from the token's own nonce and time and compares it with the one sent.
 */
#include "CsrfTokens.h"

#include <QList>
#include <QMessageAuthenticationCode>

#include <cctype>

#include <sodium.h>

namespace {

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return bytes;
}

constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// 16 random bytes in unpadded base64url make exactly 22 such characters, and a nonce never
// contains '.', so a token always splits into three parts.
bool IsNonce(const QByteArray &nonce)
{
    if (nonce.size() != 22)
        return false;
    for (const char c : nonce)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

} // namespace

CsrfTokens::CsrfTokens(qint64 lifetimeSeconds) : m_key(RandomBytes(32)), m_lifetime(lifetimeSeconds)
{
}

QByteArray CsrfTokens::Sign(const QByteArray &nonce, qint64 issuedAt) const
{
    const QByteArray message = nonce + '.' + QByteArray::number(issuedAt);
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256).toBase64(kBase64);
}

CsrfTokens::Issued CsrfTokens::Issue(const QByteArray &cookieNonce, qint64 now) const
{
    Issued issued;
    issued.Nonce = IsNonce(cookieNonce) ? cookieNonce : RandomBytes(16).toBase64(kBase64);
    issued.Token = issued.Nonce + '.' + QByteArray::number(now) + '.' + Sign(issued.Nonce, now);
    return issued;
}

bool CsrfTokens::Check(const QByteArray &token, const QByteArray &cookieNonce, qint64 now) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || !IsNonce(cookieNonce) || parts.at(0) != cookieNonce)
        return false;
    bool numeric = false;
    const qint64 issuedAt = parts.at(1).toLongLong(&numeric);
    // With the default 3600: a token issued at 1000 still passes at 4600 but fails at 4601, and a
    // time later than now fails too.
    if (!numeric || issuedAt > now || now - issuedAt > m_lifetime)
        return false;
    const QByteArray expected = Sign(parts.at(0), issuedAt);
    return expected.size() == parts.at(2).size() &&
           sodium_memcmp(expected.constData(), parts.at(2).constData(), size_t(expected.size())) == 0;
}
