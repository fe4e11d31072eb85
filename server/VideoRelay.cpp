/*
 * Relays webcam frames from MediaLinks video links. The text handlers record who publishes in
 * which room, who watches whom until when, and which private pairs publish. MediaLinks calls Relay
 * with each batch of blobs from a bound link. RelayRoom sends a room publisher's frames to its
 * live watchers' links, and RelayConversation sends them to the peer's link for the same pair.
 * Both first filter the blobs through OwnFrames by their name trailer. Binding and forgetting a
 * link maintain the per-link trailer and drop count.
 */
#include "VideoRelay.h"

#include "AccountRules.h"
#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "RoomDirectory.h"
#include "RoomFloor.h"
#include "RoomRules.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "UserRights.h"
#include "WireMessage.h"

#include <QElapsedTimer>

namespace {

// Trailer and TrailerName both use this width. OwnFrames also requires a blob longer than it, so a
// frame has at least one byte before its trailer.
constexpr qsizetype kTrailerBytes = 16;

MediaLinks::Options VideoLinkOptions(const ServerSettings &settings)
{
    MediaLinks::Options options;
    options.Kind = QStringLiteral("video");
    options.ConversationWord = QStringLiteral("PrivateVideo");
    options.RoomNamesMember = true;
    options.Limits.MaxBlobBytes = settings.MaxVideoBlobBytes;
    options.Limits.MaxOutputBytes = settings.MaxVideoOutputBytes;
    options.Limits.NewestPerSource = true;
    options.BindSeconds = settings.VideoBindSeconds;
    return options;
}

// The name as a frame's trailer carries it: padded with blanks to 16 bytes, or whole
// when longer.
QByteArray Trailer(const QString &name)
{
    // "Bob" gives 3 bytes plus 13 blanks. A name of 16 or more bytes is kept whole, so
    // TrailerName, which reads only the last 16 bytes, gives a different string for it. This is
    // why OwnFrames also compares against the whole trailer.
    QByteArray bytes = name.toUtf8();
    if (bytes.size() < kTrailerBytes)
        bytes.append(kTrailerBytes - bytes.size(), ' ');
    return bytes;
}

// The name a frame's trailer carries, as a receiver reads it: the last 16 bytes,
// trailing blanks removed.
QString TrailerName(const QByteArray &blob)
{
    // right() gives the whole blob when it is shorter than 16 bytes. Stripping blanks undoes
    // Trailer's padding, so "Bob" plus 13 blanks reads back as "Bob".
    QByteArray tail = blob.right(kTrailerBytes);
    while (tail.endsWith(' '))
        tail.chop(1);
    return QString::fromUtf8(tail);
}

bool MayWatchWebcams(const RoomMember &viewer, int count)
{
    // Builds a rights record from the member's account fields, so the rank rule can judge count,
    // the total that includes the webcam being asked for.
    AUserDataPer rights;
    SetUserRights(rights, int(viewer.AccountId), viewer.Level, viewer.Name, quint32(viewer.Colour));
    return MayViewWebcams(rights, count);
}

} // namespace

VideoRelay::VideoRelay(const ServerSettings &settings, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
                       const QElapsedTimer &clock, MayTalk mayTalk)
    : m_settings(settings), m_directory(directory), m_live(live), m_clock(clock), m_mayTalk(mayTalk),
      m_links(VideoLinkOptions(settings), io, directory, live, std::move(mayTalk))
{
    // The trailer is built once per link at bind time, so checking each frame is a byte
    // comparison.
    m_links.OnBound = [this](quint64 id, const Endpoint &endpoint) { m_trailers.insert(id, Trailer(endpoint.Name)); };
    // Forgetting a link drops both per-link records, so neither hash keeps entries for closed
    // links.
    m_links.OnForgotten = [this](quint64 id) {
        m_trailers.remove(id);
        m_foreignFrames.remove(id);
    };
    m_links.OnBlobs = [this](quint64 id, const Endpoint endpoint, const std::vector<QByteArray> &blobs) {
        Relay(id, endpoint, blobs);
    };
}

bool VideoRelay::SiteBarsVideo() const
{
    // A "1" at index 1 or 3 of the site's restrictions bars video. mid gives an empty string past
    // the end, which compares unequal, so a short string bars nothing.
    return m_settings.Restrictions.mid(1, 1) == u"1" || m_settings.Restrictions.mid(3, 1) == u"1";
}

bool VideoRelay::BarsVideo(const RoomMember &member) const
{
    // The member's own restrictions are checked at the same two indexes, after the site's.
    return SiteBarsVideo() || member.Restrictions.mid(1, 1) == u"1" || member.Restrictions.mid(3, 1) == u"1";
}

