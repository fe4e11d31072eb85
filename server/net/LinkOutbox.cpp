/*
 * Queues link commands on the calling thread and hands each batch to the links' I/O context in one
 * post. Flush moves the queue into a lambda, and Run executes it there. SendSoon frames are held
 * by their link and written together when one timer per outbox fires. The Held state that this
 * needs is shared by pointer between the batches and that timer.
 */
#include "LinkOutbox.h"

#include "TextLink.h"

#include <asio/post.hpp>

void LinkOutbox::Add(Command command)
{
    const bool wasEmpty = m_commands.empty();
    m_commands.push_back(std::move(command));
    // The callback fires only on a batch's first command, so the owner can arrange one Flush per
    // busy turn.
    if (wasEmpty && m_firstAdded)
        m_firstAdded();
}

void LinkOutbox::Send(const std::shared_ptr<TextLink> &link, const QByteArray &frame)
{
    Add(Command{Command::Kind::Send, link, frame});
}

void LinkOutbox::SendSoon(const std::shared_ptr<TextLink> &link, const QByteArray &frame)
{
    Add(Command{Command::Kind::SendSoon, link, frame});
}

void LinkOutbox::Close(const std::shared_ptr<TextLink> &link, bool graceful)
{
    Add(Command{graceful ? Command::Kind::CloseGracefully : Command::Kind::Close, link, {}});
}

void LinkOutbox::HandshakeDone(const std::shared_ptr<TextLink> &link)
{
    Add(Command{Command::Kind::HandshakeDone, link, {}});
}

void LinkOutbox::Resume(const std::shared_ptr<TextLink> &link)
{
    Add(Command{Command::Kind::Resume, link, {}});
}

void LinkOutbox::Flush()
{
    if (m_commands.empty())
        return;
    const std::size_t size = m_commands.size();
    // m_held travels as a shared pointer, so the posted batch and the timer keep it alive on the
    // I/O thread.
    asio::post(m_context, [commands = std::move(m_commands), held = m_held]() mutable { Run(commands, held); });
    m_commands.clear();
    m_commands.reserve(size); // the next turn is likely as busy: no growing step by step
}

void LinkOutbox::Run(std::vector<Command> &commands, const std::shared_ptr<Held> &held)
{
    for (Command &command : commands) {
        TextLink &link = *command.Link;
        switch (command.What) {
        case Command::Kind::Send:
            link.Enqueue(std::move(command.Frame));
            break;
        case Command::Kind::SendSoon:
            // A zero or negative delay turns SendSoon into a plain Send.
            if (held->Delay.count() <= 0)
                link.Enqueue(std::move(command.Frame));
            else if (link.Hold(std::move(command.Frame)))
                held->Links.push_back(std::move(command.Link));
            break;
        case Command::Kind::Close:
            link.Close(false);
            break;
        case Command::Kind::CloseGracefully:
            link.Close(true);
            break;
        case Command::Kind::HandshakeDone:
            link.HandshakeDone();
            break;
        case Command::Kind::Resume:
            link.Resume();
            break;
        }
    }
    // One timer serves every held link; a batch that arrives while it is armed only adds links to
    // its list.
    if (held->Links.empty() || held->Armed)
        return;
    held->Armed = true;
    held->Timer.expires_after(held->Delay);
    held->Timer.async_wait([held](const asio::error_code &error) {
        if (!error)
            WriteHeld(*held);
    });
}

void LinkOutbox::WriteHeld(Held &held)
{
    held.Armed = false;
    // The list is taken out and emptied, so the next SendSoon batch starts a new list and arms the
    // timer again.
    std::vector<std::shared_ptr<TextLink>> links = std::move(held.Links);
    held.Links.clear();
    for (const std::shared_ptr<TextLink> &link : links)
        link->WriteHeld();
}
