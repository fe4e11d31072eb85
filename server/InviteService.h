#pragma once

#include <QtGlobal>

#include <functional>

class ClientConnection;
class LiveDirectory;
class RoomDirectory;
struct WireMessage;

// Room invitations between members logged in: the relay of an invitation to the
// invited member and the list of the asker's contacts who are online, to tick. Both
// are answered from memory (the live directory and the room directory).
class InviteService
{
public:
    // Whether fromId may invite toId (its block list and privacy level).
    using MayInviteCheck = std::function<bool(qint64 fromId, qint64 toId)>;

    InviteService(LiveDirectory &live, RoomDirectory &rooms, MayInviteCheck mayInvite)
        : m_live(live), m_rooms(rooms), m_mayInvite(std::move(mayInvite))
    {
    }

    // Invite: invited member, own name, category, room. The inviter must be in that
    // room; the invited member gets Invite[own name, inviter, category, room, lock flag]
    // with "0" for a room without a lock word and "1" otherwise (the word itself stays
    // on the server).
    void Invite(ClientConnection &connection, const WireMessage &message);
    // ViewCOnlineList: own name. RViewCOnlineList[name] for each listed contact that is
    // logged in and shown online, by name.
    void ViewOnlineList(ClientConnection &connection, const WireMessage &message);

private:
    LiveDirectory &m_live;
    RoomDirectory &m_rooms;
    MayInviteCheck m_mayInvite;
};
