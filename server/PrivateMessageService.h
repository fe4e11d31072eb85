#pragma once

#include "RequestRateLimiter.h"

#include <QHash>
#include <QString>

#include <functional>

class AccountStore;
class ClientConnection;
class LiveDirectory;
class MemberWrites;
class QElapsedTimer;
struct ServerSettings;
struct WireMessage;

// Private conversations: messages, receipts, typing notices and buzzes between two
// members, messages held for members who are away, and the peer's photo. Between two
// members logged in everything is answered from the live directory; only a message
// for a member who is away goes to the database (on its thread).
class PrivateMessageService
{
public:
    // Whether the member senderId may send private messages, typing notices and
    // buzzes to peerId (privacy level and block list).
    using MayMessageCheck = std::function<bool(qint64 senderId, qint64 peerId)>;
    // A message has been held for recipientId (who may have logged in meanwhile).
    using HeldNotice = std::function<void(qint64 recipientId)>;

    PrivateMessageService(const ServerSettings &settings, AccountStore &store, LiveDirectory &live,
                          MemberWrites &writes, const QElapsedTimer &clock, MayMessageCheck mayMessage,
                          HeldNotice held)
        : m_settings(settings), m_store(store), m_live(live), m_writes(writes), m_clock(clock),
          m_mayMessage(std::move(mayMessage)), m_heldNotice(std::move(held))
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
    // A message for a member who is not logged in: checked and stored on the database
    // thread.
    void Hold(ClientConnection &connection, const WireMessage &message);
    bool TakeRate(ClientConnection &connection);

    const ServerSettings &m_settings;
    AccountStore &m_store;
    LiveDirectory &m_live;
    MemberWrites &m_writes;
    const QElapsedTimer &m_clock;
    MayMessageCheck m_mayMessage;
    HeldNotice m_heldNotice;
    // The message and buzz budget of each member, by account id: it outlives the
    // connection, so that logging in again does not refill it.
    QHash<qint64, RequestRateLimiter> m_rates;
};
