#pragma once

#include "RequestRateLimiter.h"

#include <QHash>
#include <QString>

#include <functional>

class AccountStore;
class ClientConnection;
class OfflineMessageStore;
class QElapsedTimer;
class SessionRegistry;
struct AccountRecord;
struct ServerSettings;
struct WireMessage;

// Private conversations: messages, receipts, typing notices and buzzes between two
// members, messages held for members who are away, and the peer's photo.
class PrivateMessageService
{
public:
    // Whether the member senderId may send private messages, typing notices and
    // buzzes to peerId (privacy level and block list).
    using MayMessageCheck = std::function<bool(qint64 senderId, qint64 peerId)>;

    PrivateMessageService(const ServerSettings &settings, AccountStore &store, OfflineMessageStore &held,
                          SessionRegistry &sessions, const QElapsedTimer &clock, MayMessageCheck mayMessage)
        : m_settings(settings), m_store(store), m_held(held), m_sessions(sessions), m_clock(clock),
          m_mayMessage(std::move(mayMessage))
    {
    }

    // PrivMsg: peer, own name, html, the sender's window token.
    void PrivMsg(ClientConnection &connection, const WireMessage &message);
    // RRPrivMsg: the member whose message arrived, that member's window token.
    void Receipt(ClientConnection &connection, const WireMessage &message);
    // timerPrivatetyping: peer, own name, empty, window token.
    void Typing(ClientConnection &connection, const WireMessage &message);
    // BuzzMessage: peer, own name, empty, window token.
    void Buzz(ClientConnection &connection, const WireMessage &message);
    // GetPMUSERPhoto: peer.
    void GetPhoto(ClientConnection &connection, const WireMessage &message);

    // Forgets the budgets that have refilled completely (a full budget is a new one).
    void Prune();

private:
    // Whether peer accepts private messages, typing notices and buzzes from sender.
    bool MayMessage(const AccountRecord &sender, const AccountRecord &peer) const;
    // The peer's connection when the peer shows as online to others.
    ClientConnection *Visible(qint64 accountId) const;
    bool TakeRate(ClientConnection &connection);
    void Status(ClientConnection &connection, const WireMessage &message, const QString &text);

    const ServerSettings &m_settings;
    AccountStore &m_store;
    OfflineMessageStore &m_held;
    SessionRegistry &m_sessions;
    const QElapsedTimer &m_clock;
    MayMessageCheck m_mayMessage;
    // The message and buzz budget of each member, by account id: it outlives the
    // connection, so that logging in again does not refill it.
    QHash<qint64, RequestRateLimiter> m_rates;
};
