/*
 * Relays voice blobs between MediaLinks voice links and runs the conversation microphone
 * handshake. MakeRequestOnMic records a (requester, peer) request, MicRequestSuccess turns it into
 * a grant, and Relay forwards a conversation's blobs only for a granted pair. In a room, only the
 * floor holder's blobs go on, to every other voice link of that room. ConnectionClosed ends the
 * account's requests and grants, but only when the closing connection is the account's current
 * one.
 */
#include "VoiceRelay.h"

#include "AccountRules.h"
#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "RoomDirectory.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

namespace {

MediaLinks::Options VoiceLinkOptions(const ServerSettings &settings)
{
    MediaLinks::Options options;
    options.Kind = QStringLiteral("voice");
    options.ConversationWord = QStringLiteral("PrivateSound");
    options.Limits.MaxBlobBytes = settings.MaxVoiceBlobBytes;
    options.Limits.MaxOutputBytes = settings.MaxVoiceOutputBytes;
    options.BindSeconds = settings.VoiceBindSeconds;
    return options;
}

} // namespace

VoiceRelay::VoiceRelay(const ServerSettings &settings, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
                       MayTalk mayTalk)
    : m_directory(directory), m_live(live), m_mayTalk(mayTalk),
      m_links(VoiceLinkOptions(settings), io, directory, live, std::move(mayTalk))
{
    m_links.OnBlobs = [this](quint64 id, const Endpoint endpoint, const std::vector<QByteArray> &blobs) {
        Relay(id, endpoint, blobs);
    };
}

void VoiceRelay::Relay(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs)
{
    std::vector<quint64> receivers;
    if (endpoint.What == Endpoint::Kind::Room) {
        LiveRoom *room = m_directory.Room(endpoint.RoomId);
        // Rechecked per batch, so a link that outlives its member's stay closes on its next blob.
        if (!room || !room->Member(endpoint.ConnectionId)) {
            m_links.CloseLink(id, QStringLiteral("its member is not in the room any more"));
            return;
        }
        if (room->Floor.Holder != endpoint.ConnectionId)
            return; // only the microphone's holder is heard
        // Every other link bound to the room receives, and the sender's own link is left out.
        for (const quint64 other : m_links.RoomLinks(endpoint.RoomId))
            if (other != id)
                receivers.push_back(other);
    } else {
        // A grant works one way: for A to speak to B, B must have approved A's request. B speaking
        // to A needs A's approval of its own request.
        if (!m_granted.contains(Pair(endpoint.AccountId, endpoint.PeerId)))
            return;
        // The listener's link is keyed from its side (peer, own), and without it nothing is sent.
        if (const quint64 other = m_links.ConversationLink(endpoint.PeerId, endpoint.AccountId))
            receivers.push_back(other);
    }
    if (receivers.empty())
        return;
    // Each blob is framed once, and the same frames go to all receivers.
    std::vector<QByteArray> frames;
    frames.reserve(blobs.size());
    for (const QByteArray &blob : blobs)
        frames.push_back(BlobLink::Frame(blob));
    m_delivered += m_links.Send(frames, receivers);
}

void VoiceRelay::ConnectionClosed(ClientConnection &connection)
{
    m_links.ConnectionClosed(connection);
    const Session *session = connection.CurrentSession();
    if (!session || m_live.Find(session->Account.Id) != &connection)
        return; // a newer login holds the account and its grants
    const qint64 account = session->Account.Id;
    // Requests and grants with the account on either side are dropped, so after a reconnect it
    // must ask again.
    const auto involves = [account](const Pair &pair) { return pair.first == account || pair.second == account; };
    m_asked.removeIf(involves);
    m_granted.removeIf(involves);
}

void VoiceRelay::MakeRequestOnMic(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 peerId = m_live.IdOfName(message.Field(2));
    ClientConnection *peer = peerId ? m_live.Find(peerId) : nullptr;
    // Refused alike when the peer is unknown, offline, the sender itself, or may not be talked to.
    if (!peer || peerId == own.Id || !m_mayTalk(own.Id, peerId)) {
        connection.Log(QStringLiteral("refused: makeRequestOnMic to %1, away or refusing").arg(LogSafe(message.Field(2))));
        return;
    }
    // A repeated request keeps one entry, and MicRequestSuccess consumes it.
    m_asked.insert(Pair(own.Id, peerId));
    peer->Send(BuildWireMessage(u"RmakeRequestOnMic",
                                {QStringLiteral("%1 asks to speak to you. Allow?").arg(own.Name), own.Name}));
}

void VoiceRelay::MicRequestSuccess(ClientConnection &connection, const WireMessage &message)
{
    const qint64 own = connection.CurrentSession()->Account.Id;
    const qint64 requesterId = m_live.IdOfName(message.Field(1));
    ClientConnection *requester = requesterId ? m_live.Find(requesterId) : nullptr;
    // Because || short-circuits, a non-OK answer or an offline requester leaves the request
    // pending. Only an OK for an online requester consumes it.
    if (message.Field(2) != u"OK" || !requester || !m_asked.remove(Pair(requesterId, own))) {
        connection.Log(QStringLiteral("refused: MicRequestSuccess for %1, who asked nothing").arg(LogSafe(message.Field(1))));
        return;
    }
    // The grant lets the requester speak to the sender, not the reverse.
    m_granted.insert(Pair(requesterId, own));
    requester->Send(BuildWireMessage(u"RMicRequestSuccess", {}));
}
