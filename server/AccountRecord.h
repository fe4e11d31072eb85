#pragma once

#include <QByteArray>
#include <QString>

// One member account as stored.
struct AccountRecord
{
    qint64 Id = 0; // the user id the client shows
    QString Name;  // as the member chose it; unique without regard to letter case
    QByteArray PasswordHash;
    int Level = 0; // 0 to 5
    QString Country;
    QString Sex; // "M", "F" or empty
    int Age = 0;
    qint64 Colour = 0;
    QString IconIndex;
    QString Photo;
    QString SiteRestrictions = QStringLiteral("0000"); // restrictions in every room, set by staff
    qint64 BannedAt = 0;                               // seconds since the epoch; 0: never banned
    QString BannedBy;
    QString BanReason;
    QString ConfirmedBy; // the staff member who confirmed the account; empty: not confirmed
};