void VideoRelay::Announce(const LiveRoom &room, const RoomMember &member, bool on)
{
    RoomFloor::Broadcast(room, member,
                         BuildWireMessage(on ? u"VCapON" : u"VCapOFF", {member.Name, room.Record.Name}));
}

void VideoRelay::StopPublishing(const LiveRoom &room, const RoomMember &member, const QString &why)
{
    // Stop returning false makes this a no-op for a non-publisher, so no VCapOFF is announced
    // without a VCapON before it.
    if (!m_publishers.Stop({room.Record.Id, member.ConnectionId}))
        return;
    LogLine(QStringLiteral("video: %1 stops publishing in room %2: %3").arg(member.Name, room.Record.Name, why));
    Announce(room, member, false);
}

void VideoRelay::VCapOn(ClientConnection &connection, const WireMessage &message)
{
    // The room comes from field 2, and the connection must be its member there. An unknown room
    // and a non-member get the same refusal.
    LiveRoom *room = m_directory.RoomNamed(message.Field(2));
    RoomMember *member = room ? room->Member(connection.Id()) : nullptr;
    if (!member) {
        connection.Log(QStringLiteral("refused: VCapON in a room the member is not in"));
        return;
    }
    if (BarsVideo(*member)) {
        connection.Log(QStringLiteral("refused: VCapON in room %1, video barred").arg(room->Record.Name));
        return;
    }
    // A repeated VCapON is logged but not announced again, so members see one VCapON per
    // publishing.
    if (!m_publishers.Start({room->Record.Id, member->ConnectionId}, member->Name)) {
        connection.Log(QStringLiteral("ignored: VCapON in room %1, published already").arg(room->Record.Name));
        return;
    }
    connection.Log(QStringLiteral("publishes a webcam in room %1").arg(room->Record.Name));
    Announce(*room, *member, true);
}

void VideoRelay::VCapOff(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(2));
    RoomMember *member = room ? room->Member(connection.Id()) : nullptr;
    // Checked here so that an ignored VCapOFF is logged. StopPublishing alone would return
    // quietly.
    if (!member || !m_publishers.Publishing({room->Record.Id, member->ConnectionId})) {
        connection.Log(QStringLiteral("ignored: VCapOFF where the member does not publish"));
        return;
    }
    StopPublishing(*room, *member, QStringLiteral("VCapOFF"));
}

void VideoRelay::GetVideoUsers(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(1));
    RoomMember *asker = room ? room->Member(connection.Id()) : nullptr;
    if (!asker) {
        connection.Log(QStringLiteral("refused: GetVideoUsers for a room the member is not in"));
        return;
    }
    QByteArray answer;
    // Publishers come in start order. One whose member record is gone, or whom the asker's level
    // may not see, is skipped. All lines go in one Send, and nothing is sent when none remains.
    for (const quint64 publisherConnection : m_publishers.PublishersIn(room->Record.Id)) {
        const RoomMember *publisher = room->Member(publisherConnection);
        if (publisher && RoomRules::MaySee(asker->Level, publisher->Level, publisher->Invisible))
            answer += BuildWireMessage(u"VCapON", {publisher->Name, room->Record.Name});
    }
    if (!answer.isEmpty())
        connection.Send(answer);
}

void VideoRelay::RefuseWatch(ClientConnection &connection, const QString &publisher, const QString &why)
{
    // The client asks 50 times a second: one line per name it is refused for.
    QString &last = m_lastRefusedWatch[connection.Id()];
    // Only the last refused name per viewer is kept, so alternating between two refused names logs
    // every request. A successful watch clears it.
    if (last == publisher)
        return;
    last = publisher;
    connection.Log(QStringLiteral("refused: VCapFrom %1: %2").arg(LogSafe(publisher), why));
}

