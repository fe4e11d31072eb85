#include "PrivateMessageService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "OfflineMessageStore.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "SessionRegistry.h"
#include "WireMessage.h"

#include <QElapsedTimer>

namespace {

// The client shows the 29th field of RPrivMsg in the status line of the window named
// by the 3rd.
constexpr int kStatusFields = 29;

} // namespace

bool PrivateMessageService::MayMessage(const AccountRecord &sender, const AccountRecord &peer) const
{
    return m_mayMessage(sender.Id, peer.Id);
}

ClientConnection *PrivateMessageService::Visible(qint64 accountId) const
{
    const Session *session = m_sessions.FindSession(accountId);
    if (!session || !session->Target().Online)
        return nullptr;
    return m_sessions.Find(accountId);
}

bool PrivateMessageService::TakeRate(ClientConnection &connection)
{
    const qint64 member = connection.CurrentSession()->Account.Id;
    auto it = m_rates.find(member);
    if (it == m_rates.end())
        it = m_rates.insert(member,
                            RequestRateLimiter(m_settings.PrivateMessagesPerSecond, m_settings.PrivateMessageBurst));
    return it->Take(m_clock.elapsed());
}

void PrivateMessageService::Prune()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_rates.begin(); it != m_rates.end();)
        it = it->Full(now) ? m_rates.erase(it) : std::next(it);
}

void PrivateMessageService::Status(ClientConnection &connection, const WireMessage &message, const QString &text)
{
    QStringList fields(kStatusFields);
    fields[0] = message.Field(1);
    fields[1] = message.Field(2);
    fields[2] = message.Field(4);
    fields[kStatusFields - 1] = text;
    connection.Send(BuildWireMessage(u"RPrivMsg", fields));
}

void PrivateMessageService::PrivMsg(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const QString html = message.Field(3);
    const QString token = message.Field(4);
    if (html.size() > m_settings.MaxPrivateMessageChars) {
        connection.Log(QStringLiteral("refused: PrivMsg of %1 characters").arg(html.size()));
        Status(connection, message,
               QStringLiteral("Message not sent: it is longer than %1 characters.")
                   .arg(m_settings.MaxPrivateMessageChars));
        return;
    }
    if (!TakeRate(connection)) {
        connection.Log(QStringLiteral("refused: PrivMsg faster than the private message rate"));
        Status(connection, message, QStringLiteral("Message not sent: you are sending too fast. Wait a moment."));
        return;
    }
    const std::optional<AccountRecord> peer = m_store.FindByName(message.Field(1));
    if (!peer) {
        connection.Log(QStringLiteral("refused: PrivMsg to unknown member %1").arg(LogSafe(message.Field(1))));
        Status(connection, message,
               QStringLiteral("Message not sent: there is no member %1.").arg(message.Field(1)));
        return;
    }
    if (!MayMessage(own, *peer)) {
        connection.Log(QStringLiteral("refused: %1 takes no private messages from this member").arg(peer->Name));
        connection.Send(BuildWireMessage(u"RNotPrivateMsg", {peer->Name}));
        return;
    }
    if (ClientConnection *target = m_sessions.Find(peer->Id)) {
        target->Send(BuildWireMessage(u"PrivMsg", {own.Name, html, token}));
        // One who looks offline gets the message at once, but the sender is told what
        // everyone else sees.
        if (!Visible(peer->Id))
            connection.Send(BuildWireMessage(u"OfflineMsg", {peer->Name}));
        return;
    }
    const int waiting = m_held.Count(peer->Id);
    if (waiting < 0) {
        connection.Log(QStringLiteral("PrivMsg not stored: %1").arg(m_held.Error()));
        Status(connection, message, QStringLiteral("Message not sent: the server could not store it."));
        return;
    }
    if (waiting >= m_settings.MaxHeldPrivateMessages) {
        connection.Log(QStringLiteral("refused: %1 already has %2 messages waiting").arg(peer->Name).arg(waiting));
        Status(connection, message,
               QStringLiteral("Message not sent: %1 has too many messages waiting.").arg(peer->Name));
        return;
    }
    const int fromSender = m_held.CountFrom(peer->Id, own.Id);
    if (fromSender < 0) {
        connection.Log(QStringLiteral("PrivMsg not stored: %1").arg(m_held.Error()));
        Status(connection, message, QStringLiteral("Message not sent: the server could not store it."));
        return;
    }
    if (fromSender >= m_settings.MaxHeldPerSender) {
        connection.Log(QStringLiteral("refused: %1 already has %2 messages from this member waiting")
                           .arg(peer->Name)
                           .arg(fromSender));
        Status(connection, message,
               QStringLiteral("Message not sent: %1 already has %2 of your messages waiting.")
                   .arg(peer->Name)
                   .arg(fromSender));
        return;
    }
    if (!m_held.Add(peer->Id, own.Id, own.Name, html, token)) {
        connection.Log(QStringLiteral("PrivMsg not stored: %1").arg(m_held.Error()));
        Status(connection, message, QStringLiteral("Message not sent: the server could not store it."));
        return;
    }
    connection.Send(BuildWireMessage(u"OfflineMsg", {peer->Name}));
}

void PrivateMessageService::Receipt(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const std::optional<AccountRecord> sender = m_store.FindByName(message.Field(1));
    ClientConnection *target = sender ? m_sessions.Find(sender->Id) : nullptr;
    if (!target)
        return; // the sender has gone: nobody to tell
    // A member who takes nothing from this one gets no receipts from it either.
    if (!MayMessage(own, *sender))
        return;
    target->Send(BuildWireMessage(u"RRPrivMsg", {own.Name, message.Field(2)}));
}

void PrivateMessageService::Typing(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const std::optional<AccountRecord> peer = m_store.FindByName(message.Field(1));
    ClientConnection *target = peer ? m_sessions.Find(peer->Id) : nullptr;
    if (!target || !MayMessage(own, *peer))
        return;
    target->Send(BuildWireMessage(u"RtimerPrivatetyping", {own.Name, peer->Name, message.Field(4),
                                                           QStringLiteral("%1 is typing a message").arg(own.Name)}));
}

void PrivateMessageService::Buzz(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    if (!TakeRate(connection)) {
        connection.Log(QStringLiteral("refused: BuzzMessage faster than the private message rate"));
        return;
    }
    const std::optional<AccountRecord> peer = m_store.FindByName(message.Field(1));
    ClientConnection *target = peer ? m_sessions.Find(peer->Id) : nullptr;
    if (!target)
        return;
    if (!MayMessage(own, *peer)) {
        connection.Log(QStringLiteral("refused: %1 takes no buzz from this member").arg(peer->Name));
        return;
    }
    // The client shakes on a non-empty third field.
    target->Send(BuildWireMessage(u"RBuzzMessage", {own.Name, peer->Name, own.Name}));
}

void PrivateMessageService::GetPhoto(ClientConnection &connection, const WireMessage &message)
{
    // Photos are public details (GetUserIdDColor gives them too); an empty name tells
    // the client there is none. The member asked for is named back, so that the answer
    // reaches that member's window.
    const std::optional<AccountRecord> peer = m_store.FindByName(message.Field(1));
    connection.Send(BuildWireMessage(u"RGetPMUSERPhoto", {peer ? peer->Photo : QString(), message.Field(1)}));
}
