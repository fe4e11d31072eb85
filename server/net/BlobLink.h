#pragma once

#include "NetStream.h"

#include <QByteArray>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The I/O thread's side of one media connection (voice, video): blobs, each a 4-byte
// little-endian length and that many bytes. What one read brings goes to the owner in
// one call (OnBlobs, on this thread); the next read waits until the owner says Resume,
// so a sender faster than the relay costs a bounded amount of memory.
//
// Output is media, worth nothing late: a blob that would take the unsent output over
// its bound is dropped (counted), the connection stays. With NewestPerSource (video)
// a new frame also takes the place of an older one from the same source that has not
// started to leave, so a slow reader gets the newest picture of each source, not a
// queue of stale ones. Frames are shared with the other receivers of the same blob.
class BlobLink : public std::enable_shared_from_this<BlobLink>
{
public:
    struct Limits
    {
        qint64 MaxBlobBytes = 64 * 1024;
        qint64 MaxOutputBytes = 64 * 1024;
        bool NewestPerSource = false;
        // A TLS link that has not finished its handshake by then is closed.
        int TlsHandshakeSeconds = 10;
    };
    // Blobs read; the owner calls Resume when it has handled them.
    using Blobs = std::function<void(std::vector<QByteArray> blobs)>;
    // The link has closed, once; reason empty: the peer went.
    using Closed = std::function<void(const QString &reason)>;

    BlobLink(NetStream stream, Limits limits, Blobs onBlobs, Closed onClosed);

    // A blob in its frame, for Enqueue (built once for every receiver).
    static QByteArray Frame(const QByteArray &blob);

    // On the link's thread only.
    void Start();
    void Resume();
    // False when the frame was dropped for want of room. source tells the senders
    // apart for NewestPerSource.
    bool Enqueue(const QByteArray &frame, quint64 source = 0);
    void Close();
    qint64 Dropped() const { return m_dropped; }

private:
    void WaitForInput();
    void Readable(const asio::error_code &error);
    void TlsReadable(const asio::error_code &error, std::size_t read);
    // Cuts what one read brought into blobs; false once the link must be cut.
    bool Consume(const char *data, std::size_t size, std::vector<QByteArray> &blobs, QString &cut);
    void EndTurn(std::vector<QByteArray> blobs, const QString &cut, bool peerGone);
    void WriteMore();
    void Wrote(const asio::error_code &error, std::size_t bytes);
    void Finish(const QString &reason);

    NetStream m_stream;
    asio::steady_timer m_handshakeTimer;
    std::unique_ptr<std::array<char, 16 * 1024>> m_tlsChunk; // TLS only: one record's room
    const Limits m_limits;
    Blobs m_onBlobs;
    Closed m_onClosed;

    bool m_finished = false;
    bool m_waiting = false;
    bool m_awaitingOwner = false;
    QByteArray m_partial; // the bytes of a frame not complete yet

    struct Pending
    {
        QByteArray Frame;
        quint64 Source = 0;
    };
    void ReplaceUnsent(quint64 source);

    bool m_writing = false;
    std::size_t m_inFlight = 0; // frames at the head of m_output handed to the write under way
    std::deque<Pending> m_output;
    qsizetype m_headOffset = 0;
    qint64 m_unsent = 0;
    qint64 m_dropped = 0;
};
