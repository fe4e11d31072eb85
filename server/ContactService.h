#pragma once

class AccountStore;
class ClientConnection;
class LiveDirectory;
class MemberWrites;
class PresenceService;
struct WireMessage;

// The contact list, the ticker texts and the public details of a member. The lists
// of the members logged in are answered from the live directory; a change is written
// to the database and then applied there.
class ContactService
{
public:
    ContactService(AccountStore &store, PresenceService &presence, LiveDirectory &live, MemberWrites &writes)
        : m_store(store), m_presence(presence), m_live(live), m_writes(writes)
    {
    }

    void GetAllOnLine(ClientConnection &connection, const WireMessage &message);
    void GetCList(ClientConnection &connection, const WireMessage &message);
    void AddCList(ClientConnection &connection, const WireMessage &message);
    void DelCList(ClientConnection &connection, const WireMessage &message);
    void GetBInfo(ClientConnection &connection, const WireMessage &message);
    void GetUserIdDColor(ClientConnection &connection, const WireMessage &message);

private:
    AccountStore &m_store;
    PresenceService &m_presence;
    LiveDirectory &m_live;
    MemberWrites &m_writes;
};
