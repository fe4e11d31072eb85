#pragma once

#include <QHash>
#include <QString>

// What moderation keeps about one room, held with the room in memory so that joins and
// the owner's panel need no SQL; changes are written through on the database thread.
// Accounts are keyed by id; names are kept for the panel's lists.
struct RoomAppointment
{
    QString Name;
    bool Super = false; // a super admin; otherwise an admin
};

struct RoomRedDot
{
    QString Name;
    QString Restrictions; // four "0"/"1", never "0000" (that takes the entry off)
};

struct RoomBounce
{
    QString Name;
    qint64 At = 0; // seconds since the epoch
    QString By;
    QString Reason;
};

struct RoomModerationState
{
    QHash<qint64, RoomAppointment> Appointed;
    QHash<qint64, RoomRedDot> RedDots;
    QHash<qint64, RoomBounce> Bounces;
    QString NewArrivals = QStringLiteral("0000"); // the text members without an entry start with

    void Clear() { *this = RoomModerationState(); }
};

// The whole directory's, as read from the database.
using ModerationContents = QHash<qint64, RoomModerationState>; // by room id
