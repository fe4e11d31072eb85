#pragma once

#include "ServiceAccount.h"

#include <QObject>
#include <QString>

class SmtpClient;
struct ServerSettings;

// Sends the reset-link mails through the mail server of parlomexd.ini, on libcurl's
// worker thread (the site answers at once; the mail follows). Each outcome is a log
// line, without the link.
class ResetMailer : public QObject
{
    Q_OBJECT

public:
    explicit ResetMailer(const ServerSettings &settings, QObject *parent = nullptr);
    ~ResetMailer() override;

    bool IsConfigured() const;
    void Send(const QString &to, const QString &memberName, const QString &link, int minutes);

    static ServiceAccount AccountOf(const ServerSettings &settings);

private:
    SmtpClient *m_smtp;
};
