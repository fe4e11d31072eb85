#pragma once

#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <functional>
#include <optional>

// Which certificates a TLS link accepts, per server ("host:port"). A certificate a
// trusted authority vouches for is accepted as it is. One that is self-signed or
// unknown is put to the user once, with its SHA-256 fingerprint; accepted, its
// fingerprint is pinned in the file, and from then on that server must show exactly
// that certificate: a changed one is refused, never pinned again without the user
// removing the old pin.
class TlsTrust
{
public:
    // The question, in plain text; true to trust the certificate. Not set: refused.
    std::function<bool(const QString &question)> Ask;
    // Why a certificate was refused, for the user.
    std::function<void(const QString &message)> OnRefused;

    explicit TlsTrust(QString fileName) : m_fileName(std::move(fileName)) {}

    QString FileName() const { return m_fileName; }
    std::optional<QString> Pinned(const QString &server) const;
    bool Pin(const QString &server, const QString &fingerprint);

    // True when the link may go on with this certificate; errors: what the verification
    // found (none once the handshake has ended well).
    bool Check(const QString &server, const QSslCertificate &certificate, const QList<QSslError> &errors);

    // SHA-256 of the DER form, colon-separated upper-case hex pairs.
    static QString Fingerprint(const QSslCertificate &certificate);

    // One line on why the server's certificate was last refused, while that refusal
    // stands; empty once a certificate of the server has been taken. For the
    // connection line (OnRefused had the whole story).
    QString Refusal(const QString &server) const;

private:
    struct Refused
    {
        QString Fingerprint;
        std::optional<QString> Pin; // as it was: a pin removed by hand asks anew
        QString Line;
    };

    bool Refuse(const QString &server, const QString &fingerprint, const QString &message, const QString &line);

    QString m_fileName;
    // A refused certificate is refused again without asking or telling once more,
    // until the program starts anew or the pin file changes: the link retries on its
    // own every few seconds.
    QHash<QString, Refused> m_refused;
};
