#pragma once

#include "RequestRateLimiter.h"

#include <QHash>

class ClientConnection;
class DatabaseThread;
class LiveDirectory;
class ModerationService;
class QElapsedTimer;
class RoomDirectory;
struct WireMessage;

// Complaints about a member in a room: the complaint window asks for the ids it quotes,
// then forwards its text, which is kept for the staff (parlomexd complaint list).
class ComplaintService
{
public:
    ComplaintService(RoomDirectory &directory, ModerationService &moderation, DatabaseThread &database,
                     const QElapsedTimer &clock);

    // GetWholeIds[category, room, own, member].
    void GetWholeIds(ClientConnection &connection, const WireMessage &message);
    // RComplainsForward[own, text].
    void Forward(ClientConnection &connection, const WireMessage &message);
    // Forgets the budgets that have refilled.
    void Prune();

private:
    RoomDirectory &m_directory;
    ModerationService &m_moderation;
    DatabaseThread &m_database;
    const QElapsedTimer &m_clock;
    QHash<qint64, RequestRateLimiter> m_budgets; // by account
};
