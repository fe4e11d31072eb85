#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ClientConnection;
class DatabaseThread;
class QElapsedTimer;
class RoomDirectory;
struct LiveRoom;
struct RoomMember;
struct ServerSettings;
struct WireMessage;

// Who may speak in a room: the voice mode, the raised hands and the one microphone.
// The server is the arbiter: a request changes the floor and every member of the room
// learns the outcome from one broadcast, sealed once, the asker included (its window
// changes only then). Requests that change nothing are logged and not answered.
class RoomFloor : public QObject
{
public:
    RoomFloor(const ServerSettings &settings, RoomDirectory &directory, DatabaseThread &database);

    // SetVoiceType[mode "1"|"2"|"3", room], from admin rights.
    void SetVoiceType(ClientConnection &connection, const WireMessage &message);
    // SetHand[own, room, category]: raises or lowers the own hand.
    void SetHand(ClientConnection &connection, const WireMessage &message);
    // RemoveAllHand[room], from admin rights.
    void RemoveAllHand(ClientConnection &connection, const WireMessage &message);
    // SetMic[member, room, category]: the own name asks for the microphone; another
    // member's name gives it to that member (admin rights).
    void SetMic(ClientConnection &connection, const WireMessage &message);
    // MicON[own, room, category]: the holder starts speaking.
    void MicOn(ClientConnection &connection, const WireMessage &message);
    // DelMic[member, room, category]: the holder lets go, or an admin takes it away.
    void DelMic(ClientConnection &connection, const WireMessage &message);

    // The member has left the room (or its connection has gone): it lets go of the
    // microphone and leaves the queue.
    void MemberLeft(LiveRoom &room, const RoomMember &member);

    // SetVoiceType as one member of the room is told it (its own role text).
    static QByteArray ModeMessage(const LiveRoom &room, const RoomMember &member, const QString &notice);
    // Admin rights over the floor: account level 2 and above, or the room's admin.
    static bool HasAdminRights(const RoomMember &member);
    // One frame, sealed once, to every member who may see subject.
    static void Broadcast(const LiveRoom &room, const RoomMember &subject, const QByteArray &wireText);
    static void Broadcast(const LiveRoom &room, const QByteArray &wireText);

private:
    // The room the request names in that field and the sender's place in it.
    struct Asker
    {
        LiveRoom *Room = nullptr;
        RoomMember *Member = nullptr;
    };
    Asker Find(ClientConnection &connection, const WireMessage &message, int roomField);
    bool MayNeverSpeak(const RoomMember &member) const;
    void Grant(LiveRoom &room, RoomMember &member);
    void Release(LiveRoom &room, RoomMember &holder);
    void LowerHand(LiveRoom &room, RoomMember &member);

    const ServerSettings &m_settings;
    RoomDirectory &m_directory;
    DatabaseThread &m_database;
};
