#pragma once

#include <QString>

class ClientConnection;
class ContactStore;
class MemberWrites;
struct WireMessage;

// The status messages a member saves on the server to show later with one click.
class CustomMessageService
{
public:
    static constexpr int kMaxMessages = 50;
    static constexpr int kMaxLength = 100; // what a contact row shows

    CustomMessageService(ContactStore &contacts, MemberWrites &writes) : m_contacts(contacts), m_writes(writes) {}

    // Texts that would pass for a room, away or do-not-disturb status, or break the
    // "name[message]" row, are reserved.
    static bool IsReserved(const QString &text);

    void Make(ClientConnection &connection, const WireMessage &message);   // MakeCustomMessage
    void List(ClientConnection &connection, const WireMessage &message);   // GetCustomMessage
    void Remove(ClientConnection &connection, const WireMessage &message); // removeCustomMessage

private:
    ContactStore &m_contacts;
    MemberWrites &m_writes;
};
