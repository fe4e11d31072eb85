#pragma once

#include "Session.h"

#include <QList>

class ClientConnection;
class LiveDirectory;
struct WireMessage;

// Presence and status messages. A request changes what the member asks to show; the
// rows of the members who list it are brought in line once the requests that arrived
// together have been handled (Flush), so the client's sequence of five requests for
// one status message reaches the others as one change.
class PresenceService
{
public:
    explicit PresenceService(LiveDirectory &sessions) : m_sessions(sessions) {}

    void MakeOnline(ClientConnection &connection, const WireMessage &message);
    void MakeOffline(ClientConnection &connection, const WireMessage &message);
    void SetDoNotDisturb(ClientConnection &connection, const WireMessage &message);
    void SetStatus(ClientConnection &connection, const WireMessage &message);
    void ChangeMessage(ClientConnection &connection, const WireMessage &message);
    void AddCustomMessage(ClientConnection &connection, const WireMessage &message);
    void ClearCustomMessage(ClientConnection &connection, const WireMessage &message);

    // What the members who list accountId hold of it.
    ShownPresence ShownOf(qint64 accountId) const;

    void MarkDirty(Session &session);
    void Flush();
    // The session has ended: those who list it see it offline.
    void LoggedOut(Session &session);

    // A status message as it may stand in a contact row: no brackets, no control
    // characters, at most 100 characters.
    static QString CleanMessage(const QString &text);

private:
    void Publish(const AccountRecord &account, const ShownPresence &from, const ShownPresence &to);

    LiveDirectory &m_sessions;
    QList<qint64> m_dirty;
};
