#pragma once

#include "FrameAssembler.h"
#include "NetStream.h"
#include "RequestRateLimiter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>

class LinkMailbox;
struct LinkEvent;
struct ServerSettings;

// The I/O thread's side of one text connection, for its whole life on that thread:
// reading (into a buffer shared by the thread; only a partial frame stays with the
// link), framing with the frame limit, the request budget, which every frame and
// every envelope and message in it count against before anything is opened, opening
// the envelopes, the handshake deadline, and the output: a queue of frames shared with
// every other receiver of the same frame, written with one gathering write, capped.
//
// One read's messages go to the main thread in one event; the next read waits until
// the main thread has handled them (Resume), so a member who sends faster than the
// server handles costs a bounded amount of memory and never holds up the others.
class TextLink : public std::enable_shared_from_this<TextLink>
{
public:
    // onClosed runs on the link's thread once its descriptor is closed, with the peer's
    // address.
    TextLink(NetStream stream, quint64 id, int thread, std::string address,
             const ServerSettings &settings, LinkMailbox &mailbox,
             std::function<void(const std::string &address)> onClosed);

    quint64 Id() const { return m_id; }
    int Thread() const { return m_thread; }

    // On the link's thread only.
    void Start();
    void Enqueue(QByteArray frame);
    // Queues a frame without writing yet; true when nothing else will write it, so the
    // caller must call WriteHeld later (other frames, or a write under way, take it).
    bool Hold(QByteArray frame);
    void WriteHeld();
    // graceful: what is queued is written first (at most for five seconds). A link whose
    // peer ended its input (EOF) waits for this, so that answers to what it sent last,
    // and frames for it already under way, still reach a peer that reads on.
    void Close(bool graceful);
    void HandshakeDone();
    void Resume();

private:
    enum class State
    {
        Open,
        InputEnded, // the peer sent EOF; output goes on until the main thread closes
        Draining,   // closing once the output is written
        Finished
    };

    void WaitForInput();
    void Readable(const asio::error_code &error);
    void TlsReadable(const asio::error_code &error, std::size_t read);
    // Frames what one read brought; false once the link must be cut (cut says why).
    bool Consume(const char *data, std::size_t size, LinkEvent &batch, QString &cut);
    // Hands one turn's messages to the main thread, then cuts, closes, drains (the
    // peer ended its input) or reads on.
    void EndTurn(LinkEvent &batch, const QString &cut, bool peerGone, bool inputEnded);
    void EndInput();
    bool Accepting() const;
    // Tells the main thread the link is gone, once.
    void ReportGone(const QString &reason);
    bool TakeBody(const QByteArray &body, LinkEvent &batch, QString &cut);
    void WriteMore();
    void Wrote(const asio::error_code &error, std::size_t bytes);
    void ReportWritten();
    // Closes the descriptor and tells the main thread, once; reason empty: the peer went.
    void Finish(const QString &reason);
    static qint64 NowMs();

    NetStream m_stream;
    std::unique_ptr<std::array<char, 16 * 1024>> m_tlsChunk; // TLS only: one record's room
    asio::steady_timer m_timer; // the handshake deadline, then the limit of a graceful close
    const quint64 m_id;
    const int m_thread;
    const std::string m_address;
    const ServerSettings &m_settings;
    LinkMailbox &m_mailbox;
    std::function<void(const std::string &)> m_onClosed;

    State m_state = State::Open;
    bool m_waiting = false;       // a wait for input is armed
    bool m_awaitingMain = false;  // the last read's messages are with the main thread
    bool m_handshakeDone = false;
    bool m_writing = false;
    bool m_holding = false; // frames wait for WriteHeld
    bool m_goneReported = false;
    FrameAssembler m_frames;
    RequestRateLimiter m_budget;
    RequestRateLimiter m_watchBudget; // frames of one VCapFrom alone

    QList<QByteArray> m_output;   // frames not yet written, oldest first
    qsizetype m_headOffset = 0;   // bytes of the first frame already written
    qint64 m_unsent = 0;
    qint64 m_written = 0;
    qint64 m_reportedWritten = 0;
};
