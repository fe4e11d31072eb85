#pragma once

#include "MediaLinks.h"
#include "VideoPublishers.h"

#include <QHash>
#include <QObject>
#include <QSet>

class ClientConnection;
class IoThreads;
class LiveDirectory;
class QElapsedTimer;
class RoomDirectory;
struct LiveRoom;
struct RoomMember;
struct ServerSettings;
struct WireMessage;

// The video port's relay. A video link's first blob names what it is for:
// SetRoom[room, own] or PrivateVideo[own, peer] (MediaLinks binds it). Every later blob
// is a frame: a JPEG picture followed by the sender's name as a 16-byte trailer, which
// must name the link's member (a frame naming anyone else is dropped and logged).
//
// In a room, a member publishes between VCapON and VCapOFF (or leaving, or its
// connection closing), and only while neither the site nor the room bars its video;
// its frames go to the members who watch it: a VCapFrom lets the viewer watch for
// video/watch_seconds, and each repeat renews it. In a conversation, own's frames go
// to the peer's link between PrivVCapON and PrivVCapOFF. A viewer that reads slowly
// gets each publisher's newest frame (BlobLink::NewestPerSource), not a queue.
class VideoRelay : public QObject
{
public:
    using MayTalk = MediaLinks::MayTalk;

    VideoRelay(const ServerSettings &settings, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
               const QElapsedTimer &clock, MayTalk mayTalk);

    // On the accepting I/O thread: a new video connection.
    void Accept(NetStream stream, const std::string &address, quint16 port, std::function<void()> freed)
    {
        m_links.Accept(std::move(stream), address, port, std::move(freed));
    }

    // VCapON[own, room, category], VCapOFF[own, room, category]: VCapON/VCapOFF[own,
    // room] to the room's members who may see the member.
    void VCapOn(ClientConnection &connection, const WireMessage &message);
    void VCapOff(ClientConnection &connection, const WireMessage &message);
    // GetVideoUsers[room, own]: VCapON[publisher, room] for each publisher there.
    void GetVideoUsers(ClientConnection &connection, const WireMessage &message);
    // VCapFrom[own, publisher, "3"]: watch the publisher for a while.
    void VCapFrom(ClientConnection &connection, const WireMessage &message);
    // PrivVCapON[own, peer], PrivVCapOFF[own, peer]: PrivVCapON/OFF[own] to the peer.
    void PrivVCapOn(ClientConnection &connection, const WireMessage &message);
    void PrivVCapOff(ClientConnection &connection, const WireMessage &message);

    // The member left the room: it stops publishing there, its video links for the
    // room close.
    void LeftRoom(const LiveRoom &room, const RoomMember &member);
    // The text connection has gone: its publishing ends, its links close.
    void ConnectionClosed(ClientConnection &connection);

private:
    using Endpoint = MediaLinks::Endpoint;
    using Pair = MediaLinks::Pair;

    void Relay(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs);
    void RelayRoom(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs);
    void RelayConversation(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs);
    // The frames whose trailer names the link's member, framed for sending.
    std::vector<QByteArray> OwnFrames(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs);
    bool SiteBarsVideo() const;
    bool BarsVideo(const RoomMember &member) const;
    void Announce(const LiveRoom &room, const RoomMember &member, bool on);
    void StopPublishing(const LiveRoom &room, const RoomMember &member, const QString &why);
    void RefuseWatch(ClientConnection &connection, const QString &publisher, const QString &why);

    const ServerSettings &m_settings;
    RoomDirectory &m_directory;
    LiveDirectory &m_live;
    const QElapsedTimer &m_clock;
    MayTalk m_mayTalk;
    MediaLinks m_links;
    VideoPublishers m_publishers;

    QHash<quint64, QByteArray> m_trailers;      // link → the trailer its frames end with
    QHash<quint64, qint64> m_foreignFrames;     // link → frames dropped for naming someone else
    QSet<Pair> m_privatePublishing;             // (publisher, peer)
    QHash<quint64, QString> m_lastRefusedWatch; // viewer's connection → the name last refused, logged once
};
