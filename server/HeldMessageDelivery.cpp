/*
 * Streams a member's held private messages to its connection, a few rows per read, while at most
 * m_batchBytes wait unsent. Each connection's Progress records the recipient, the last id queued,
 * the messages sent but not yet written with the byte offset where each ends, and whether the
 * store is drained or a read failed. Start runs when the client asks for its list, Arrived when a
 * message is held for it, and Written when bytes reach the socket. Written confirms messages,
 * posts their removal to the database thread and fills again. m_forgetting keeps, per recipient,
 * the last id whose removal is still pending.
 */
#include "HeldMessageDelivery.h"

#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "LiveDirectory.h"
#include "MemberWrites.h"
#include "OfflineMessageStore.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

namespace {

// A message may be 64 Ki characters: a few rows at a time keep the memory small.
constexpr int kRowsPerRead = 8;

} // namespace

void HeldMessageDelivery::Start(ClientConnection &connection)
{
    const Session *session = connection.CurrentSession();
    if (!session)
        return;
    auto it = m_progress.find(connection.Id());
    if (it == m_progress.end()) {
        Progress progress;
        progress.Recipient = session->Account.Id;
        // A new delivery starts after an id whose removal is still pending. If removal through 40
        // is posted but not done, a new login reads from after 40.
        progress.LastQueuedId = m_forgetting.value(progress.Recipient, 0);
        it = m_progress.insert(connection.Id(), progress);
    }
    // The client asks for its list every few seconds: once nothing is left, only a
    // failed read is tried again; a message held later wakes the delivery (Arrived).
    if (it->ReadFailed) {
        // Only a failed read is retried. A delivery that drained normally stays drained until
        // Arrived wakes it.
        it->ReadFailed = false;
        it->Exhausted = false;
    }
    Fill(connection, *it);
}

void HeldMessageDelivery::Arrived(qint64 recipientId)
{
    ClientConnection *connection = m_live.Find(recipientId);
    if (!connection)
        return;
    const auto it = m_progress.find(connection->Id());
    if (it == m_progress.end())
        return; // its delivery starts with its contact list
    it->Exhausted = false;
    Fill(*connection, *it);
}

void HeldMessageDelivery::Written(ClientConnection &connection)
{
    const auto it = m_progress.find(connection.Id());
    if (it == m_progress.end())
        return;
    Confirm(connection, *it);
    Fill(connection, *it);
}

void HeldMessageDelivery::Confirm(ClientConnection &connection, Progress &progress)
{
    qint64 lastWritten = 0;
    int written = 0;
    // Offsets rise in sending order, so messages are confirmed from the front. With ends at 100
    // and 250 and 200 bytes written, only the first is confirmed.
    while (!progress.Unwritten.isEmpty() && progress.Unwritten.first().EndsAt <= connection.WrittenBytes()) {
        lastWritten = progress.Unwritten.takeFirst().Id;
        ++written;
    }
    if (written == 0)
        return;
    const qint64 recipient = progress.Recipient;
    m_forgetting.insert(recipient, lastWritten);
    m_database.Post<WriteOutcome>(
        [recipient, lastWritten](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Held.RemoveThrough(recipient, lastWritten), stores.Held);
        },
        [this, recipient, lastWritten](const WriteOutcome &outcome) {
            if (!outcome.Ok)
                LogLine(QStringLiteral("held messages of member %1 delivered but not removed: %2")
                            .arg(recipient)
                            .arg(outcome.Error));
            // The entry is cleared only if no later confirmation replaced it. If removal through
            // 40 finishes after 55 was recorded, 55 stays.
            if (m_forgetting.value(recipient) == lastWritten)
                m_forgetting.remove(recipient);
        });
    progress.Delivered += written;
    ReportIfDone(connection, progress);
}

void HeldMessageDelivery::ReportIfDone(ClientConnection &connection, Progress &progress)
{
    // A run is reported once, after the store is drained, all messages are written and at least
    // one was delivered; the count then restarts.
    if (!progress.Exhausted || !progress.Unwritten.isEmpty() || progress.Delivered == 0)
        return;
    connection.Log(QStringLiteral("%1 held private messages delivered").arg(progress.Delivered));
    progress.Delivered = 0;
}

void HeldMessageDelivery::Fill(ClientConnection &connection, Progress &progress)
{
    while (!progress.Exhausted && connection.CurrentStage() == ClientConnection::Stage::Ready &&
           connection.UnsentBytes() < m_batchBytes) {
        bool ok = false;
        const QList<OfflineMessageStore::Held> rows =
            m_held.Waiting(progress.Recipient, progress.LastQueuedId, kRowsPerRead, &ok);
        if (!ok) {
            connection.Log(QStringLiteral("held messages not read: %1").arg(m_held.Error()));
            progress.ReadFailed = true;
        }
        if (rows.isEmpty()) {
            // Also after a failed read: the next request for the list tries again.
            progress.Exhausted = true;
            ReportIfDone(connection, progress);
            break;
        }
        for (const OfflineMessageStore::Held &row : rows) {
            // Returning here leaves the delivery undrained, and this row's id is not yet recorded.
            // The next Written reads it again.
            if (connection.UnsentBytes() >= m_batchBytes)
                return;
            connection.Send(BuildWireMessage(u"PrivMsg", {row.SenderName, row.Html, row.Token}));
            if (connection.CurrentStage() != ClientConnection::Stage::Ready)
                return; // closed while writing: what was not written stays held
            progress.LastQueuedId = row.Id;
            // QueuedBytes after the send is where this message ends in the connection's byte
            // count, which Confirm compares with WrittenBytes.
            progress.Unwritten.append(Sent{row.Id, connection.QueuedBytes()});
        }
    }
}
