/*
 * Builds an SMTP client from the mail settings and hands it each reset mail. The client's
 * SendFinished signal becomes one log line per mail, naming the escaped address and, on failure,
 * the error, but never the body with its link.
 */
#include "ResetMailer.h"

#include "ServerLog.h"
#include "ServerSettings.h"
#include "SmtpClient.h"

ServiceAccount ResetMailer::AccountOf(const ServerSettings &settings)
{
    ServiceAccount account;
    account.host = settings.MailHost.trimmed();
    account.port = settings.MailPort;
    account.user = settings.MailUser;
    account.password = settings.MailPassword;
    account.caFile = settings.MailCaFile;
    account.sender = settings.MailFrom.trimmed();
    // The setting is trimmed and lower-cased, so " StartTLS " maps to Required; any other text,
    // empty included, maps to Try.
    const QString tls = settings.MailTls.trimmed().toLower();
    account.tls = tls == u"none"       ? ServiceTls::None
                  : tls == u"starttls" ? ServiceTls::Required
                  : tls == u"implicit" ? ServiceTls::Implicit
                                       : ServiceTls::Try;
    return account;
}

ResetMailer::ResetMailer(const ServerSettings &settings, QObject *parent)
    : QObject(parent), m_smtp(new SmtpClient(AccountOf(settings), this))
{
    // The client is a child of this object, so it is destroyed together with the mailer.
    connect(m_smtp, &SmtpClient::SendFinished, this, [](const QString &to, bool ok, const QString &error) {
        if (ok)
            LogLine(QStringLiteral("web: reset mail sent to %1").arg(LogSafe(to)));
        else
            LogLine(QStringLiteral("web: reset mail to %1 failed: %2").arg(LogSafe(to), LogSafe(error)));
    });
}

ResetMailer::~ResetMailer() = default;

bool ResetMailer::IsConfigured() const
{
    return m_smtp->IsConfigured();
}

void ResetMailer::Send(const QString &to, const QString &memberName, const QString &link, int minutes)
{
    MailMessage mail;
    mail.to = to;
    mail.subject = QStringLiteral("Parlomex password reset");
    // The link stands on a line of its own, with a blank line on each side.
    mail.bodyLines = {
        QStringLiteral("Hello ") + memberName + u',',
        QString(),
        QStringLiteral("Someone, probably you, asked to choose a new password for your Parlomex account."),
        QStringLiteral("Open this link within %1 minutes to choose it:").arg(minutes),
        QString(),
        link,
        QString(),
        QStringLiteral("The link works once. If you did not ask for it, ignore this mail: your password stays as it is."),
        QString(),
        QStringLiteral("Parlomex Administration"),
    };
    m_smtp->Send(mail);
}
