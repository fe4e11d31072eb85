/*
 * Maps each server command name to a member handler through one table, so registering and
 * unregistering walk the same names. Each handler finds the conversation window a message
 * concerns, by token, by peer name or by the registry's current row, and passes it fields of the
 * message; a missing window only skips that call. PrivMsg ends the body when a message is refused,
 * the two delivery notes when shown, and the banner always; all else returns Flow::Next.
 */
#include "ConversationCommands.h"

#include "ConversationWindows.h"
#include "TDM.h"
#include "TMsgForm.h"
#include "TextHelpers.h"

namespace {

struct Row
{
    const char16_t *command;
    // A pointer to member lets the table be constexpr; each registered lambda binds it to this.
    Dispatcher::Flow (ConversationCommands::*handler)(const WireMessage &);
};

// One list for registering and unregistering, so that no row outlives the windows.
constexpr Row Rows[] = {
    {u"PrivMsg", &ConversationCommands::PrivMsg},
    {u"RPrivMsg", &ConversationCommands::RPrivMsg},
    {u"RRPrivMsg", &ConversationCommands::RRPrivMsg},
    {u"RtimerPrivatetyping", &ConversationCommands::RtimerPrivatetyping},
    {u"RBuzzMessage", &ConversationCommands::RBuzzMessage},
    {u"OfflineMsg", &ConversationCommands::OfflineMsg},
    {u"RNotPrivateMsg", &ConversationCommands::RNotPrivateMsg},
    {u"PrivVCapON", &ConversationCommands::PrivVCapON},
    {u"PrivVCapOFF", &ConversationCommands::PrivVCapOFF},
    {u"RGetPMUSERPhoto", &ConversationCommands::RGetPMUSERPhoto},
    {u"prvMesageBanner", &ConversationCommands::prvMesageBanner},
    {u"RmakeRequestOnMic", &ConversationCommands::RmakeRequestOnMic},
    {u"RMicRequestSuccess", &ConversationCommands::RMicRequestSuccess},
};

} // namespace

void ConversationCommands::Register(Dispatcher &dispatcher)
{
    for (const Row &row : Rows) {
        // The lambda captures this, so the rows must be replaced by Unregister before this object
        // goes, as ConversationWindows' destructor does.
        dispatcher.Register(
            QString::fromUtf16(row.command),
            [this, handler = row.handler](const WireMessage &m) { return (this->*handler)(m); });
    }
}

void ConversationCommands::Unregister(Dispatcher &dispatcher)
{
    for (const Row &row : Rows)
        dispatcher.Register(QString::fromUtf16(row.command), [](const WireMessage &) { return Flow::Next; });
}

TMsgForm *ConversationCommands::WindowOfPeerOrCurrent(const QString &peer)
{
    ConversationRegistry &registry = m_windows.Registry();
    // A peer with a row is used even when its window has closed, giving null rather than the
    // current window; an empty peer or one without a row falls back to the current row.
    if (!peer.isEmpty() && registry.HasRowOf(peer))
        return registry.WindowOfPeer(peer);
    return registry.CurrentWindow();
}

ConversationCommands::Flow ConversationCommands::PrivMsg(const WireMessage &m)
{
    // ReceivePrivateMessage returns false for a blocked sender, and that ends the rest of the
    // frame body.
    return m_windows.ReceivePrivateMessage(m.Field(1), m.Field(2), m.Field(3)) ? Flow::Next : Flow::EndBody;
}

ConversationCommands::Flow ConversationCommands::RPrivMsg(const WireMessage &m)
{
    // Field 3 here is a window token matched against object names, not a peer name.
    if (TMsgForm *window = m_windows.Registry().WindowNamed(m.Field(3)))
        window->ShowStatusText(m.Field(29));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::RRPrivMsg(const WireMessage &m)
{
    if (TMsgForm *window = m_windows.Registry().WindowNamed(m.Field(2)))
        window->ShowStatusText(m_dm.Text(29));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::RtimerPrivatetyping(const WireMessage &m)
{
    if (TMsgForm *window = WindowOfPeerOrCurrent(m.Field(1)))
        window->ShowStatusText(m.Field(4));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::RBuzzMessage(const WireMessage &m)
{
    // An empty third field drops the buzz before any lookup, so the table's current row stays
    // where it was.
    if (m.Field(3).isEmpty())
        return Flow::Next;
    if (TMsgForm *window = WindowOfPeerOrCurrent(m.Field(1)))
        window->StartBuzz();
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::OfflineMsg(const WireMessage &m)
{
    TMsgForm *window = WindowOfPeerOrCurrent(m.Field(1));
    // The body ends only when the window actually shows the note; with no window, or a note not
    // shown, the flow goes on.
    if (window && window->ShowSystemNote(TMsgForm::Note::Offline, m.Field(1)))
        return Flow::EndBody;
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::RNotPrivateMsg(const WireMessage &m)
{
    TMsgForm *window = WindowOfPeerOrCurrent(m.Field(1));
    if (window && window->ShowSystemNote(TMsgForm::Note::ContactListOnly, m.Field(1)))
        return Flow::EndBody;
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::PrivVCapON(const WireMessage &m)
{
    // Unlike the typing notice, a peer without a row gets no fallback to the current window.
    if (TMsgForm *window = m_windows.Registry().WindowOfPeer(m.Field(1)))
        window->ShowStatusText(m.Field(1) + QStringLiteral("Webcam ON"));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::PrivVCapOFF(const WireMessage &m)
{
    if (TMsgForm *window = m_windows.Registry().WindowOfPeer(m.Field(1)))
        window->ShowStatusText(m.Field(1) + QStringLiteral("Webcam OFF"));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::RGetPMUSERPhoto(const WireMessage &m)
{
    if (m.Field(1).isEmpty())
        return Flow::Next;
    // The answer names the member whose photo it is: with several windows opening, the
    // current row is whichever window was touched last. A server that does not name
    // the member leaves only the current row.
    const QString peer = m.Field(2);
    ConversationRegistry &registry = m_windows.Registry();
    if (TMsgForm *window = peer.isEmpty() ? registry.CurrentWindow() : registry.WindowOfPeer(peer))
        window->ShowPeerPhoto(m.Field(1));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::prvMesageBanner(const WireMessage &m)
{
    // The body ends even when no window is open; the fourth field becomes the timer's number
    // through DigitsToInt.
    if (TMsgForm *window = m_windows.Registry().CurrentWindow())
        window->StartBannerTimer(DigitsToInt(m.Field(4)), m.Field(2), m.Field(3));
    return Flow::EndBody;
}

ConversationCommands::Flow ConversationCommands::RmakeRequestOnMic(const WireMessage &m)
{
    // The requester's own window, where one is open: the question is about that peer.
    if (TMsgForm *window = WindowOfPeerOrCurrent(m.Field(2)))
        window->MicRequestReceived(m.Field(1), m.Field(2));
    return Flow::Next;
}

ConversationCommands::Flow ConversationCommands::RMicRequestSuccess(const WireMessage &)
{
    // The grant names no peer, so it goes to the window of whatever row is current, which any
    // earlier Locate may have moved.
    if (TMsgForm *window = m_windows.Registry().CurrentWindow())
        window->MicRequestGranted();
    return Flow::Next;
}
