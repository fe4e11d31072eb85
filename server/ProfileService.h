#pragma once

class AccountStore;
class ClientConnection;
struct WireMessage;

// "View Profile": the client shows the member's page from the web site once the
// server has confirmed that the member exists.
class ProfileService
{
public:
    explicit ProfileService(AccountStore &store) : m_store(store) {}

    void GetInfo(ClientConnection &connection, const WireMessage &message);
    void GetPhoto(ClientConnection &connection, const WireMessage &message);

private:
    AccountStore &m_store;
};
