/*
 * Sends one mail per Send call through curl's SMTP support. The mail text is built up front, and a
 * CurlRunner job hands it to curl piece by piece through ReadPayload. The outcome comes back as
 * SendFinished, and refused calls report through the same signal, queued, so callers see one path.
 */
#include "SmtpClient.h"

#include "CurlEasy.h"
#include "CurlRunner.h"

#include <QDateTime>
#include <QMetaObject>

#include <curl/curl.h>

namespace {

struct Payload
{
    QByteArray bytes;
    qsizetype sent = 0;
};

// Copies as much of the rest as curl's buffer holds and returns 0 once all is sent, which ends the
// upload; a 10000-byte mail read through a 4096-byte buffer goes 4096, 4096, 1808, 0.
size_t ReadPayload(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *payload = static_cast<Payload *>(userdata);
    const qsizetype n =
        std::min<qsizetype>(static_cast<qsizetype>(size * count), payload->bytes.size() - payload->sent);
    memcpy(buffer, payload->bytes.constData() + payload->sent, static_cast<size_t>(n));
    payload->sent += n;
    return static_cast<size_t>(n);
}

} // namespace

SmtpClient::SmtpClient(const ServiceAccount &account, QObject *parent)
    : QObject(parent), m_account(account), m_runner(new CurlRunner(this))
{
}

SmtpClient::~SmtpClient() = default;

void SmtpClient::Send(const MailMessage &message)
{
    QString refusal;
    if (!IsConfigured())
        refusal = QStringLiteral("not configured");
    else if (!IsMailAddress(message.to))
        refusal = QStringLiteral("not a mail address: ") + message.to;
    const QString to = message.to;
    if (!refusal.isEmpty()) {
        // Queued so SendFinished never fires inside Send, the same as for a real attempt.
        QMetaObject::invokeMethod(
            this, [this, to, refusal] { Q_EMIT SendFinished(to, false, refusal); }, Qt::QueuedConnection);
        return;
    }
    const ServiceAccount account = m_account;
    // Shared with the job so the bytes outlive Send while curl reads them.
    auto payload = std::make_shared<Payload>();
    payload->bytes = MailText(message, account.sender, QDateTime::currentDateTime());
    m_runner->Run(
        [account, to, payload](const std::atomic_bool &cancelled) {
            CurlEasy easy(account, cancelled);
            const QByteArray url =
                CurlEasy::Url(account, QStringLiteral("smtp"), QStringLiteral("smtps"), QString());
            // SMTP wants the envelope addresses in angle brackets.
            const QByteArray from = '<' + account.sender.toUtf8() + '>';
            const QByteArray rcpt = '<' + to.toUtf8() + '>';
            curl_slist *recipients = curl_slist_append(nullptr, rcpt.constData());
            curl_easy_setopt(easy.Handle(), CURLOPT_URL, url.constData());
            curl_easy_setopt(easy.Handle(), CURLOPT_MAIL_FROM, from.constData());
            curl_easy_setopt(easy.Handle(), CURLOPT_MAIL_RCPT, recipients);
            curl_easy_setopt(easy.Handle(), CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy.Handle(), CURLOPT_READFUNCTION, &ReadPayload);
            curl_easy_setopt(easy.Handle(), CURLOPT_READDATA, payload.get());
            curl_easy_setopt(easy.Handle(), CURLOPT_INFILESIZE_LARGE,
                             static_cast<curl_off_t>(payload->bytes.size()));
            const QString error = easy.Perform();
            curl_slist_free_all(recipients);
            return CurlResult{error.isEmpty(), error};
        },
        [this, to](const CurlResult &result) { Q_EMIT SendFinished(to, result.ok, result.error); });
}
