/*
 * Keeps the main thread's table of one media port's links and binds each link to what its first
 * blob names. Accept numbers a new stream on its I/O thread and wraps it in a BlobLink whose
 * callbacks reach the main thread as queued calls to Received and Gone; Opened records the entry
 * and arms the bind timer. Received passes an unbound link's first blob to Bind and later blobs to
 * OnBlobs. m_roomLinks and m_conversationLinks are filled by the Bind methods and emptied by
 * Forget, which also drops the m_links entry. Each call into a BlobLink is posted to that link's
 * own I/O thread.
 */
#include "MediaLinks.h"

#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "RoomDirectory.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"
#include "net/IoThreads.h"

#include <QTimer>

#include <asio/post.hpp>

#include <algorithm>
#include <map>

MediaLinks::MediaLinks(Options options, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
                       MayTalk mayTalk)
    : m_options(std::move(options)), m_io(io), m_directory(directory), m_live(live), m_mayTalk(std::move(mayTalk))
{
}

// Reads Peer from the table, so a link's last line must be logged before Forget removes its entry;
// an unknown id logs an empty peer.
void MediaLinks::Log(quint64 id, const QString &text) const
{
    LogLine(QStringLiteral("%1=%2 peer=%3 %4").arg(m_options.Kind).arg(id).arg(m_links.value(id).Peer, text));
}

void MediaLinks::Accept(NetStream stream, const std::string &address, quint16 port,
                        std::function<void()> freed)
{
    // Ids start at 1, so 0 can stand for no link in RoomLinkOf, ConversationLink and the caller
    // checks built on them.
    const quint64 id = m_nextId++;
    const int thread = m_io.IndexOf(stream.Executor().context());
    const QString host = QString::fromStdString(address);
    const QString peer = QStringLiteral("%1:%2").arg(host).arg(port);
    // The link's events run on its I/O thread and cross to the main thread here.
    auto link = std::make_shared<BlobLink>(
        std::move(stream), m_options.Limits,
        [this, id](std::vector<QByteArray> blobs) {
            QMetaObject::invokeMethod(
                this, [this, id, blobs = std::move(blobs)]() mutable { Received(id, std::move(blobs)); },
                Qt::QueuedConnection);
        },
        [this, id, freed = std::move(freed)](const QString &reason) {
            // freed runs first, on the I/O thread, as soon as the descriptor is closed; the table
            // changes only when Gone runs later on the main thread.
            freed();
            QMetaObject::invokeMethod(this, [this, id, reason] { Gone(id, reason); }, Qt::QueuedConnection);
        });
    // Opened is queued before Start is posted, so its call is already waiting ahead of any
    // Received or Gone this link can queue.
    QMetaObject::invokeMethod(
        this, [this, id, link, thread, host, peer] { Opened(id, link, thread, host, peer); }, Qt::QueuedConnection);
    asio::post(m_io.Context(thread), [link] { link->Start(); });
}

void MediaLinks::Opened(quint64 id, std::shared_ptr<BlobLink> link, int thread, const QString &address,
                        const QString &peer)
{
    Endpoint endpoint;
    endpoint.Link = std::move(link);
    endpoint.Thread = thread;
    endpoint.Address = address;
    endpoint.Peer = peer;
    m_links.insert(id, std::move(endpoint));
    Log(id, QStringLiteral("connected"));
    // A link that never names what it is for holds a descriptor for nothing.
    QTimer::singleShot(int(m_options.BindSeconds * 1000), this, [this, id] {
        // The link may be gone or bound by now; only one still unbound is closed.
        const auto it = m_links.constFind(id);
        if (it != m_links.constEnd() && it->What == Endpoint::Kind::Unbound)
            CloseLink(id, QStringLiteral("refused: nothing named in time"));
    });
}

// The pointer stays valid only until the table next changes, since an insert or a removal may move
// its entries.
const MediaLinks::Endpoint *MediaLinks::Find(quint64 id) const
{
    const auto it = m_links.constFind(id);
    return it == m_links.constEnd() ? nullptr : &*it;
}

const std::vector<quint64> &MediaLinks::RoomLinks(qint64 roomId) const
{
    static const std::vector<quint64> none;
    const auto it = m_roomLinks.constFind(roomId);
    return it == m_roomLinks.constEnd() ? none : *it;
}

quint64 MediaLinks::RoomLinkOf(qint64 roomId, quint64 connectionId) const
{
    for (const quint64 id : RoomLinks(roomId))
        if (m_links.value(id).ConnectionId == connectionId)
            return id;
    return 0;
}

