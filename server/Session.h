#pragma once

#include "AccountRecord.h"

#include <QString>

// What a member asked to show: the presence requests change it.
struct PresenceState
{
    bool Online = true;                        // makeOnlineStatus / makeOfflineStatus
    bool Invisible = false;                    // looks offline to everyone else
    QString Status = QStringLiteral("ONLINE"); // ONLINE, AWAY, DND or INV, as the client draws them
    QString Message;                           // the status message, without its brackets
};

// The contact row that members who list this one hold for it, as they were last told.
struct ShownPresence
{
    bool Online = false;
    QString Display; // the row's text: the name, then "[" message "]" when there is one
    QString Status;

    bool operator==(const ShownPresence &) const = default;
};

// A logged-in member on one connection.
struct Session
{
    AccountRecord Account;
    PresenceState Presence;
    ShownPresence Shown;
    QString OwnRowText; // the text of the member's own row in its own client
    bool Dirty = false; // Presence changed since Shown was last brought in line

    QString Display() const
    {
        return Presence.Message.isEmpty() ? Account.Name : Account.Name + u'[' + Presence.Message + u']';
    }

    ShownPresence Target() const
    {
        const bool online = Presence.Online && !Presence.Invisible;
        return online ? ShownPresence{true, Display(), Presence.Status} : ShownPresence{};
    }
};
