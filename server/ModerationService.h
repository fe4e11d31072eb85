#pragma once

#include "AccountRecord.h"
#include "RoomRights.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class AccountStore;
class ClientConnection;
class DatabaseThread;
class LiveDirectory;
class RoomDirectory;
class RoomFloor;
class RoomService;
struct LiveRoom;
struct RoomMember;
struct WireMessage;

// Moderation from the room window: red dots and restrictions (in one room or, by
// staff, everywhere), bouncing and the bounce list, closing and clearing a room, and
// red dots for new arrivals. Every request is checked by RoomRights; the state lives
// with the rooms in memory and is written through on the database thread.
class ModerationService
{
public:
    ModerationService(AccountStore &store, RoomDirectory &directory, LiveDirectory &sessions,
                      RoomService &rooms, RoomFloor &floor, DatabaseThread &database,
                      const RoomRights &rights);

    // Reads every room's lists from the database into the directory; false when the
    // database failed.
    bool Load();

    // SetRDot[target, text, level, room] in a room; SetRDot[target, text] everywhere.
    void SetRDot(ClientConnection &connection, const WireMessage &message);
    // addRoomRedDot[category, room, text].
    void AddRoomRedDot(ClientConnection &connection, const WireMessage &message);
    // checkKikUserStatus[target, category, room, reason, level].
    void CheckKick(ClientConnection &connection, const WireMessage &message);
    // KikUser[target, room] or KikUser[target].
    void Kick(ClientConnection &connection, const WireMessage &message);
    // AddRoomBounceList[own, target, "", reason, room].
    void AddBounce(ClientConnection &connection, const WireMessage &message);
    // DelRoom[category, room, "RoomOwner" or ""].
    void CloseRoom(ClientConnection &connection, const WireMessage &message);
    // ClearChat[category, room].
    void ClearChat(ClientConnection &connection, const WireMessage &message);

    // What the panel and the staff tools share.
    // The account of that name: the logged-in session's when there is one.
    std::optional<AccountRecord> AccountNamed(const QString &name) const;
    // Sets a member's restrictions in the room, keeps them on the room's list (or takes
    // them off for "0000") and tells the room.
    void ApplyRoomRestrictions(LiveRoom &room, qint64 accountId, const QString &name, const QString &text);
    // The member leaves the room, bounced by by.
    void Bounce(LiveRoom &room, RoomMember &target, const QString &by, const QString &reason);
    // Records a bounce (or its new reason) on the room's list.
    void RecordBounce(LiveRoom &room, qint64 accountId, const QString &name, const QString &by,
                      const QString &reason);
    // The member leaves every room it is in, told CloseChat["ALL", by, rooms].
    void BounceEverywhere(qint64 accountId, const QString &by);

    static bool IsRestrictionText(const QString &text);
    // The server's reading connection, for the panel's and the staff's reads.
    QSqlDatabase Connection() const;

private:
    // The room named in that field and the sender's place in it, or nothing (logged).
    struct Place
    {
        LiveRoom *Room = nullptr;
        RoomMember *Member = nullptr;
    };
    Place Find(ClientConnection &connection, const WireMessage &message, int roomField) const;
    void SetSiteRestrictions(ClientConnection &connection, const WireMessage &message);
    void KickFrom(ClientConnection &connection, LiveRoom &room, const QString &targetName);

    AccountStore &m_store;
    RoomDirectory &m_directory;
    LiveDirectory &m_sessions;
    RoomService &m_rooms;
    RoomFloor &m_floor;
    DatabaseThread &m_database;
    const RoomRights &m_rights;
    // The reason given with checkKikUserStatus, for the KikUser that follows it: by the
    // asking connection and the target's account.
    QHash<QPair<quint64, qint64>, QString> m_reasons;
};
