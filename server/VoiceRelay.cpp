#include "VoiceRelay.h"

#include "AccountRules.h"
#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "RoomDirectory.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"
#include "net/IoThreads.h"

#include <QTimer>

#include <asio/post.hpp>

#include <algorithm>
#include <map>

VoiceRelay::VoiceRelay(const ServerSettings &settings, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
                       MayTalk mayTalk)
    : m_settings(settings), m_io(io), m_directory(directory), m_live(live), m_mayTalk(std::move(mayTalk))
{
}

void VoiceRelay::Log(quint64 id, const QString &peer, const QString &text) const
{
    LogLine(QStringLiteral("voice=%1 peer=%2 %3").arg(id).arg(peer, text));
}

void VoiceRelay::Accept(asio::ip::tcp::socket socket, const std::string &address, quint16 port,
                        std::function<void()> freed)
{
    const quint64 id = m_nextId++;
    const int thread = m_io.IndexOf(socket.get_executor().context());
    const QString host = QString::fromStdString(address);
    const QString peer = QStringLiteral("%1:%2").arg(host).arg(port);
    BlobLink::Limits limits;
    limits.MaxBlobBytes = m_settings.MaxVoiceBlobBytes;
    limits.MaxOutputBytes = m_settings.MaxVoiceOutputBytes;
    // The link's events run on its I/O thread and cross to the main thread here.
    auto link = std::make_shared<BlobLink>(
        std::move(socket), limits,
        [this, id](std::vector<QByteArray> blobs) {
            QMetaObject::invokeMethod(
                this, [this, id, blobs = std::move(blobs)]() mutable { Received(id, std::move(blobs)); },
                Qt::QueuedConnection);
        },
        [this, id, freed = std::move(freed)](const QString &reason) {
            freed();
            QMetaObject::invokeMethod(this, [this, id, reason] { Gone(id, reason); }, Qt::QueuedConnection);
        });
    QMetaObject::invokeMethod(
        this, [this, id, link, thread, host, peer] { Opened(id, link, thread, host, peer); }, Qt::QueuedConnection);
    asio::post(m_io.Context(thread), [link] { link->Start(); });
}

void VoiceRelay::Opened(quint64 id, std::shared_ptr<BlobLink> link, int thread, const QString &address,
                        const QString &peer)
{
    Endpoint endpoint;
    endpoint.Link = std::move(link);
    endpoint.Thread = thread;
    endpoint.Address = address;
    endpoint.Peer = peer;
    m_links.insert(id, std::move(endpoint));
    Log(id, peer, QStringLiteral("connected"));
    // A link that never names what it is for holds a descriptor for nothing.
    QTimer::singleShot(int(m_settings.VoiceBindSeconds * 1000), this, [this, id] {
        const auto it = m_links.constFind(id);
        if (it != m_links.constEnd() && it->What == Endpoint::Kind::Unbound)
            CloseLink(id, QStringLiteral("refused: nothing named in time"));
    });
}

void VoiceRelay::Received(quint64 id, std::vector<QByteArray> blobs)
{
    auto it = m_links.constFind(id);
    if (it == m_links.constEnd())
        return;
    if (it->What == Endpoint::Kind::Unbound) {
        if (!Bind(id, blobs.front()))
            return;
        blobs.erase(blobs.begin());
    }
    if (!blobs.empty())
        Relay(id, m_links.value(id), blobs);
    it = m_links.constFind(id);
    if (it != m_links.constEnd())
        asio::post(m_io.Context(it->Thread), [link = it->Link] { link->Resume(); });
}

bool VoiceRelay::Bind(quint64 id, QByteArray first)
{
    WireMessage message;
    if (!NextWireMessage(first, message)) {
        CloseLink(id, QStringLiteral("refused: the first blob names nothing"));
        return false;
    }
    if (message.Command == u"SetRoom")
        return BindRoom(id, message.Field(1));
    if (message.Command == u"PrivateSound")
        return BindConversation(id, message.Field(1), message.Field(2));
    CloseLink(id, QStringLiteral("refused: the first blob is %1").arg(LogSafe(message.Command)));
    return false;
}

