/*
 * Connects the dispatcher's PrivFile and RPrivFile commands to the conversation windows. An offer
 * goes to ConversationWindows, which reuses or opens the sender's window. An answer goes only to a
 * window already open for that peer. Every handler returns Flow::Next.
 */
#include "FileTransferCommands.h"

#include "ConversationWindows.h"
#include "TMsgForm.h"

void FileTransferCommands::Register(Dispatcher &dispatcher)
{
    dispatcher.Register(QStringLiteral("PrivFile"), [this](const WireMessage &m) { return PrivFile(m); });
    dispatcher.Register(QStringLiteral("RPrivFile"), [this](const WireMessage &m) { return RPrivFile(m); });
}

void FileTransferCommands::Unregister(Dispatcher &dispatcher)
{
    // The rows are overwritten, not removed, with handlers that capture nothing, so no later
    // message reaches the windows.
    for (const QString &command : {QStringLiteral("PrivFile"), QStringLiteral("RPrivFile")})
        dispatcher.Register(command, [](const WireMessage &) { return Flow::Next; });
}

FileTransferCommands::Flow FileTransferCommands::PrivFile(const WireMessage &m)
{
    // An offer with an empty sender is dropped.
    if (!m.Field(1).isEmpty())
        m_windows.ReceiveFileOffer(m.Field(1), m.Field(2), m.Field(3));
    return Flow::Next;
}

FileTransferCommands::Flow FileTransferCommands::RPrivFile(const WireMessage &m)
{
    TMsgForm *window = m_windows.Registry().WindowOfPeer(m.Field(1));
    if (!window)
        return Flow::Next;
    // Any answer other than "NO" (in any case) starts the upload with fields 3 and 4.
    if (m.Field(2).compare(QStringLiteral("NO"), Qt::CaseInsensitive) == 0)
        window->FileOfferRefused(m.Field(1));
    else
        window->StartFileUpload(m.Field(3), m.Field(4));
    return Flow::Next;
}
