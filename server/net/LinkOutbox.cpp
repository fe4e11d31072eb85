#include "LinkOutbox.h"

#include "TextLink.h"

#include <asio/post.hpp>

void LinkOutbox::Add(Command command)
{
    const bool wasEmpty = m_commands.empty();
    m_commands.push_back(std::move(command));
    if (wasEmpty && m_firstAdded)
        m_firstAdded();
}

void LinkOutbox::Send(const std::shared_ptr<TextLink> &link, const QByteArray &frame)
{
    Add(Command{Command::Kind::Send, link, frame});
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
    asio::post(m_context, [commands = std::move(m_commands)]() mutable { Run(commands); });
    m_commands.clear();
}

void LinkOutbox::Run(std::vector<Command> &commands)
{
    for (Command &command : commands) {
        TextLink &link = *command.Link;
        switch (command.What) {
        case Command::Kind::Send:
            link.Enqueue(std::move(command.Frame));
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
}
