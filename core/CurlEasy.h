#pragma once

#include "ServiceAccount.h"

#include <QByteArray>
#include <QString>

#include <atomic>

typedef void CURL;

// One libcurl easy handle for one transfer, set up the same way for every service:
// the account's login and TLS choice, a connect time-out, a stall limit, no signals
// (we run on a worker thread) and cancellation through the progress callback.
class CurlEasy
{
public:
    CurlEasy(const ServiceAccount &account, const std::atomic_bool &cancelled);
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *Handle() const { return m_curl; }

    // The URL scheme://host:port/path for the account, with the path percent-encoded.
    static QByteArray Url(const ServiceAccount &account, const QString &plainScheme, const QString &tlsScheme,
                          const QString &path);

    // Runs the transfer; empty on success, otherwise a readable reason.
    QString Perform();
    // The libcurl result code of the last Perform().
    int LastCode() const { return m_lastCode; }

private:
    CURL *m_curl;
    const std::atomic_bool &m_cancelled;
    QByteArray m_user, m_password, m_caFile;
    char m_errorBuffer[256] = {};
    int m_lastCode = 0;
};
