#pragma once

#include <QString>

class ClientConnection;
class LiveDirectory;
class RoomDirectory;
struct ServerSettings;
struct WireMessage;

// Whispers: a line from one member of a room to another member of a room they share,
// shown in the recipient's room window only. The recipient must list the sender on its
// contact list. Answered from memory.
class WhisperService
{
public:
    WhisperService(const ServerSettings &settings, LiveDirectory &live, RoomDirectory &rooms)
        : m_settings(settings), m_live(live), m_rooms(rooms)
    {
    }

    // WhisperUser: own name, recipient, message. The recipient gets RWhisper[line], the
    // sender RWhisperSuccess[line]; a recipient who does not list the sender gives the
    // sender RNotWhisperMsg[own name, recipient]. The lines are plain text made safe for
    // the room pane (the client puts them into its HTML as they come).
    void WhisperUser(ClientConnection &connection, const WireMessage &message);

    // The two lines, as sent.
    static QString ReceivedLine(const QString &sender, const QString &text);
    static QString SentLine(const QString &recipient, const QString &text);

private:
    bool ShareARoom(const ClientConnection &a, const ClientConnection &b) const;

    const ServerSettings &m_settings;
    LiveDirectory &m_live;
    RoomDirectory &m_rooms;
};
