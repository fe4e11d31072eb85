/*
 * Routes the server's room messages to the room windows that RoomWindows owns. Register binds each
 * command name to a member handler and then lets the moderation part add its own commands. Each
 * handler reads positional fields from the WireMessage, finds a window in one of four ways
 * (current window, WindowOfRoom, WindowNamedFor or WindowNamed), and calls that window. ChatOnLine
 * and showJoinMessage share m_lastArrival, so an arrival notice follows the arrival that came just
 * before it. Floor messages reach every window through VisitEveryWindow.
 */
#include "RoomCommands.h"

#include "ContactTree.h"
#include "Dialogs.h"
#include "ModerationWindows.h"
#include "RoomTextChat.h"
#include "RoomWindows.h"
#include "TChatForm.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TextHelpers.h"

RoomCommands::RoomCommands(RoomWindows &rooms)
    : m_rooms(rooms)
{
}

void RoomCommands::Register(Dispatcher &dispatcher)
{
    // The stored lambdas capture this, so this object must outlive any dispatch through the
    // registered commands.
    const auto row = [&](const char16_t *command, Flow (RoomCommands::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command),
                            [this, handler](const WireMessage &m) { return (this->*handler)(m); });
    };
    row(u"RJoinRoom", &RoomCommands::RJoinRoom);
    row(u"showJoinMessage", &RoomCommands::showJoinMessage);
    row(u"ChatOnLine", &RoomCommands::ChatOnLine);
    row(u"ChatOffLine", &RoomCommands::ChatOffLine);
    row(u"SetInvisibleOption", &RoomCommands::SetInvisibleOption);
    row(u"ChatMsg", &RoomCommands::ChatMsg);
    row(u"SetUColor", &RoomCommands::SetUColor);
    row(u"SysMsg", &RoomCommands::SysMsg);
    row(u"setStaticRoomText", &RoomCommands::setStaticRoomText);
    row(u"TechMsg1", &RoomCommands::TechMsg1);
    row(u"TechMsg", &RoomCommands::TechMsg);
    // TechMsg0 has no handler of its own and is shown exactly like TechMsg.
    row(u"TechMsg0", &RoomCommands::TechMsg);
    row(u"Banner", &RoomCommands::Banner);
    row(u"RGetRoomRate", &RoomCommands::RGetRoomRate);
    row(u"RGetRoomProperties", &RoomCommands::RGetRoomProperties);
    row(u"RGetRoomNoOwner", &RoomCommands::RGetRoomNoOwner);
    row(u"SetCodec", &RoomCommands::SetCodec);
    row(u"VCapON", &RoomCommands::VCapON);
    row(u"VCapOFF", &RoomCommands::VCapOFF);
    row(u"RWhisper", &RoomCommands::RWhisper);
    row(u"RWhisperSuccess", &RoomCommands::RWhisperSuccess);
    row(u"RNotWhisperMsg", &RoomCommands::RNotWhisperMsg);
    row(u"SetVoiceType", &RoomCommands::SetVoiceType);
    row(u"SetHand", &RoomCommands::SetHand);
    row(u"RemoveAllHand", &RoomCommands::RemoveAllHand);
    row(u"SetMic", &RoomCommands::SetMic);
    row(u"MicON", &RoomCommands::MicON);
    row(u"DelMic", &RoomCommands::DelMic);
    // Moderation commands are registered after the room commands, through the moderation part
    // owned by RoomWindows.
    m_rooms.Moderation().Register(dispatcher);
}

