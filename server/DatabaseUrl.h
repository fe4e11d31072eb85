#pragma once

#include <QString>

#include <optional>

// Where a PostgreSQL database is: postgresql://USER:PASSWORD@HOST:PORT/NAME, with
// optional ?sslmode=...&sslrootcert=...&connect_timeout=.... Without a password libpq
// takes PGPASSWORD or ~/.pgpass, which keeps the secret out of the settings file.
struct DatabaseUrl
{
    QString Host; // empty: the local socket
    int Port = 5432;
    QString User;
    QString Password;
    QString Name;
    QString ConnectOptions; // QPSQL's "key=value;key=value"

    // Nullopt with the reason when text is no postgresql:// address we take.
    static std::optional<DatabaseUrl> Parse(const QString &text, QString *error);

    // The address without its password, for log lines and messages.
    static QString Redacted(const QString &text);
};
