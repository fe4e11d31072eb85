#pragma once

#include "Dispatcher.h"

class ConversationWindows;
class TDM;
class TMsgForm;

// The dispatcher's rows for private conversations: messages, receipts, typing notices,
// buzzes, delivery notes, webcam notices, the peer's photo, the banner and the
// microphone requests.
class ConversationCommands
{
public:
    using Flow = Dispatcher::Flow;

    ConversationCommands(TDM &dm, ConversationWindows &windows) : m_dm(dm), m_windows(windows) {}

    void Register(Dispatcher &dispatcher);
    // Replaces the rows by ones that do nothing, for when the windows go before the data
    // module.
    static void Unregister(Dispatcher &dispatcher);

    Flow PrivMsg(const WireMessage &m);
    Flow RPrivMsg(const WireMessage &m);
    Flow RRPrivMsg(const WireMessage &m);
    Flow RtimerPrivatetyping(const WireMessage &m);
    Flow RBuzzMessage(const WireMessage &m);
    Flow OfflineMsg(const WireMessage &m);
    Flow RNotPrivateMsg(const WireMessage &m);
    Flow PrivVCapON(const WireMessage &m);
    Flow PrivVCapOFF(const WireMessage &m);
    Flow RGetPMUSERPhoto(const WireMessage &m);
    Flow prvMesageBanner(const WireMessage &m);
    Flow RmakeRequestOnMic(const WireMessage &m);
    Flow RMicRequestSuccess(const WireMessage &m);

private:
    // The window of the peer named in a field when there is one, else the window of the
    // registry's current row: with several conversations open, a notice belongs to its
    // sender's window.
    TMsgForm *WindowOfPeerOrCurrent(const QString &peer);

    TDM &m_dm;
    ConversationWindows &m_windows;
};
