#pragma once

class ContactStore;
class ClientConnection;
class PresenceService;
struct WireMessage;

// The find window's requests: the member search and its banner.
class FindService
{
public:
    static constexpr int kPageSize = 50;

    FindService(ContactStore &contacts, PresenceService &presence) : m_contacts(contacts), m_presence(presence) {}

    // Find[filter, paging text]: a page of RFind "OK" rows, the last field of each
    // being the paging text that continues after it; or one RFind "NO".
    void Find(ClientConnection &connection, const WireMessage &message);
    // GetBanner[banner id, place, form]: the banner after the one named, round robin.
    void GetBanner(ClientConnection &connection, const WireMessage &message);

private:
    ContactStore &m_contacts;
    PresenceService &m_presence;
};