bool VoiceRelay::BindRoom(quint64 id, const QString &roomName)
{
    Endpoint &endpoint = m_links[id];
    LiveRoom *room = m_directory.RoomNamed(roomName);
    if (!room) {
        CloseLink(id, QStringLiteral("refused: no room %1").arg(LogSafe(roomName)));
        return false;
    }
    // Members behind one address are told apart by whether their link is bound yet.
    std::vector<quint64> &bound = m_roomLinks[room->Record.Id];
    const RoomMember *chosen = nullptr;
    for (const RoomMember &member : room->Members) {
        if (member.Connection->PeerAddress() != endpoint.Address || !member.Connection->CurrentSession())
            continue;
        const bool hasLink = std::any_of(bound.cbegin(), bound.cend(), [&](quint64 other) {
            return m_links.value(other).ConnectionId == member.ConnectionId;
        });
        if (!hasLink) {
            chosen = &member;
            break;
        }
    }
    if (!chosen) {
        CloseLink(id, QStringLiteral("refused: nobody from this address in room %1 without a voice link")
                          .arg(room->Record.Name));
        return false;
    }
    endpoint.What = Endpoint::Kind::Room;
    endpoint.RoomId = room->Record.Id;
    endpoint.ConnectionId = chosen->ConnectionId;
    endpoint.AccountId = chosen->AccountId;
    bound.push_back(id);
    Log(id, endpoint.Peer, QStringLiteral("bound to %1 in room %2").arg(chosen->Name, room->Record.Name));
    return true;
}

bool VoiceRelay::BindConversation(quint64 id, const QString &own, const QString &peer)
{
    const qint64 ownId = m_live.IdOfName(own);
    ClientConnection *connection = ownId ? m_live.Find(ownId) : nullptr;
    const qint64 peerId = m_live.IdOfName(peer);
    if (!connection || connection->PeerAddress() != m_links.value(id).Address) {
        CloseLink(id, QStringLiteral("refused: %1 is not logged in from this address").arg(LogSafe(own)));
        return false;
    }
    if (!peerId || peerId == ownId || !m_live.Find(peerId) || !m_mayTalk(ownId, peerId)) {
        CloseLink(id, QStringLiteral("refused: %1 may not talk to %2").arg(LogSafe(own), LogSafe(peer)));
        return false;
    }
    const Pair key(ownId, peerId);
    if (const quint64 older = m_conversationLinks.value(key))
        CloseLink(older, QStringLiteral("a newer voice link took its place"));
    Endpoint &endpoint = m_links[id]; // looked up after the other is gone: the table may have moved
    endpoint.What = Endpoint::Kind::Conversation;
    endpoint.ConnectionId = connection->Id();
    endpoint.AccountId = ownId;
    endpoint.PeerId = peerId;
    m_conversationLinks.insert(key, id);
    Log(id, endpoint.Peer, QStringLiteral("bound to the conversation of %1 with %2").arg(own, peer));
    return true;
}

void VoiceRelay::Relay(quint64 id, const Endpoint endpoint, const std::vector<QByteArray> &blobs)
{
    std::vector<quint64> receivers;
    if (endpoint.What == Endpoint::Kind::Room) {
        LiveRoom *room = m_directory.Room(endpoint.RoomId);
        if (!room || !room->Member(endpoint.ConnectionId)) {
            CloseLink(id, QStringLiteral("its member is not in the room any more"));
            return;
        }
        if (room->Floor.Holder != endpoint.ConnectionId)
            return; // only the microphone's holder is heard
        for (const quint64 other : m_roomLinks.value(endpoint.RoomId))
            if (other != id)
                receivers.push_back(other);
    } else {
        if (!m_granted.contains(Pair(endpoint.AccountId, endpoint.PeerId)))
            return;
        if (const quint64 other = m_conversationLinks.value(Pair(endpoint.PeerId, endpoint.AccountId)))
            receivers.push_back(other);
    }
    if (receivers.empty())
        return;
    std::vector<QByteArray> frames;
    frames.reserve(blobs.size());
    for (const QByteArray &blob : blobs)
        frames.push_back(BlobLink::Frame(blob));
    Send(frames, receivers);
}

