#pragma once

#include <QStringView>

class AccountStore;
class ClientConnection;
class ContactStore;
class LiveDirectory;
class MemberWrites;
struct WireMessage;

// Block lists and the "who can contact me" level.
class PrivacyService
{
public:
    enum class Contact { Message, Invitation, File };

    PrivacyService(AccountStore &store, ContactStore &contacts, LiveDirectory &live, MemberWrites &writes)
        : m_store(store), m_contacts(contacts), m_live(live), m_writes(writes)
    {
    }

    // The rule, from what the member to be reached has chosen: never when it blocks the
    // other; at level 2 only from its contact list; at level 1 invitations and files
    // only from the list.
    static bool Allows(bool blocked, int level, bool lists, Contact kind);

    // Whether fromId may reach toId that way. For a member logged in this is asked of
    // the live directory; for one who is not, of the database (a failed read refuses).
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
    LiveDirectory &m_live;
    MemberWrites &m_writes;
};
