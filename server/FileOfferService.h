#pragma once

#include "RequestRateLimiter.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <functional>

class ClientConnection;
class LiveDirectory;
class QElapsedTimer;
struct ServerSettings;
struct WireMessage;

// File offers between two members: the offer (PrivFile) goes to the peer when the peer
// is logged in and takes files from the member; the peer's answer (RPrivFile) goes
// back only to a member who offered it a file. The file itself never passes here: the
// two clients connect directly, the sender to the address this server sees for the
// receiver's own connection (a client cannot send the sender elsewhere).
class FileOfferService
{
public:
    // Whether the member senderId may offer files to receiverId (privacy level and
    // block list).
    using MayOfferCheck = std::function<bool(qint64 senderId, qint64 receiverId)>;

    FileOfferService(const ServerSettings &settings, LiveDirectory &live, const QElapsedTimer &clock,
                     MayOfferCheck mayOffer)
        : m_settings(settings), m_live(live), m_clock(clock), m_mayOffer(std::move(mayOffer))
    {
    }

    // PrivFile[peer, own name, file name, size text]
    void Offer(ClientConnection &connection, const WireMessage &message);
    // RPrivFile["OK", offering member, address, port] or RPrivFile["NO", offering member]
    void Answer(ClientConnection &connection, const WireMessage &message);

    // The member's offers, made and received, are forgotten.
    void ConnectionClosed(ClientConnection &connection);
    // Forgets the budgets that have refilled completely.
    void Prune();

    // The longest file name and size text an offer may carry.
    static constexpr int kMaxNameChars = 255;
    static constexpr int kMaxSizeChars = 32;

private:
    using Pair = QPair<qint64, qint64>; // (offering member, receiver)

    bool TakeRate(qint64 member);

    const ServerSettings &m_settings;
    LiveDirectory &m_live;
    const QElapsedTimer &m_clock;
    MayOfferCheck m_mayOffer;
    QSet<Pair> m_offered; // an offer waits for its answer
    // Offers open a window at the peer: each member's offers share the budget of its
    // private messages' size, kept apart from them.
    QHash<qint64, RequestRateLimiter> m_rates;
};
