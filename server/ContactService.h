#pragma once

class AccountStore;
class ClientConnection;
class PresenceService;
struct WireMessage;

// The contact list, the ticker texts and the public details of a member.
class ContactService
{
public:
    ContactService(AccountStore &store, PresenceService &presence) : m_store(store), m_presence(presence) {}

    void GetAllOnLine(ClientConnection &connection, const WireMessage &message);
    void GetCList(ClientConnection &connection, const WireMessage &message);
    void AddCList(ClientConnection &connection, const WireMessage &message);
    void DelCList(ClientConnection &connection, const WireMessage &message);
    void GetBInfo(ClientConnection &connection, const WireMessage &message);
    void GetUserIdDColor(ClientConnection &connection, const WireMessage &message);

private:
    AccountStore &m_store;
    PresenceService &m_presence;
};
