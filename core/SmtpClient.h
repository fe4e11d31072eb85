#pragma once

#include "MailMessage.h"
#include "ServiceAccount.h"

#include <QObject>
#include <QString>

class CurlRunner;

// Sends the program's mails through the SMTP account of Data/services.ini: STARTTLS when
// the server offers it (or as the account's tls setting says), login when a user is
// set. Send() returns at once; SendFinished arrives on the user-interface thread. With
// no account (host and from address), every call reports "not configured".
class SmtpClient : public QObject
{
    Q_OBJECT

public:
    explicit SmtpClient(const ServiceAccount &account, QObject *parent = nullptr);
    ~SmtpClient() override;

    bool IsConfigured() const { return m_account.Configured() && IsMailAddress(m_account.sender); }

    void Send(const MailMessage &message);

Q_SIGNALS:
    void SendFinished(const QString &to, bool ok, const QString &error);

private:
    ServiceAccount m_account;
    CurlRunner *m_runner;
};
