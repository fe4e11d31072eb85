#pragma once

#include <QSet>

#include <functional>

class ClientConnection;
class RoomDirectory;
struct LiveRoom;
struct WireMessage;

// The directory window's requests: categories, sub-categories with their room counts,
// the rooms of a sub-category or the featured ones. A member who has asked for the
// directory since logging in is one of its watchers, told each change of a room's count.
class RoomListing
{
public:
    using FindConnection = std::function<ClientConnection *(quint64 id)>;

    RoomListing(RoomDirectory &directory, FindConnection find)
        : m_directory(directory), m_find(std::move(find))
    {
    }

    void GetCategories(ClientConnection &connection, const WireMessage &message);
    void GetSubCategories(ClientConnection &connection, const WireMessage &message);
    // Sub-category id, or "0" for the featured rooms (listed with room id "0").
    void GetSubCategoriesRooms(ClientConnection &connection, const WireMessage &message);

    // The number of members everyone sees in room has changed.
    void CountChanged(const LiveRoom &room);
    void ConnectionClosed(quint64 connectionId) { m_watchers.remove(connectionId); }

private:
    RoomDirectory &m_directory;
    FindConnection m_find;
    QSet<quint64> m_watchers; // connection ids
};