RoomCommands::Flow RoomCommands::RJoinRoom(const WireMessage &m)
{
    RoomJoin join;
    join.Room = m.Field(1);
    join.AdminFlag = m.Field(2);
    join.Category = m.Field(3);
    join.Restrictions = m.Field(5);
    join.Codec = m.Field(7);
    join.WelcomeText = m.Field(10);
    // A join with no room name opens nothing, even though the other fields have already been read.
    if (join.Room.isEmpty())
        return Flow::Next;
    m_rooms.OpenRoom(join);
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::showJoinMessage(const WireMessage &m)
{
    const QString user = m.Field(1);
    TChatForm *window = nullptr;
    // The remembered room is used only when the names match. After ChatOnLine for "ann" in
    // "Lobby", showJoinMessage "ann" goes to Lobby's window, while showJoinMessage "bob" goes to
    // the current window.
    if (m_lastArrival.User == user)
        window = m_rooms.WindowNamedFor(m_lastArrival.Room);
    if (!window)
        window = m_rooms.CurrentWindow();
    if (window)
        window->ShowJoinNotice(user);
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::ChatOnLine(const WireMessage &m)
{
    RoomArrival arrival;
    arrival.Name = m.Field(1);
    arrival.Room = m.Field(2);
    arrival.RoomAdmin = m.Field(3);
    arrival.Level = m.Field(4);
    arrival.Restrictions = m.Field(5);
    arrival.Hand = m.Field(6);
    arrival.Mic = m.Field(7);
    arrival.Colour = m.Field(10);
    arrival.Invisible = m.Field(11);
    arrival.FlagIndex = m.Field(12);
    // The arrival is remembered before the table check, so an arrival for a room with no open
    // window still replaces the last one.
    m_lastArrival = {arrival.Name, arrival.Room};
    // The open-rooms table must hold a room that begins with this name (case ignored).
    if (arrival.Room.isEmpty() ||
        m_rooms.Data().ChatFormTable.IndexOf(u"Name", arrival.Room,
                                              LocalTable::CaseInsensitive | LocalTable::PartialKey) < 0)
        return Flow::Next;
    if (TChatForm *window = m_rooms.WindowNamedFor(arrival.Room))
        window->UserEntered(arrival);
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::ChatOffLine(const WireMessage &m)
{
    TChatForm *window = m_rooms.WindowOfRoom(m.Field(2));
    if (!window)
        return Flow::Next;
    // When the one leaving is the user, the whole window closes instead of losing a member; fields
    // 3 and 4 are passed on only for other members.
    if (m.Field(1) == m_rooms.Data().OwnName)
        window->CloseByServer();
    else
        window->UserLeft(m.Field(1), m.Field(3), m.Field(4));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::SetInvisibleOption(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->SetInvisibleMarker(m.Field(1));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::ChatMsg(const WireMessage &m)
{
    // Whitespace-only text ends the body before any window lookup, so "   " gives EndBody even for
    // an unknown room.
    if (m.Field(3).trimmed().isEmpty())
        return Flow::EndBody;
    TChatForm *window = m_rooms.WindowOfRoom(m.Field(1));
    if (!window)
        return Flow::Next;
    window->ChatPane->ShowChatMessage(m.Field(2), m.Field(3), m.Field(4));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::SetUColor(const WireMessage &m)
{
    // The colour is set only in the current room window, even when that member is in other open
    // rooms too.
    const int colour = DigitsToInt(m.Field(2));
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->SetUserColour(m.Field(1), colour);
    // This row takes the place of the contact list's own: the contact row follows too.
    ContactTree &tree = *m_rooms.MainWindow().VTS;
    tree.SetContactColor(m.Field(1), colour);
    tree.Repaint();
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::SysMsg(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->SetStatusText(m.Field(1));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::setStaticRoomText(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->SetRoomNotice(m.Field(1));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::TechMsg1(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->ChatPane->ShowTechNotice(m.Field(1));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::TechMsg(const WireMessage &m)
{
    m_rooms.Boxes().Show(Dialogs::Kind::Information, m.Field(1));
    // The box is shown even when no room window is open.
    return Flow::EndBody;
}

RoomCommands::Flow RoomCommands::Banner(const WireMessage &m)
{
    // Field 5 is resolved with WindowNamed, not WindowNamedFor as in the rating and property
    // replies, and field 4 gives the timer value.
    if (TChatForm *window = m_rooms.WindowNamed(m.Field(5)))
        window->StartBannerTimer(DigitsToInt(m.Field(4)));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::RGetRoomRate(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.WindowNamedFor(m.Field(1)))
        window->ShowRoomRating(m.Field(2), m.Field(3), m.Field(4));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::RGetRoomProperties(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.WindowNamedFor(m.Field(1)))
        window->ShowRoomProperties(m.Field(2), m.Field(4));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::RGetRoomNoOwner(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.WindowNamedFor(m.Field(1)))
        window->ShowRoomOwner(m.Field(2), m.Field(3));
    return Flow::EndBody;
}

RoomCommands::Flow RoomCommands::SetCodec(const WireMessage &m)
{
    // [room, codec]; a message of one field is the codec of the current window.
    if (m.Field(2).isEmpty()) {
        if (TChatForm *window = m_rooms.CurrentWindow())
            window->SetRoomCodec(m.Field(1));
        return Flow::Next;
    }
    // Example: ["Lobby", "x"] gives codec "x" to Lobby's window; ["x"] alone gives it to the
    // current window.
    if (TChatForm *window = m_rooms.WindowOfRoom(m.Field(1)))
        window->SetRoomCodec(m.Field(2));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::SetWebcamMark(const WireMessage &m, bool on)
{
    // Field 1 is the member and field 2 the room; VCapON and VCapOFF differ only in the flag.
    if (TChatForm *window = m_rooms.WindowOfRoom(m.Field(2)))
        window->SetWebcamMark(m.Field(1), on);
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::VCapON(const WireMessage &m)
{
    return SetWebcamMark(m, true);
}

RoomCommands::Flow RoomCommands::VCapOFF(const WireMessage &m)
{
    return SetWebcamMark(m, false);
}

RoomCommands::Flow RoomCommands::RWhisper(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->ChatPane->ShowWhisper(m.Field(1));
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::RWhisperSuccess(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->ChatPane->ShowWhisperSuccess(m.Field(1));
    // The signal is emitted even when no room window is current.
    Q_EMIT m_rooms.WhisperSent();
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::RNotWhisperMsg(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->ChatPane->ShowWhisperRefused(m.Field(2));
    return Flow::Next;
}

// ---------------------------------------------------------------------------------
// The floor

void RoomCommands::VisitEveryWindow(const std::function<void(TChatForm &)> &operation)
{
    // The names first: an operation may close a window and change the table.
    const LocalTable &table = m_rooms.Data().ChatFormTable;
    QStringList names;
    // RecordCount is read again on each pass only while names are collected; closing a window
    // later does not shorten this list.
    for (int row = 0; row < table.RecordCount(); ++row)
        names << table.TextAt(row, u"FormName");
    // A name whose window can no longer be found is skipped without stopping the others.
    for (const QString &name : names)
        if (TChatForm *window = m_rooms.WindowNamed(name))
            operation(*window);
}

RoomCommands::Flow RoomCommands::SetVoiceType(const WireMessage &m)
{
    // The lambdas capture m by reference; that is valid because VisitEveryWindow runs them before
    // it returns.
    VisitEveryWindow([&](TChatForm &window) { window.ApplyVoiceMode(m.Field(1), m.Field(2), m.Field(3), m.Field(4)); });
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::SetHand(const WireMessage &m)
{
    VisitEveryWindow([&](TChatForm &window) { window.HandChanged(m.Field(1)); });
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::RemoveAllHand(const WireMessage &)
{
    VisitEveryWindow([](TChatForm &window) { window.ClearHands(); });
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::SetMic(const WireMessage &m)
{
    VisitEveryWindow([&](TChatForm &window) { window.MicGranted(m.Field(1)); });
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::MicON(const WireMessage &)
{
    VisitEveryWindow([](TChatForm &window) { window.MicSpeaking(); });
    return Flow::Next;
}

RoomCommands::Flow RoomCommands::DelMic(const WireMessage &m)
{
    VisitEveryWindow([&](TChatForm &window) { window.MicReleased(m.Field(1)); });
    return Flow::Next;
}
