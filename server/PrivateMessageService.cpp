/*
 * Carries private-conversation traffic between members. PrivMsg checks the length and takes a
 * token from the sender's RequestRateLimiter in m_rates. If the peer is in the live directory it
 * delivers straight to the peer's connection; otherwise Hold runs the name lookup, the privacy
 * rule, the quota checks and the insert through MemberWrites, and reports a HoldResult back to the
 * sender. Receipts, typing notices and buzzes only go to peers who are logged in, each after
 * m_mayMessage agrees. GetPhoto answers from the live directory first, then from the AccountStore.
 */
#include "PrivateMessageService.h"

#include "AccountStore.h"
#include "ClientConnection.h"
#include "DatabaseFailure.h"
#include "LiveDirectory.h"
#include "MemberWrites.h"
#include "OfflineMessageStore.h"
#include "PrivacyService.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

#include <QElapsedTimer>

namespace {

// The client shows the 29th field of RPrivMsg in the status line of the window named
// by the 3rd.
constexpr int kStatusFields = 29;

// Builds an RPrivMsg of 29 fields. The first three echo the request's peer, own name and window
// token so the reply reaches that window, the last holds the text, and the fields between stay
// empty.
QByteArray Status(const QString &peer, const QString &own, const QString &token, const QString &text)
{
    QStringList fields(kStatusFields);
    fields[0] = peer;
    fields[1] = own;
    fields[2] = token;
    fields[kStatusFields - 1] = text;
    return BuildWireMessage(u"RPrivMsg", fields);
}

// What became of a message for a member who is not logged in.
struct HoldResult
{
    enum class Outcome { Held, NoMember, NotAccepted, Full, FullFromSender, Failed };
    Outcome Result = Outcome::Failed;
    qint64 PeerId = 0;
    QString PeerName; // as the account spells it
    // Full puts the recipient's total in Waiting; FullFromSender puts only the count from this
    // sender.
    int Waiting = 0;  // for Full and FullFromSender
    QString Error;    // for Failed
};

} // namespace

// Buckets are created on first use and start full, timed in milliseconds by the shared clock.
// With, say, PrivateMessagesPerSecond 2 and PrivateMessageBurst 5, five messages pass at once and
// then one more every 500 ms.
bool PrivateMessageService::TakeRate(ClientConnection &connection)
{
    const qint64 member = connection.CurrentSession()->Account.Id;
    auto it = m_rates.find(member);
    if (it == m_rates.end())
        it = m_rates.insert(member,
                            RequestRateLimiter(m_settings.PrivateMessagesPerSecond, m_settings.PrivateMessageBurst));
    return it->Take(m_clock.elapsed());
}

// Erasing a full bucket changes nothing for the member, since TakeRate would create the same full
// one. This keeps m_rates from holding every account that ever sent.
void PrivateMessageService::Prune()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_rates.begin(); it != m_rates.end();)
        it = it->Full(now) ? m_rates.erase(it) : std::next(it);
}

void PrivateMessageService::PrivMsg(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const QString html = message.Field(3);
    const QString token = message.Field(4);
    // The length is checked before the rate, so an overlong message spends no token. The token is
    // taken before the peer lookup, so a message to be held costs the same as one delivered.
    if (html.size() > m_settings.MaxPrivateMessageChars) {
        connection.Log(QStringLiteral("refused: PrivMsg of %1 characters").arg(html.size()));
        connection.Send(Status(message.Field(1), message.Field(2), token,
                               QStringLiteral("Message not sent: it is longer than %1 characters.")
                                   .arg(m_settings.MaxPrivateMessageChars)));
        return;
    }
    if (!TakeRate(connection)) {
        connection.Log(QStringLiteral("refused: PrivMsg faster than the private message rate"));
        connection.Send(Status(message.Field(1), message.Field(2), token,
                               QStringLiteral("Message not sent: you are sending too fast. Wait a moment.")));
        return;
    }
    // 0 means the name is not logged in, which also covers names with no account; Hold tells these
    // apart.
    const qint64 peerId = m_live.IdOfName(message.Field(1));
    if (peerId == 0) {
        Hold(connection, message);
        return;
    }
    const Session *peer = m_live.FindSession(peerId);
    if (!m_mayMessage(own.Id, peerId)) {
        connection.Log(QStringLiteral("refused: %1 takes no private messages from this member").arg(peer->Account.Name));
        connection.Send(BuildWireMessage(u"RNotPrivateMsg", {peer->Account.Name}));
        return;
    }
    // The sender's name comes from its account, not from the second field of the request.
    m_live.Find(peerId)->Send(BuildWireMessage(u"PrivMsg", {own.Name, html, token}));
    // One who looks offline gets the message at once, but the sender is told what
    // everyone else sees.
    if (!peer->Target().Online)
        connection.Send(BuildWireMessage(u"OfflineMsg", {peer->Account.Name}));
}

