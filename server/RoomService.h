#pragma once

#include "RequestRateLimiter.h"

#include <QHash>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class AccountStore;
struct AccountRecord;
struct Session;
class ClientConnection;
class LiveDirectory;
class MemberWrites;
class QElapsedTimer;
class RoomDirectory;
class RoomListing;
struct LiveRoom;
struct RoomMember;
struct ServerSettings;
struct WireMessage;

// Joining and leaving rooms, who is present, the room's state, the own room, the
// admin code and the room link. Everything but creating a private room and opening the
// own room runs on the directory in memory; those two are written through on the
// database thread. Changes an administration command makes to the database are read
// back every rooms/reload_seconds.
class RoomService
{
public:
    // Whether the member fromId may reach toId with an invitation (block list, privacy).
    using MayInvite = std::function<bool(qint64 fromId, qint64 toId)>;

    RoomService(const ServerSettings &settings, AccountStore &store, RoomDirectory &directory, RoomListing &listing,
                LiveDirectory &live, MemberWrites &writes, const QElapsedTimer &clock, MayInvite mayInvite);

    // Reads the directory from the database; false with the reason.
    bool Load(QString *error);

    // JoinCatRoom / JoinCatRoomF[own, sub-category id, room, "", "Inv"|"0", high level].
    void JoinFromList(ClientConnection &connection, const WireMessage &message);
    // JoinRoom in its forms, all beginning with the own name:
    //   [own, category or sub-category, room, lock word, "Inv"|"0", admin code]
    //   [own, room, room number, lock word, "1"|"0"]       (the locked-room panel)
    //   [own, room, category, "", "0"]                      (after MoveRoom)
    // The room is field 3 when a room has that name, else field 2.
    void JoinRoom(ClientConnection &connection, const WireMessage &message);
    // ExitRoom / ExitRoomF[own, category, room, invisible marker].
    void ExitRoom(ClientConnection &connection, const WireMessage &message);
    // GetChatUsers[room]: one ChatOnLine per member the asker may see.
    void GetChatUsers(ClientConnection &connection, const WireMessage &message);

    // GetRoomProperties(F), GetRoomRate(F), GetRoomNoOwner(F)[category, room].
    void GetRoomProperties(ClientConnection &connection, const WireMessage &message);
    void GetRoomRate(ClientConnection &connection, const WireMessage &message);
    void GetRoomNoOwner(ClientConnection &connection, const WireMessage &message);

    // createPrivateRoom[sub-category, room, "", own, ...].
    void CreatePrivateRoom(ClientConnection &connection, const WireMessage &message);
    // joinLinkRoom[contact].
    void JoinLinkRoom(ClientConnection &connection, const WireMessage &message);
    // VerifyAdminCode[own, owner, code].
    void VerifyAdminCode(ClientConnection &connection, const WireMessage &message);
    // UpdateopenRoomStatus[own, category, room].
    void OpenOwnRoom(ClientConnection &connection, const WireMessage &message);
    // GetRoomOwnerDetail[own].
    void GetOwnerDetail(ClientConnection &connection, const WireMessage &message);
    // ViewCList[own].
    void ViewContactList(ClientConnection &connection, const WireMessage &message);

    // Called after a member has left a room and the others were told.
    std::function<void(LiveRoom &room, const RoomMember &member)> OnLeft;
    // Whether a bounce keeps the account out of the room.
    std::function<bool(const LiveRoom &room, const AccountRecord &account)> KeptOut;
    // Gives a joining member what moderation keeps for it (restrictions, appointment).
    std::function<void(const LiveRoom &room, const Session &session, RoomMember &member)> Admit;
    // After each reading of the directory; false when it failed.
    std::function<bool()> OnDirectoryRead;

    // The member leaves the room; those who could see it get ChatOffLine[name, room,
    // reason, by] (reason "Inv" for an invisible member).
    void Leave(LiveRoom &room, quint64 connectionId, const QString &reason, const QString &by = QString());

    // The connection has gone: it leaves every room it was in.
    void ConnectionClosed(ClientConnection &connection);
    // Forgets the refilled budgets of guesses.
    void Prune();

private:
    struct JoinRequest
    {
        QString LockWord;
        QString AdminCode;
        bool Invisible = false;
        bool HighLevel = false;
    };

    void Join(ClientConnection &connection, LiveRoom &room, const JoinRequest &request);
    void Refuse(ClientConnection &connection, const QString &reason, const QString &text);
    QByteArray JoinAnswer(const LiveRoom &room, const RoomMember &member) const;
    // frame to every member of room (but skip) that may see a member of that level.
    void SendToViewers(const LiveRoom &room, const QByteArray &frame, const RoomMember &subject, quint64 skip);
    LiveRoom *RoomOf(const WireMessage &message, int first, int second);
    bool TakeGuess(ClientConnection &connection);
    void Reload();
    // Reads the whole directory and applies it; false when the database failed.
    bool ReadDirectory();

    const ServerSettings &m_settings;
    AccountStore &m_store;
    RoomDirectory &m_directory;
    RoomListing &m_listing;
    LiveDirectory &m_live;
    MemberWrites &m_writes;
    const QElapsedTimer &m_clock;
    MayInvite m_mayInvite;
    QTimer m_reload;
    std::optional<qint64> m_revision;
    // Wrong lock words and admin codes, per member: guessing one is slowed down.
    QHash<qint64, RequestRateLimiter> m_guesses;
};
