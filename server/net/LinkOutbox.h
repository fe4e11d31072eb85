#pragma once

#include <QByteArray>

#include <asio/io_context.hpp>

#include <functional>
#include <memory>
#include <vector>

class TextLink;

// What the main thread has for the links of one I/O thread: frames to write, closes,
// handshakes done, reads to resume. Gathered during a turn of the main loop and handed
// to the I/O thread in one post, in the order given, so that the I/O thread wakes once
// for many frames and a frame for many receivers crosses over as one shared buffer.
// Used on the main thread alone.
class LinkOutbox
{
public:
    // firstAdded: the outbox went from empty to not empty; the owner flushes it soon.
    LinkOutbox(asio::io_context &context, std::function<void()> firstAdded)
        : m_context(context), m_firstAdded(std::move(firstAdded))
    {
    }

    void Send(const std::shared_ptr<TextLink> &link, const QByteArray &frame);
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
            Close,
            CloseGracefully,
            HandshakeDone,
            Resume
        };
        Kind What;
        std::shared_ptr<TextLink> Link;
        QByteArray Frame;
    };

    void Add(Command command);
    static void Run(std::vector<Command> &commands);

    asio::io_context &m_context;
    std::function<void()> m_firstAdded;
    std::vector<Command> m_commands;
};