void VideoRelay::VCapFrom(ClientConnection &connection, const WireMessage &message)
{
    const QString &name = message.Fields[1];
    // Deadline in the shared clock's milliseconds: with 2 watch seconds at elapsed 10 000 it is 12
    // 000, and each repeat pushes it forward.
    const qint64 until = m_clock.elapsed() + qint64(m_settings.VideoWatchSeconds * 1000);
    // The repeat: the watch exists and its link is still there.
    if (VideoPublishers::Watcher *watcher = m_publishers.Find(connection.Id(), name);
        watcher && m_links.Find(watcher->Link)) {
        // The fast path renews only the deadline. It needs the watch record and its link to exist,
        // and it rechecks no rights or visibility.
        watcher->UntilMs = until;
        return;
    }
    // A new watch: the publisher must publish in the room the viewer's video link is for.
    LiveRoom *room = nullptr;
    quint64 link = 0;
    // The first room RoomsOf lists in which this connection has a video link decides where the
    // publisher is looked for.
    for (const qint64 roomId : m_directory.RoomsOf(connection.Id())) {
        link = m_links.RoomLinkOf(roomId, connection.Id());
        if (link) {
            room = m_directory.Room(roomId);
            break;
        }
    }
    const RoomMember *viewer = room ? room->Member(connection.Id()) : nullptr;
    if (!viewer) {
        RefuseWatch(connection, name, QStringLiteral("no video link to a room"));
        return;
    }
    const RoomMember *publisher = room->MemberNamed(name);
    // Refused alike: no member by that name, the viewer itself, a member not publishing there, or
    // one the viewer's level may not see.
    if (!publisher || publisher->ConnectionId == connection.Id() ||
        !m_publishers.Publishing({room->Record.Id, publisher->ConnectionId}) ||
        !RoomRules::MaySee(viewer->Level, publisher->Level, publisher->Invisible)) {
        RefuseWatch(connection, name, QStringLiteral("nobody publishes under that name in room %1").arg(room->Record.Name));
        return;
    }
    const qint64 now = m_clock.elapsed();
    // Watching counts live watches only, and a renewal on the fast path never gets here, so a
    // viewer with 2 live watches is judged for 3.
    if (!MayWatchWebcams(*viewer, m_publishers.Watching(connection.Id(), now) + 1)) {
        RefuseWatch(connection, name, QStringLiteral("the member's rank watches no more webcams"));
        return;
    }
    // The link found above is stored in the record, and Receivers later hands it to Send.
    m_publishers.Watch({room->Record.Id, publisher->ConnectionId}, name,
                       VideoPublishers::Watcher{connection.Id(), link, until, viewer->Name});
    // After a success, a later refusal of the same name is logged again.
    m_lastRefusedWatch.remove(connection.Id());
    connection.Log(QStringLiteral("watches %1 in room %2").arg(publisher->Name, room->Record.Name));
}

void VideoRelay::PrivVCapOn(ClientConnection &connection, const WireMessage &message)
{
    // Expects a connection with a current session.
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 peerId = m_live.IdOfName(message.Field(2));
    ClientConnection *peer = peerId ? m_live.Find(peerId) : nullptr;
    // Refused alike when the peer is unknown or offline, is the sender, may not be talked to, or
    // the site bars video. No member restrictions are consulted here.
    if (!peer || peerId == own.Id || !m_mayTalk(own.Id, peerId) || SiteBarsVideo()) {
        connection.Log(QStringLiteral("refused: PrivVCapON to %1, away, refusing or video barred")
                           .arg(LogSafe(message.Field(2))));
        return;
    }
    // Pair order is (publisher, peer). Repeating PrivVCapON adds no entry, but the peer is told
    // again.
    m_privatePublishing.insert(Pair(own.Id, peerId));
    peer->Send(BuildWireMessage(u"PrivVCapON", {own.Name}));
}

void VideoRelay::PrivVCapOff(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 peerId = m_live.IdOfName(message.Field(2));
    if (!m_privatePublishing.remove(Pair(own.Id, peerId))) {
        connection.Log(QStringLiteral("ignored: PrivVCapOFF to %1, not published to").arg(LogSafe(message.Field(2))));
        return;
    }
    // The pair is dropped even when the peer has gone, and PrivVCapOFF goes only to a peer still
    // online.
    if (ClientConnection *peer = m_live.Find(peerId))
        peer->Send(BuildWireMessage(u"PrivVCapOFF", {own.Name}));
}

std::vector<QByteArray> VideoRelay::OwnFrames(quint64 id, const Endpoint &endpoint,
                                              const std::vector<QByteArray> &blobs)
{
    std::vector<QByteArray> frames;
    frames.reserve(blobs.size());
    const QByteArray trailer = m_trailers.value(id);
    for (const QByteArray &blob : blobs) {
        // A blob is the member's own when it is over 16 bytes and either ends with the exact bound
        // trailer or its name, read back, matches by AccountRules::SameName. For example, 5 000
        // bytes ending in "Bob" plus 13 blanks pass for Bob.
        const bool named = blob.size() > kTrailerBytes &&
                           (blob.endsWith(trailer) || AccountRules::SameName(TrailerName(blob), endpoint.Name));
        if (named) {
            // The frame keeps the whole blob, trailer included.
            frames.push_back(BlobLink::Frame(blob));
            continue;
        }
        // A client that sends in others' names is either broken or lying: once in the
        // log, then every hundredth, so that it cannot fill the log.
        qint64 &count = m_foreignFrames[id];
        // The post-increment logs the 1st, 101st, 201st dropped frame, printing the running total:
        // 1, then 101.
        if (count++ % 100 == 0)
            m_links.Log(id, QStringLiteral("dropped: a frame of %1 naming %2 (%3 so far)")
                                .arg(endpoint.Name, LogSafe(TrailerName(blob)))
                                .arg(count));
    }
    return frames;
}

