#pragma once

#include "MediaLinks.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <vector>

class ClientConnection;
class IoThreads;
class LiveDirectory;
class RoomDirectory;
struct LiveRoom;
struct RoomMember;
struct ServerSettings;
struct WireMessage;

// The voice port's relay. A voice link's first blob names what it is for, as unsealed
// wire text: SetRoom[room] or PrivateSound[own, peer]; it is bound to a logged-in
// member connected from the same address who is in that room (or is that conversation's
// own side, allowed to reach the peer), otherwise closed. Then, in a room, the blobs of
// the microphone's holder go to every other voice link of the room and anyone else's
// are dropped; in a conversation, blobs go to the peer's link for this conversation
// once the peer has granted the microphone (makeRequestOnMic, MicRequestSuccess).
//
// The links and their binding are MediaLinks'; who hears whom is decided here, on the
// main thread. A blob is framed once and the frame shared by all its receivers, one
// hand-over per I/O thread.
class VoiceRelay : public QObject
{
public:
    using MayTalk = MediaLinks::MayTalk;

    VoiceRelay(const ServerSettings &settings, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
               MayTalk mayTalk);

    // On the accepting I/O thread: a new voice connection; freed runs (on its thread)
    // once its descriptor is closed.
    void Accept(NetStream stream, const std::string &address, quint16 port, std::function<void()> freed)
    {
        m_links.Accept(std::move(stream), address, port, std::move(freed));
    }

    // makeRequestOnMic[own, peer]: RmakeRequestOnMic[question, own] to the peer.
    void MakeRequestOnMic(ClientConnection &connection, const WireMessage &message);
    // MicRequestSuccess[requester, "OK"]: the requester may speak to the sender;
    // RMicRequestSuccess[] to it. Only an answer to a request the requester made.
    void MicRequestSuccess(ClientConnection &connection, const WireMessage &message);

    // The member left the room: its voice links for the room close.
    void LeftRoom(const LiveRoom &room, const RoomMember &member) { m_links.LeftRoom(room, member); }
    // The text connection has gone: its voice links close, its grants end.
    void ConnectionClosed(ClientConnection &connection);

    // Blobs handed to receivers' links since start (the benchmark's count).
    qint64 Delivered() const { return m_delivered; }

private:
    using Endpoint = MediaLinks::Endpoint;
    using Pair = MediaLinks::Pair;

    void Relay(quint64 id, const Endpoint &endpoint, const std::vector<QByteArray> &blobs);

    RoomDirectory &m_directory;
    LiveDirectory &m_live;
    MayTalk m_mayTalk;
    MediaLinks m_links;

    QSet<Pair> m_asked;   // (requester, peer): a request waits for an answer
    QSet<Pair> m_granted; // (speaker, listener)
    qint64 m_delivered = 0;
};
