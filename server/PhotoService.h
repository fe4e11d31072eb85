#pragma once

#include <QString>

class ClientConnection;
class LiveDirectory;
class MemberWrites;
struct WireMessage;

// The member's profile photo. The client uploads the picture to the photo service
// (FTP) itself and then tells the server its file name; the server keeps only the name
// and hands it out with GetUserIdDColor and GetPMUSERPhoto, and every client fetches
// the file by that name.
class PhotoService
{
public:
    PhotoService(LiveDirectory &live, MemberWrites &writes) : m_live(live), m_writes(writes) {}

    // UserPhotoClearOld: own name. The old photo is about to be replaced.
    void ClearOld(ClientConnection &connection, const WireMessage &message);
    // ChangeUserPhoto: own name, the file name it was uploaded under.
    void Change(ClientConnection &connection, const WireMessage &message);

    // Why fileName cannot be the photo of the member with that user id; empty when it
    // can. Every client writes the file under this name into its own folder, so it must
    // be a plain file name; and it must be one the member's client would have made
    // (its user id, a dot, the picture's extension), so that nobody claims another
    // member's picture as its own.
    static QString Refusal(const QString &fileName, qint64 userId);

private:
    // Stores fileName (empty: none) as the member's photo, then in its session.
    void Store(ClientConnection &connection, const QString &fileName, const QString &request);

    LiveDirectory &m_live;
    MemberWrites &m_writes;
};
