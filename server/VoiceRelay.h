#pragma once

#include "net/BlobLink.h"

#include <QHash>
#include <QObject>
#include <QPair>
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
// The links live on the I/O threads (BlobLink); who hears whom is decided here, on the
// main thread. A blob is framed once and the frame shared by all its receivers, one
// hand-over per I/O thread.
class VoiceRelay : public QObject
{
public:
    // Whether fromId may talk to toId (blocks, privacy).
    using MayTalk = std::function<bool(qint64 fromId, qint64 toId)>;

    VoiceRelay(const ServerSettings &settings, IoThreads &io, RoomDirectory &directory, LiveDirectory &live,
               MayTalk mayTalk);

    // On the accepting I/O thread: a new voice connection; freed runs (on its thread)
    // once its descriptor is closed.
    void Accept(asio::ip::tcp::socket socket, const std::string &address, quint16 port, std::function<void()> freed);

    // makeRequestOnMic[own, peer]: RmakeRequestOnMic[question, own] to the peer.
    void MakeRequestOnMic(ClientConnection &connection, const WireMessage &message);
    // MicRequestSuccess[requester, "OK"]: the requester may speak to the sender;
    // RMicRequestSuccess[] to it. Only an answer to a request the requester made.
    void MicRequestSuccess(ClientConnection &connection, const WireMessage &message);

    // The member left the room: its voice links for the room close.
    void LeftRoom(const LiveRoom &room, const RoomMember &member);
    // The text connection has gone: its voice links close, its grants end.
    void ConnectionClosed(ClientConnection &connection);

    // Blobs handed to receivers' links since start (the benchmark's count).
    qint64 Delivered() const { return m_delivered; }

private:
    struct Endpoint
    {
        enum class Kind
        {
            Unbound,
            Room,
            Conversation
        };
        std::shared_ptr<BlobLink> Link;
        int Thread = 0;
        QString Peer; // address:port, for the log
        QString Address;
        Kind What = Kind::Unbound;
        quint64 ConnectionId = 0; // the member's text connection
        qint64 AccountId = 0;
        qint64 RoomId = 0;
        qint64 PeerId = 0;
    };
    using Pair = QPair<qint64, qint64>;

    void Opened(quint64 id, std::shared_ptr<BlobLink> link, int thread, const QString &address, const QString &peer);
    void Received(quint64 id, std::vector<QByteArray> blobs);
    void Gone(quint64 id, const QString &reason);
    // The first blob; false when the link is refused.
    bool Bind(quint64 id, QByteArray first);
    bool BindRoom(quint64 id, const QString &roomName);
    bool BindConversation(quint64 id, const QString &own, const QString &peer);
    // endpoint is a copy: the relay may close the link it describes.
    void Relay(quint64 id, const Endpoint endpoint, const std::vector<QByteArray> &blobs);
    // Hands the frames to the links, one hand-over per I/O thread.
    void Send(const std::vector<QByteArray> &frames, const std::vector<quint64> &receivers);
    void CloseLink(quint64 id, const QString &why);
    void Forget(quint64 id);
    void Log(quint64 id, const QString &peer, const QString &text) const;

    const ServerSettings &m_settings;
    IoThreads &m_io;
    RoomDirectory &m_directory;
    LiveDirectory &m_live;
    MayTalk m_mayTalk;

    quint64 m_nextId = 1; // on the accepting thread
    QHash<quint64, Endpoint> m_links;
    QHash<qint64, std::vector<quint64>> m_roomLinks;  // room id → its bound links, in binding order
    QHash<Pair, quint64> m_conversationLinks;         // (own, peer) → link
    QSet<Pair> m_asked;                               // (requester, peer): a request waits for an answer
    QSet<Pair> m_granted;                             // (speaker, listener)
    qint64 m_delivered = 0;
};