void MediaLinks::Received(quint64 id, std::vector<QByteArray> blobs)
{
    auto it = m_links.constFind(id);
    if (it == m_links.constEnd())
        return;
    // Only the first blob of an unbound link is read as a binding request; the rest of the same
    // batch goes on to OnBlobs once the link is bound.
    if (it->What == Endpoint::Kind::Unbound) {
        // A refused link has already been closed and forgotten, so it is neither handed on nor
        // resumed.
        if (!Bind(id, blobs.front()))
            return;
        blobs.erase(blobs.begin());
    }
    if (!blobs.empty() && OnBlobs)
        OnBlobs(id, m_links.value(id), blobs);
    // Looked up again because Bind or OnBlobs may have closed the link; Resume is posted only
    // while it is still in the table, after the whole batch has been handled.
    it = m_links.constFind(id);
    if (it != m_links.constEnd())
        asio::post(m_io.Context(it->Thread), [link = it->Link] { link->Resume(); });
}

// Each refusal path closes the link before false is returned, so false leaves the id out of the
// table.
bool MediaLinks::Bind(quint64 id, QByteArray first)
{
    WireMessage message;
    if (!NextWireMessage(first, message)) {
        CloseLink(id, QStringLiteral("refused: the first blob names nothing"));
        return false;
    }
    bool bound = false;
    if (message.Command == u"SetRoom")
        bound = BindRoom(id, message.Field(1), message.Field(2));
    else if (message.Command == m_options.ConversationWord)
        bound = BindConversation(id, message.Field(1), message.Field(2));
    else
        CloseLink(id, QStringLiteral("refused: the first blob is %1").arg(LogSafe(message.Command)));
    if (bound && OnBound)
        OnBound(id, m_links.value(id));
    return bound;
}

bool MediaLinks::BindRoom(quint64 id, const QString &roomName, const QString &own)
{
    LiveRoom *room = m_directory.RoomNamed(roomName);
    if (!room) {
        CloseLink(id, QStringLiteral("refused: no room %1").arg(LogSafe(roomName)));
        return false;
    }
    const QString address = m_links.value(id).Address;
    const RoomMember *chosen = nullptr;
    // With RoomNamesMember the link names its member, who must be in the room, logged in and
    // connected from the link's address.
    if (m_options.RoomNamesMember) {
        const RoomMember *named = room->MemberNamed(own);
        if (!named || !named->Connection->CurrentSession() || named->Connection->PeerAddress() != address) {
            CloseLink(id, QStringLiteral("refused: %1 is not in room %2 from this address")
                              .arg(LogSafe(own), room->Record.Name));
            return false;
        }
        chosen = named;
        // The member's newer link for the room takes the place of the older.
        if (const quint64 older = RoomLinkOf(room->Record.Id, chosen->ConnectionId))
            CloseLink(older, QStringLiteral("a newer %1 link took its place").arg(m_options.Kind));
    } else {
        // Members behind one address are told apart by whether their link is bound yet.
        for (const RoomMember &member : room->Members) {
            // Example: members A and B share the link's address and A already has a link here; the
            // loop skips A and binds to B, and a third link from that address is refused.
            if (member.Connection->PeerAddress() != address || !member.Connection->CurrentSession())
                continue;
            if (!RoomLinkOf(room->Record.Id, member.ConnectionId)) {
                chosen = &member;
                break;
            }
        }
        if (!chosen) {
            CloseLink(id, QStringLiteral("refused: nobody from this address in room %1 without a %2 link")
                              .arg(room->Record.Name, m_options.Kind));
            return false;
        }
    }
    Endpoint &endpoint = m_links[id]; // looked up after the other is gone: the table may have moved
    endpoint.What = Endpoint::Kind::Room;
    endpoint.RoomId = room->Record.Id;
    endpoint.ConnectionId = chosen->ConnectionId;
    endpoint.AccountId = chosen->AccountId;
    endpoint.Name = chosen->Name;
    m_roomLinks[room->Record.Id].push_back(id);
    Log(id, QStringLiteral("bound to %1 in room %2").arg(chosen->Name, room->Record.Name));
    return true;
}

