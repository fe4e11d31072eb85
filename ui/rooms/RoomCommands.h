#pragma once

#include "Dispatcher.h"

#include <functional>

class RoomWindows;
class TChatForm;

// The server's messages for room windows: presence, the header, the chat lines and the
// banner. Each finds its window the way the message names it and does nothing when that
// window is not open.
class RoomCommands
{
public:
    explicit RoomCommands(RoomWindows &rooms);

    void Register(Dispatcher &dispatcher);

    using Flow = Dispatcher::Flow;
    Flow RJoinRoom(const WireMessage &m);
    Flow showJoinMessage(const WireMessage &m);
    Flow ChatOnLine(const WireMessage &m);
    Flow ChatOffLine(const WireMessage &m);
    Flow SetInvisibleOption(const WireMessage &m);
    Flow ChatMsg(const WireMessage &m);
    Flow SetUColor(const WireMessage &m);
    Flow SysMsg(const WireMessage &m);
    Flow setStaticRoomText(const WireMessage &m);
    Flow TechMsg1(const WireMessage &m);
    Flow TechMsg(const WireMessage &m);
    Flow Banner(const WireMessage &m);
    Flow RGetRoomRate(const WireMessage &m);
    Flow RGetRoomProperties(const WireMessage &m);
    Flow RGetRoomNoOwner(const WireMessage &m);
    Flow SetCodec(const WireMessage &m);
    Flow VCapON(const WireMessage &m);
    Flow VCapOFF(const WireMessage &m);
    Flow RWhisper(const WireMessage &m);
    Flow RWhisperSuccess(const WireMessage &m);
    Flow RNotWhisperMsg(const WireMessage &m);
    // The floor: every room window, in ChatFormTable's order.
    Flow SetVoiceType(const WireMessage &m);
    Flow SetHand(const WireMessage &m);
    Flow RemoveAllHand(const WireMessage &m);
    Flow SetMic(const WireMessage &m);
    Flow MicON(const WireMessage &m);
    Flow DelMic(const WireMessage &m);

private:
    Flow SetWebcamMark(const WireMessage &m, bool on);
    // Runs `operation` on each room window ChatFormTable lists, once per row, in the
    // table's order (a request one window sends may depend on that order).
    void VisitEveryWindow(const std::function<void(TChatForm &)> &operation);

    RoomWindows &m_rooms;
    // The last ChatOnLine: the server sends an arrival's showJoinMessage, which names no
    // room, right after it, so the notice goes to the room the member entered rather
    // than to whichever room window is current.
    struct Arrival
    {
        QString User;
        QString Room;
    } m_lastArrival;
};