void VoiceRelay::Send(const std::vector<QByteArray> &frames, const std::vector<quint64> &receivers)
{
    std::map<int, std::vector<std::shared_ptr<BlobLink>>> byThread;
    for (const quint64 receiver : receivers) {
        const auto it = m_links.constFind(receiver);
        if (it != m_links.constEnd())
            byThread[it->Thread].push_back(it->Link);
    }
    for (auto &[thread, links] : byThread) {
        m_delivered += qint64(links.size() * frames.size());
        asio::post(m_io.Context(thread), [links = std::move(links), frames] {
            for (const QByteArray &frame : frames)
                for (const std::shared_ptr<BlobLink> &link : links)
                    link->Enqueue(frame);
        });
    }
}

void VoiceRelay::CloseLink(quint64 id, const QString &why)
{
    const auto it = m_links.constFind(id);
    if (it == m_links.constEnd())
        return;
    Log(id, it->Peer, why);
    asio::post(m_io.Context(it->Thread), [link = it->Link] { link->Close(); });
    Forget(id);
}

void VoiceRelay::Forget(quint64 id)
{
    const Endpoint endpoint = m_links.take(id);
    if (endpoint.What == Endpoint::Kind::Room) {
        const auto it = m_roomLinks.find(endpoint.RoomId);
        if (it != m_roomLinks.end()) {
            std::erase(*it, id);
            if (it->empty())
                m_roomLinks.erase(it);
        }
    } else if (endpoint.What == Endpoint::Kind::Conversation) {
        const Pair key(endpoint.AccountId, endpoint.PeerId);
        if (m_conversationLinks.value(key) == id)
            m_conversationLinks.remove(key);
    }
}

void VoiceRelay::Gone(quint64 id, const QString &reason)
{
    const auto it = m_links.constFind(id);
    if (it == m_links.constEnd())
        return;
    Log(id, it->Peer, reason.isEmpty() ? QStringLiteral("disconnected") : reason);
    Forget(id);
}

void VoiceRelay::LeftRoom(const LiveRoom &room, const RoomMember &member)
{
    std::vector<quint64> closing;
    for (const quint64 id : m_roomLinks.value(room.Record.Id))
        if (m_links.value(id).ConnectionId == member.ConnectionId)
            closing.push_back(id);
    for (const quint64 id : closing)
        CloseLink(id, QStringLiteral("its member left room %1").arg(room.Record.Name));
}

void VoiceRelay::ConnectionClosed(ClientConnection &connection)
{
    std::vector<quint64> closing;
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
        if (it->What != Endpoint::Kind::Unbound && it->ConnectionId == connection.Id())
            closing.push_back(it.key());
    for (const quint64 id : closing)
        CloseLink(id, QStringLiteral("its member's connection closed"));
    const Session *session = connection.CurrentSession();
    if (!session || m_live.Find(session->Account.Id) != &connection)
        return; // a newer login holds the account and its grants
    const qint64 account = session->Account.Id;
    const auto involves = [account](const Pair &pair) { return pair.first == account || pair.second == account; };
    m_asked.removeIf(involves);
    m_granted.removeIf(involves);
}

void VoiceRelay::MakeRequestOnMic(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 peerId = m_live.IdOfName(message.Field(2));
    ClientConnection *peer = peerId ? m_live.Find(peerId) : nullptr;
    if (!peer || peerId == own.Id || !m_mayTalk(own.Id, peerId)) {
        connection.Log(QStringLiteral("refused: makeRequestOnMic to %1, away or refusing").arg(LogSafe(message.Field(2))));
        return;
    }
    m_asked.insert(Pair(own.Id, peerId));
    peer->Send(BuildWireMessage(u"RmakeRequestOnMic",
                                {QStringLiteral("%1 asks to speak to you. Allow?").arg(own.Name), own.Name}));
}

void VoiceRelay::MicRequestSuccess(ClientConnection &connection, const WireMessage &message)
{
    const qint64 own = connection.CurrentSession()->Account.Id;
    const qint64 requesterId = m_live.IdOfName(message.Field(1));
    ClientConnection *requester = requesterId ? m_live.Find(requesterId) : nullptr;
    if (message.Field(2) != u"OK" || !requester || !m_asked.remove(Pair(requesterId, own))) {
        connection.Log(QStringLiteral("refused: MicRequestSuccess for %1, who asked nothing").arg(LogSafe(message.Field(1))));
        return;
    }
    m_granted.insert(Pair(requesterId, own));
    requester->Send(BuildWireMessage(u"RMicRequestSuccess", {}));
}
