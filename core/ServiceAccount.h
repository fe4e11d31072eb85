#pragma once

#include <QString>

// How a service connection is protected.
enum class ServiceTls
{
    None,     // plain text only
    Try,      // STARTTLS / AUTH TLS when the server offers it, plain otherwise
    Required, // STARTTLS / AUTH TLS, or the transfer fails
    Implicit, // TLS from the first byte (ftps://, smtps://)
};

// One account on the web site's FTP or SMTP server, as Data/services.ini describes it.
// There is no built-in account: a section without a host leaves the service off.
struct ServiceAccount
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    ServiceTls tls = ServiceTls::Try;
    QString caFile; // extra certificate authority file for a self-signed server
    QString sender; // SMTP only: the From address of the program's mails

    bool Configured() const { return !host.isEmpty() && port > 0; }
};

// The section ("ftp" or "smtp") of ProgramFolder/Data/services.ini. Keys: host, port,
// user, password, tls (none, try, starttls, implicit), cafile, and for smtp: from.
// A missing file or section gives an account that is not configured.
ServiceAccount ReadServiceAccount(const QString &programFolder, const QString &section);