bool MediaLinks::BindConversation(quint64 id, const QString &own, const QString &peer)
{
    const qint64 ownId = m_live.IdOfName(own);
    ClientConnection *connection = ownId ? m_live.Find(ownId) : nullptr;
    const qint64 peerId = m_live.IdOfName(peer);
    if (!connection || connection->PeerAddress() != m_links.value(id).Address) {
        CloseLink(id, QStringLiteral("refused: %1 is not logged in from this address").arg(LogSafe(own)));
        return false;
    }
    // The peer must be another member, online, and reachable from own according to m_mayTalk.
    if (!peerId || peerId == ownId || !m_live.Find(peerId) || !m_mayTalk(ownId, peerId)) {
        CloseLink(id, QStringLiteral("refused: %1 may not talk to %2").arg(LogSafe(own), LogSafe(peer)));
        return false;
    }
    // The key is ordered: A's link to B and B's link to A are separate entries.
    const Pair key(ownId, peerId);
    if (const quint64 older = m_conversationLinks.value(key))
        CloseLink(older, QStringLiteral("a newer %1 link took its place").arg(m_options.Kind));
    Endpoint &endpoint = m_links[id]; // looked up after the other is gone: the table may have moved
    endpoint.What = Endpoint::Kind::Conversation;
    endpoint.ConnectionId = connection->Id();
    endpoint.AccountId = ownId;
    endpoint.Name = connection->CurrentSession()->Account.Name;
    endpoint.PeerId = peerId;
    m_conversationLinks.insert(key, id);
    Log(id, QStringLiteral("bound to the conversation of %1 with %2").arg(endpoint.Name, LogSafe(peer)));
    return true;
}

qint64 MediaLinks::Send(const std::vector<QByteArray> &frames, const std::vector<quint64> &receivers, quint64 source)
{
    // Receivers are grouped by I/O thread so each thread gets one posted task; ids not in the
    // table are skipped.
    std::map<int, std::vector<std::shared_ptr<BlobLink>>> byThread;
    for (const quint64 receiver : receivers) {
        const auto it = m_links.constFind(receiver);
        if (it != m_links.constEnd())
            byThread[it->Thread].push_back(it->Link);
    }
    qint64 delivered = 0;
    for (auto &[thread, links] : byThread) {
        // Counted at hand-over, not when bytes leave: 3 links on one thread and 2 on another, with
        // 2 frames, make two posts and a return of 10.
        delivered += qint64(links.size() * frames.size());
        asio::post(m_io.Context(thread), [links = std::move(links), frames, source] {
            for (const QByteArray &frame : frames)
                for (const std::shared_ptr<BlobLink> &link : links)
                    link->Enqueue(frame, source);
        });
    }
    return delivered;
}

void MediaLinks::CloseLink(quint64 id, const QString &why)
{
    const auto it = m_links.constFind(id);
    if (it == m_links.constEnd())
        return;
    Log(id, why);
    // Close runs later on the link's thread while the entry is forgotten now; the Gone that
    // follows finds no entry and logs nothing more.
    asio::post(m_io.Context(it->Thread), [link = it->Link] { link->Close(); });
    Forget(id);
}

void MediaLinks::Forget(quint64 id)
{
    const Endpoint endpoint = m_links.take(id);
    if (endpoint.What == Endpoint::Kind::Room) {
        const auto it = m_roomLinks.find(endpoint.RoomId);
        if (it != m_roomLinks.end()) {
            std::erase(*it, id);
            // An emptied room list is erased, so m_roomLinks holds only rooms with at least one
            // link.
            if (it->empty())
                m_roomLinks.erase(it);
        }
    } else if (endpoint.What == Endpoint::Kind::Conversation) {
        const Pair key(endpoint.AccountId, endpoint.PeerId);
        // The pair entry is removed only while it still names this link, so another link stored
        // under the same pair is kept.
        if (m_conversationLinks.value(key) == id)
            m_conversationLinks.remove(key);
    }
    if (OnForgotten)
        OnForgotten(id);
}

void MediaLinks::Gone(quint64 id, const QString &reason)
{
    if (!m_links.contains(id))
        return;
    Log(id, reason.isEmpty() ? QStringLiteral("disconnected") : reason);
    Forget(id);
}

void MediaLinks::LeftRoom(const LiveRoom &room, const RoomMember &member)
{
    // Ids are gathered first because CloseLink erases from the very list RoomLinks returns.
    std::vector<quint64> closing;
    for (const quint64 id : RoomLinks(room.Record.Id))
        if (m_links.value(id).ConnectionId == member.ConnectionId)
            closing.push_back(id);
    for (const quint64 id : closing)
        CloseLink(id, QStringLiteral("its member left room %1").arg(room.Record.Name));
}

void MediaLinks::ConnectionClosed(const ClientConnection &connection)
{
    std::vector<quint64> closing;
    // Unbound links belong to no connection yet and are left to the bind timer; ids are gathered
    // first because closing removes entries from m_links.
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
        if (it->What != Endpoint::Kind::Unbound && it->ConnectionId == connection.Id())
            closing.push_back(it.key());
    for (const quint64 id : closing)
        CloseLink(id, QStringLiteral("its member's connection closed"));
}