// Everything the database lambda needs is copied into locals first, so it captures values rather
// than the session or the message. The limits are those in force when the request arrived.
void PrivateMessageService::Hold(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 senderId = own.Id;
    const QString senderName = own.Name, peerName = message.Field(1), ownField = message.Field(2);
    const QString html = message.Field(3), token = message.Field(4);
    const int maxHeld = m_settings.MaxHeldPrivateMessages, maxPerSender = m_settings.MaxHeldPerSender;
    m_writes.Run<HoldResult>(
        connection,
        [=](DatabaseThread::Stores &stores) {
            using Outcome = HoldResult::Outcome;
            HoldResult result;
            auto failed = [&result](const QString &error) {
                result.Result = Outcome::Failed;
                result.Error = error;
                return result;
            };
            bool read = false;
            const std::optional<AccountRecord> peer = stores.Accounts.FindByName(peerName, &read);
            if (!read)
                return failed(stores.Accounts.Error());
            if (!peer) {
                result.Result = Outcome::NoMember;
                return result;
            }
            result.PeerId = peer->Id;
            result.PeerName = peer->Name;
            // This is the same chain as PrivacyService::MayContact: each read runs only after the
            // previous one produced a value, and a missing value becomes Failed.
            const std::optional<bool> blocked = stores.Contacts.IsBlocked(peer->Id, senderId);
            const std::optional<int> level = blocked ? stores.Contacts.PrivacyLevel(peer->Id) : std::nullopt;
            const std::optional<bool> lists = level ? stores.Contacts.Lists(peer->Id, senderId) : std::nullopt;
            if (!lists)
                return failed(stores.Contacts.Error());
            if (!PrivacyService::Allows(*blocked, *level, *lists, PrivacyService::Contact::Message)) {
                result.Result = Outcome::NotAccepted;
                return result;
            }
            // A negative count is a failed read. The total limit is checked before the per-sender
            // one: with MaxHeldPrivateMessages 50 and 50 waiting, the answer is Full whatever this
            // sender has queued.
            const int waiting = stores.Held.Count(peer->Id);
            if (waiting < 0)
                return failed(stores.Held.Error());
            if (waiting >= maxHeld) {
                result.Result = Outcome::Full;
                result.Waiting = waiting;
                return result;
            }
            const int fromSender = stores.Held.CountFrom(peer->Id, senderId);
            if (fromSender < 0)
                return failed(stores.Held.Error());
            if (fromSender >= maxPerSender) {
                result.Result = Outcome::FullFromSender;
                result.Waiting = fromSender;
                return result;
            }
            // The message is stored only after every check passes, under the sender's account
            // name.
            if (!stores.Held.Add(peer->Id, senderId, senderName, html, token))
                return failed(stores.Held.Error());
            result.Result = Outcome::Held;
            return result;
        },
        [=, this](ClientConnection *sender, const HoldResult &result) {
            using Outcome = HoldResult::Outcome;
            // The notice runs whenever a message was held, even if the sender has disconnected, so
            // a recipient who logged in meanwhile can be told.
            if (result.Result == Outcome::Held)
                m_heldNotice(result.PeerId);
            if (!sender)
                return;
            // Status replies reuse the peer and window fields exactly as the sender wrote them.
            auto status = [&](const QString &text) { sender->Send(Status(peerName, ownField, token, text)); };
            switch (result.Result) {
            case Outcome::Held:
                // Held reads to the sender like delivery to someone offline, using the name as the
                // account spells it.
                sender->Send(BuildWireMessage(u"OfflineMsg", {result.PeerName}));
                break;
            case Outcome::NoMember:
                sender->Log(QStringLiteral("refused: PrivMsg to unknown member %1").arg(LogSafe(peerName)));
                status(QStringLiteral("Message not sent: there is no member %1.").arg(peerName));
                break;
            case Outcome::NotAccepted:
                sender->Log(
                    QStringLiteral("refused: %1 takes no private messages from this member").arg(result.PeerName));
                sender->Send(BuildWireMessage(u"RNotPrivateMsg", {result.PeerName}));
                break;
            case Outcome::Full:
                sender->Log(QStringLiteral("refused: %1 already has %2 messages waiting")
                                .arg(result.PeerName)
                                .arg(result.Waiting));
                status(QStringLiteral("Message not sent: %1 has too many messages waiting.").arg(result.PeerName));
                break;
            case Outcome::FullFromSender:
                sender->Log(QStringLiteral("refused: %1 already has %2 messages from this member waiting")
                                .arg(result.PeerName)
                                .arg(result.Waiting));
                status(QStringLiteral("Message not sent: %1 already has %2 of your messages waiting.")
                           .arg(result.PeerName)
                           .arg(result.Waiting));
                break;
            case Outcome::Failed:
                sender->Log(QStringLiteral("PrivMsg not stored: %1").arg(result.Error));
                status(QStringLiteral("Message not sent: the server could not store it."));
                break;
            }
        });
}