void VideoRelay::Relay(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs)
{
    // Any endpoint that is not a room is handled as a conversation.
    if (endpoint.What == Endpoint::Kind::Room)
        RelayRoom(id, endpoint, blobs);
    else
        RelayConversation(id, endpoint, blobs);
}

void VideoRelay::RelayRoom(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs)
{
    // Checked per batch: a link whose room is gone or whose member has left is closed, not just
    // ignored.
    LiveRoom *room = m_directory.Room(endpoint.RoomId);
    const RoomMember *member = room ? room->Member(endpoint.ConnectionId) : nullptr;
    if (!member) {
        m_links.CloseLink(id, QStringLiteral("its member is not in the room any more"));
        return;
    }
    const VideoPublishers::Key key(endpoint.RoomId, endpoint.ConnectionId);
    // Frames from a member without VCapON, or after VCapOFF, are dropped while the link stays
    // open.
    if (!m_publishers.Publishing(key))
        return;
    // Bars are rechecked per batch, so a restriction set during publishing ends it at the next
    // batch, with VCapOFF.
    if (BarsVideo(*member)) {
        StopPublishing(*room, *member, QStringLiteral("video barred"));
        return;
    }
    std::vector<quint64> receivers;
    QStringList lapsed;
    // Called before any frame check, so lapsed watchers are pruned and logged even for a batch
    // with no valid frame.
    m_publishers.Receivers(key, m_clock.elapsed(), receivers, lapsed);
    for (const QString &viewer : std::as_const(lapsed))
        m_links.Log(id, QStringLiteral("%1 no longer watches %2").arg(viewer, member->Name));
    // With no live watcher the frames go unchecked, so foreign-name drops are counted only while
    // someone watches.
    if (receivers.empty())
        return;
    const std::vector<QByteArray> frames = OwnFrames(id, endpoint, blobs);
    if (!frames.empty())
        m_links.Send(frames, receivers, id);
}

void VideoRelay::RelayConversation(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs)
{
    // All rechecked per batch: the pair must still publish, the site must not bar video, and the
    // two must still be allowed to talk.
    if (!m_privatePublishing.contains(Pair(endpoint.AccountId, endpoint.PeerId)) || SiteBarsVideo() ||
        !m_mayTalk(endpoint.AccountId, endpoint.PeerId))
        return;
    // The peer's link is keyed from its side (peer, own). Nothing flows until the peer has bound
    // one.
    const quint64 peerLink = m_links.ConversationLink(endpoint.PeerId, endpoint.AccountId);
    if (!peerLink)
        return;
    const std::vector<QByteArray> frames = OwnFrames(id, endpoint, blobs);
    if (!frames.empty())
        m_links.Send(frames, {peerLink}, id);
}

void VideoRelay::LeftRoom(const LiveRoom &room, const RoomMember &member)
{
    StopPublishing(room, member, QStringLiteral("left the room"));
    m_links.LeftRoom(room, member);
}

void VideoRelay::ConnectionClosed(ClientConnection &connection)
{
    // Watch state is cleared for every closing connection. Private pairs are cleared only when
    // LiveDirectory maps the account to this connection.
    m_links.ConnectionClosed(connection);
    m_publishers.ForgetViewer(connection.Id());
    m_lastRefusedWatch.remove(connection.Id());
    const Session *session = connection.CurrentSession();
    if (!session || m_live.Find(session->Account.Id) != &connection)
        return; // a newer login holds the account and its conversations
    const qint64 account = session->Account.Id;
    // Each pair that involves the account is erased. Only pairs in which it published send
    // PrivVCapOFF, and only to a peer still online.
    for (auto it = m_privatePublishing.begin(); it != m_privatePublishing.end();) {
        if (it->first != account && it->second != account) {
            ++it;
            continue;
        }
        if (it->first == account)
            if (ClientConnection *peer = m_live.Find(it->second))
                peer->Send(BuildWireMessage(u"PrivVCapOFF", {session->Account.Name}));
        it = m_privatePublishing.erase(it);
    }
}
