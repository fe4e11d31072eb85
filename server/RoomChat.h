#pragma once

#include "RequestRateLimiter.h"

#include <QHash>

class ClientConnection;
class QElapsedTimer;
class RoomDirectory;
struct ServerSettings;
struct WireMessage;

// Room text chat: ChatMsg[room, own name, html, picture] from a member present in the
// room goes to every member, the sender included (its client shows only this copy),
// as one envelope sealed once whose bytes every connection shares. The hot path: no
// SQL, nothing built per member.
class RoomChat
{
public:
    RoomChat(const ServerSettings &settings, RoomDirectory &directory, const QElapsedTimer &clock)
        : m_settings(settings), m_directory(directory), m_clock(clock)
    {
    }

    void ChatMsg(ClientConnection &connection, const WireMessage &message);
    // Forgets the budgets that have refilled completely.
    void Prune();

private:
    bool TakeRate(qint64 member);
    void Refuse(ClientConnection &connection, const QString &reason, const QString &notice);

    const ServerSettings &m_settings;
    RoomDirectory &m_directory;
    const QElapsedTimer &m_clock;
    QHash<qint64, RequestRateLimiter> m_rates; // by account id: a new login does not refill it
};
