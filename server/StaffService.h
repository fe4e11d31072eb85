#pragma once

class ClientConnection;
class DatabaseThread;
class LiveDirectory;
class ModerationService;
class RoomDirectory;
class RoomRights;
struct WireMessage;

// The support panel's tools for the service's staff: looking up a member or a room,
// banning a member for a while, and confirming an account. Every request is checked
// by RoomRights against the sender's level.
class StaffService
{
public:
    StaffService(RoomDirectory &directory, LiveDirectory &sessions, ModerationService &moderation,
                 DatabaseThread &database, const RoomRights &rights);

    // GetSInfo[nickname, "1"] or [user id, "2"].
    void GetUserInfo(ClientConnection &connection, const WireMessage &message);
    // GetSGInfo[room name, "1"] or [room number, "2"].
    void GetRoomInfo(ClientConnection &connection, const WireMessage &message);
    // AddBanList[own, nickname, "", reason, room].
    void Ban(ClientConnection &connection, const WireMessage &message);
    // UpdateconfirmationStatus[nickname, own].
    void Confirm(ClientConnection &connection, const WireMessage &message);

private:
    RoomDirectory &m_directory;
    LiveDirectory &m_sessions;
    ModerationService &m_moderation;
    DatabaseThread &m_database;
    const RoomRights &m_rights;
};
