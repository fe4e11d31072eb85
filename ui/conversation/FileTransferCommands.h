#pragma once

#include "Dispatcher.h"

class ConversationWindows;

// The dispatcher's rows for file offers: PrivFile (an offer, which opens the sender's
// window when it is missing) and RPrivFile (the peer's answer to an offer of ours).
class FileTransferCommands
{
public:
    using Flow = Dispatcher::Flow;

    explicit FileTransferCommands(ConversationWindows &windows) : m_windows(windows) {}

    void Register(Dispatcher &dispatcher);
    // Replaces the rows by ones that do nothing, for when the windows go before the data
    // module.
    static void Unregister(Dispatcher &dispatcher);

    // PrivFile[sender, file name, size text]
    Flow PrivFile(const WireMessage &m);
    // RPrivFile[peer, "OK", address, port] or RPrivFile[peer, "NO"]
    Flow RPrivFile(const WireMessage &m);

private:
    ConversationWindows &m_windows;
};
