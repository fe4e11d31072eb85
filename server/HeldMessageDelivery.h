#pragma once

#include <QHash>
#include <QList>

class ClientConnection;
class DatabaseThread;
class LiveDirectory;
class OfflineMessageStore;

// Hands the private messages held for a member to its connection, oldest first, a
// little at a time: more are written only while less than a batch is unsent, and the
// output drains in between, so a long backlog never runs into the connection's output
// limit. A message is forgotten only once its bytes have been written to the system;
// a connection that closes on the way leaves the rest held for the next login.
//
// Messages are read here and forgotten on the database thread; until that thread has
// forgotten them, a new login of the member starts after them, so nothing is written
// twice.
class HeldMessageDelivery
{
public:
    // batchBytes: unsent output below which the next messages are written.
    HeldMessageDelivery(OfflineMessageStore &held, DatabaseThread &database, LiveDirectory &live, qint64 batchBytes)
        : m_held(held), m_database(database), m_live(live), m_batchBytes(batchBytes)
    {
    }

    // The member logged in on connection is ready for its messages (asked again, it
    // goes on where it was; it never writes a message twice on one connection, and
    // once all are written it does not look again until one is held: Arrived).
    void Start(ClientConnection &connection);
    // Some of the connection's output has been written.
    void Written(ClientConnection &connection);
    void ConnectionClosed(quint64 connectionId) { m_progress.remove(connectionId); }
    // A message has been held for recipientId: a delivery under way picks it up.
    void Arrived(qint64 recipientId);

private:
    struct Sent
    {
        qint64 Id = 0;
        qint64 EndsAt = 0; // the connection's QueuedBytes() just after its frame
    };
    struct Progress
    {
        qint64 Recipient = 0;
        qint64 LastQueuedId = 0; // the messages up to this one have been handed to the socket
        QList<Sent> Unwritten;   // handed to the socket, not yet written by it
        bool Exhausted = false;  // nothing more was waiting at the last look
        bool ReadFailed = false; // the last look failed: the next Start looks again
        int Delivered = 0;       // written since the last log line
    };

    void Confirm(ClientConnection &connection, Progress &progress);
    void Fill(ClientConnection &connection, Progress &progress);
    void ReportIfDone(ClientConnection &connection, Progress &progress);

    OfflineMessageStore &m_held;
    DatabaseThread &m_database;
    LiveDirectory &m_live;
    const qint64 m_batchBytes;
    QHash<quint64, Progress> m_progress; // by connection id
    QHash<qint64, qint64> m_forgetting;  // recipient → the last message it is being forgotten through
};
