#pragma once

#include <QStringView>

class AccountStore;
class ClientConnection;
class ContactStore;
struct WireMessage;

// Block lists and the "who can contact me" level.
class PrivacyService
{
public:
    enum class Contact { Message, Invitation, File };

    PrivacyService(AccountStore &store, ContactStore &contacts) : m_store(store), m_contacts(contacts) {}

    // Whether fromId may reach toId that way: never when toId has blocked fromId; at
    // level 2 only from toId's contact list; at level 1 invitations and files only
    // from the list.
    bool MayContact(qint64 fromId, qint64 toId, Contact kind) const;

    void AddBlock(ClientConnection &connection, const WireMessage &message);     // RAddBlockUsers
    void AddTempBlock(ClientConnection &connection, const WireMessage &message); // RAddBUsers
    void RemoveBlock(ClientConnection &connection, const WireMessage &message);  // RDelBLists
    void GetBlockList(ClientConnection &connection, const WireMessage &message); // GetBlockUserList
    void GetLevel(ClientConnection &connection, const WireMessage &message);     // getprivarcyOption
    void SetLevel(ClientConnection &connection, const WireMessage &message);     // privarcyOption

private:
    void Block(ClientConnection &connection, const WireMessage &message, QStringView answer);

    AccountStore &m_store;
    ContactStore &m_contacts;
};
