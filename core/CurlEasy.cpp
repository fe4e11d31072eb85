/*
 * Wraps one libcurl easy handle. The constructor applies the options every transfer shares, Url
 * builds the address, and Perform runs the transfer and turns its result into text. Callers add
 * transfer-specific options through Handle() between construction and Perform. Cancellation
 * reaches libcurl through the progress callback, which reads the caller's flag.
 */
#include "CurlEasy.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

constexpr long kConnectTimeoutSeconds = 5;
// A transfer that moves less than one byte per second for this long has stalled.
constexpr long kStallSeconds = 30;

// A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Perform turns into
// "cancelled" after reading the flag again.
int Progress(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancelled = static_cast<const std::atomic_bool *>(clientp);
    return cancelled->load() ? 1 : 0;
}

} // namespace

CurlEasy::CurlEasy(const ServiceAccount &account, const std::atomic_bool &cancelled)
    : m_curl(curl_easy_init()), m_cancelled(cancelled), m_user(account.user.toUtf8()),
      m_password(account.password.toUtf8()), m_caFile(account.caFile.toLocal8Bit())
{
    // A failed init leaves m_curl null, so Perform reports it and the destructor skips cleanup.
    if (!m_curl)
        return;
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes its detailed message into this member array, which lives as long as the
    // handle.
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // A transfer slower than 1 byte per second for kStallSeconds ends with a time-out error.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // Progress callbacks are off by default, and the cancel flag is only seen with them on.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &m_cancelled);
    if (!m_user.isEmpty()) {
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
    }
    switch (account.tls) {
    case ServiceTls::None:
    // Implicit TLS is chosen by Url through tlsScheme, so no option is needed here.
    case ServiceTls::Implicit: // the scheme says it
        break;
    case ServiceTls::Try:
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        break;
    case ServiceTls::Required:
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        break;
    }
    if (!m_caFile.isEmpty())
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_caFile.constData());
}

CurlEasy::~CurlEasy()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

QByteArray CurlEasy::Url(const ServiceAccount &account, const QString &plainScheme, const QString &tlsScheme,
                         const QString &path)
{
    QUrl url;
    url.setScheme(account.tls == ServiceTls::Implicit ? tlsScheme : plainScheme);
    url.setHost(account.host);
    url.setPort(account.port);
    url.setPath(QLatin1Char('/') + path, QUrl::DecodedMode);
    return url.toEncoded();
}

QString CurlEasy::Perform()
{
    if (!m_curl)
        return QStringLiteral("libcurl could not start");
    // The buffer is cleared so that a message from an earlier run cannot stand for this one.
    m_errorBuffer[0] = 0;
    const CURLcode code = curl_easy_perform(m_curl);
    m_lastCode = code;
    if (code == CURLE_OK)
        return {};
    // An abort by the callback while the flag is unset is reported like any other error.
    if (code == CURLE_ABORTED_BY_CALLBACK && m_cancelled.load())
        return QStringLiteral("cancelled");
    const QString detail = QString::fromUtf8(m_errorBuffer).trimmed();
    // An empty buffer falls back to libcurl's generic text for the code.
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}
