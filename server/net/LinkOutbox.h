#pragma once

#include <QByteArray>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class TextLink;

// What the main thread has for the links of one I/O thread: frames to write, closes,
// handshakes done, reads to resume. Gathered during a turn of the main loop and handed
// to the I/O thread in one post, in the order given, so that the I/O thread wakes once
// for many frames and a frame for many receivers crosses over as one shared buffer.
// Used on the main thread alone.
//
// A frame sent "soon" (SendSoon: the room chat's fan-out) waits on its I/O thread for
// at most holdDelay, so that the frames of many messages for one connection leave in
// one gathering write: a write per frame and connection is what a busy room costs
// most. A frame sent at once takes the held ones with it.
class LinkOutbox
{
public:
    // firstAdded: the outbox went from empty to not empty; the owner flushes it soon.
    LinkOutbox(asio::io_context &context, std::function<void()> firstAdded,
               std::chrono::microseconds holdDelay = std::chrono::microseconds(0))
        : m_context(context), m_firstAdded(std::move(firstAdded)), m_held(std::make_shared<Held>(context, holdDelay))
    {
    }

    void Send(const std::shared_ptr<TextLink> &link, const QByteArray &frame);
    void SendSoon(const std::shared_ptr<TextLink> &link, const QByteArray &frame);
    void Close(const std::shared_ptr<TextLink> &link, bool graceful);
    void HandshakeDone(const std::shared_ptr<TextLink> &link);
    void Resume(const std::shared_ptr<TextLink> &link);

    void Flush();

private:
    struct Command
    {
        enum class Kind
        {
            Send,
            SendSoon,
            Close,
            CloseGracefully,
            HandshakeDone,
            Resume
        };
        Kind What;
        std::shared_ptr<TextLink> Link;
        QByteArray Frame;
    };

    // The I/O thread's side: the links holding frames sent soon, and when they write.
    struct Held
    {
        Held(asio::io_context &context, std::chrono::microseconds delay) : Timer(context), Delay(delay) {}
        asio::steady_timer Timer;
        std::chrono::microseconds Delay;
        std::vector<std::shared_ptr<TextLink>> Links;
        bool Armed = false;
    };

    void Add(Command command);
    static void Run(std::vector<Command> &commands, const std::shared_ptr<Held> &held);
    static void WriteHeld(Held &held);

    asio::io_context &m_context;
    std::function<void()> m_firstAdded;
    std::vector<Command> m_commands;
    std::shared_ptr<Held> m_held; // used on the I/O thread only
};