// Only a sender still logged in gets a receipt. The second field is that sender's window token,
// passed back unchanged.
void PrivateMessageService::Receipt(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 senderId = m_live.IdOfName(message.Field(1));
    if (senderId == 0)
        return; // the sender has gone: nobody to tell
    // A member who takes nothing from this one gets no receipts from it either.
    if (!m_mayMessage(own.Id, senderId))
        return;
    m_live.Find(senderId)->Send(BuildWireMessage(u"RRPrivMsg", {own.Name, message.Field(2)}));
}

void PrivateMessageService::Typing(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const qint64 peerId = m_live.IdOfName(message.Field(1));
    // Typing notices are dropped silently, with no log and no reply, when the peer is away or
    // refuses.
    if (peerId == 0 || !m_mayMessage(own.Id, peerId))
        return;
    const QString &peerName = m_live.FindSession(peerId)->Account.Name;
    // The peer's name is taken from its account, and the fourth field is the window token.
    m_live.Find(peerId)->Send(BuildWireMessage(u"RtimerPrivatetyping", {own.Name, peerName, message.Field(4),
                                                                       QStringLiteral("%1 is typing a message").arg(own.Name)}));
}

void PrivateMessageService::Buzz(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    // Buzzes share the message budget. The token is taken before the peer lookup, so a buzz at
    // someone who is away still costs one.
    if (!TakeRate(connection)) {
        connection.Log(QStringLiteral("refused: BuzzMessage faster than the private message rate"));
        return;
    }
    const qint64 peerId = m_live.IdOfName(message.Field(1));
    if (peerId == 0)
        return;
    const QString &peerName = m_live.FindSession(peerId)->Account.Name;
    if (!m_mayMessage(own.Id, peerId)) {
        connection.Log(QStringLiteral("refused: %1 takes no buzz from this member").arg(peerName));
        return;
    }
    // The client shakes on a non-empty third field.
    m_live.Find(peerId)->Send(BuildWireMessage(u"RBuzzMessage", {own.Name, peerName, own.Name}));
}

void PrivateMessageService::GetPhoto(ClientConnection &connection, const WireMessage &message)
{
    // Photos are public details (GetUserIdDColor gives them too); an empty name tells
    // the client there is none. The member asked for is named back, so that the answer
    // reaches that member's window.
    const QString name = message.Field(1);
    // A logged-in member's photo comes from its session without touching the database.
    if (const qint64 peerId = m_live.IdOfName(name)) {
        connection.Send(BuildWireMessage(u"RGetPMUSERPhoto", {m_live.FindSession(peerId)->Account.Photo, name}));
        return;
    }
    bool read = false;
    const std::optional<AccountRecord> peer = m_store.FindByName(name, &read);
    if (!read) {
        // No answer rather than a wrong one: the window keeps no photo.
        DatabaseFailure::Log(connection, message.Command, m_store.Error());
        return;
    }
    // An unknown name gets an empty photo, and the name is returned as asked, not as the account
    // spells it.
    connection.Send(BuildWireMessage(u"RGetPMUSERPhoto", {peer ? peer->Photo : QString(), name}));
}
