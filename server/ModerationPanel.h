#pragma once

#include <QHash>
#include <QString>

class ClientConnection;
class DatabaseThread;
class ModerationService;
class RoomDirectory;
class RoomRights;
struct LiveRoom;
struct WireMessage;

// The room owner's panel: the admin check, the five lists, appointing and removing
// admins, red-dotting by name, lifting bounces, red dots and bans, and the room's
// texts. The lists come from the room's state in memory; bans from the database.
class ModerationPanel
{
public:
    ModerationPanel(RoomDirectory &directory, ModerationService &moderation, DatabaseThread &database,
                    const RoomRights &rights);

    // checkRoomAdmin[own, room, category].
    void CheckRoomAdmin(ClientConnection &connection, const WireMessage &message);
    // banList[room], redDotList[room], GetRoomBounceList[room].
    void BanList(ClientConnection &connection, const WireMessage &message);
    void RedDotList(ClientConnection &connection, const WireMessage &message);
    void BounceList(ClientConnection &connection, const WireMessage &message);
    // getSuperAdminInfo[category, room, "Super Room Admin" or "Room Admin"].
    void AppointedList(ClientConnection &connection, const WireMessage &message);
    // GetRoomAdminInfo[category, room] or [own].
    void RoomAdminInfo(ClientConnection &connection, const WireMessage &message);
    // SetRoomAdminDot[name, flags, own, room, reason].
    void SetRoomAdminDot(ClientConnection &connection, const WireMessage &message);
    // makeSuperAdmin / remroomSuperAdmin[name, category, room, role].
    void Appoint(ClientConnection &connection, const WireMessage &message);
    void Dismiss(ClientConnection &connection, const WireMessage &message);
    // removeBlankList, removeredDotList, removedBounceList[own, name, room].
    void LiftBan(ClientConnection &connection, const WireMessage &message);
    void LiftRedDot(ClientConnection &connection, const WireMessage &message);
    void LiftBounce(ClientConnection &connection, const WireMessage &message);
    // RoomUpdate[name, lock, codec, host, min, max, URL, welcome, code, category, room, static].
    void RoomUpdate(ClientConnection &connection, const WireMessage &message);

    void ConnectionClosed(quint64 connectionId) { m_panelRoom.remove(connectionId); }

private:
    // The room of that field when it exists and the sender may see its panel.
    LiveRoom *PanelRoom(ClientConnection &connection, const WireMessage &message, int roomField);
    void SetAppointment(ClientConnection &connection, const WireMessage &message, bool appoint);

    RoomDirectory &m_directory;
    ModerationService &m_moderation;
    DatabaseThread &m_database;
    const RoomRights &m_rights;
    QHash<quint64, qint64> m_panelRoom; // the room of each connection's panel, for the refresh
};
