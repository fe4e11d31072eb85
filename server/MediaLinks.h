#pragma once

#include "net/BlobLink.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include "net/NetStream.h"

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

// The links of one media port (voice, video) and what each is bound to. A link's first
// blob names what it is for, as unsealed wire text: SetRoom[room] (the video port also
// names the member: SetRoom[room, own]) or the port's conversation word [own, peer];
// it is bound to a logged-in member connected from the same address who is in that
// room (or is that conversation's own side, allowed to reach the peer), otherwise
// closed. Every later blob of a bound link goes to the owner (OnBlobs), which decides
// who receives it; Send hands a frame built once to its receivers, one hand-over per
// I/O thread.
//
// The links live on the I/O threads (BlobLink); the table lives on the main thread.
class MediaLinks : public QObject
{
public:
    // Whether fromId may reach toId (blocks, privacy).
    using MayTalk = std::function<bool(qint64 fromId, qint64 toId)>;

    struct Options
    {
        QString Kind;             // "voice", "video": the log's word
        QString ConversationWord; // "PrivateSound", "PrivateVideo"
        bool RoomNamesMember = false; // SetRoom[room, own]: the named member only
        BlobLink::Limits Limits;
        double BindSeconds = 10;
    };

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
        QString Name; // the member's name as stored
        qint64 RoomId = 0;
        qint64 PeerId = 0;
    };
    using Pair = QPair<qint64, qint64>;

    // A bound link's blobs (a copy of its endpoint: the owner may close the link).
    std::function<void(quint64 id, const Endpoint endpoint, const std::vector<QByteArray> &blobs)> OnBlobs;
    // A link was bound; a link is gone (closed by either side).
    std::function<void(quint64 id, const Endpoint &endpoint)> OnBound;
    std::function<void(quint64 id)> OnForgotten;

    MediaLinks(Options options, IoThreads &io, RoomDirectory &directory, LiveDirectory &live, MayTalk mayTalk);

    // On the accepting I/O thread: a new connection; freed runs (on its thread) once
    // its descriptor is closed.
    void Accept(NetStream stream, const std::string &address, quint16 port, std::function<void()> freed);

    const Endpoint *Find(quint64 id) const;
    // The links bound to a room, in binding order.
    const std::vector<quint64> &RoomLinks(qint64 roomId) const;
    // The member's link for the room; 0 when it has none.
    quint64 RoomLinkOf(qint64 roomId, quint64 connectionId) const;
    // own's link for its conversation with peer; 0 when none.
    quint64 ConversationLink(qint64 own, qint64 peer) const { return m_conversationLinks.value(Pair(own, peer)); }

    // Hands the frames (BlobLink::Frame) to the links, one hand-over per I/O thread;
    // source tells their sender apart on the receiving links. Returns the deliveries.
    qint64 Send(const std::vector<QByteArray> &frames, const std::vector<quint64> &receivers, quint64 source = 0);

    void CloseLink(quint64 id, const QString &why);
    // The member left the room: its links for the room close.
    void LeftRoom(const LiveRoom &room, const RoomMember &member);
    // The text connection has gone: its links close.
    void ConnectionClosed(const ClientConnection &connection);
    void Log(quint64 id, const QString &text) const;

private:
    void Opened(quint64 id, std::shared_ptr<BlobLink> link, int thread, const QString &address, const QString &peer);
    void Received(quint64 id, std::vector<QByteArray> blobs);
    void Gone(quint64 id, const QString &reason);
    // The first blob; false when the link is refused.
    bool Bind(quint64 id, QByteArray first);
    bool BindRoom(quint64 id, const QString &roomName, const QString &own);
    bool BindConversation(quint64 id, const QString &own, const QString &peer);
    void Forget(quint64 id);

    const Options m_options;
    IoThreads &m_io;
    RoomDirectory &m_directory;
    LiveDirectory &m_live;
    MayTalk m_mayTalk;

    quint64 m_nextId = 1; // on the accepting thread
    QHash<quint64, Endpoint> m_links;
    QHash<qint64, std::vector<quint64>> m_roomLinks; // room id → its bound links, in binding order
    QHash<Pair, quint64> m_conversationLinks;        // (own, peer) → link
};
