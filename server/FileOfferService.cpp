/*
 * Relays file offers between logged-in members, and relays each offer's answer. Offer checks the
 * text lengths, refuses offers to oneself, charges the member's rate budget, and checks that the
 * peer is online and takes files from the member. It then records the (offerer, receiver) pair in
 * m_offered and forwards the offer. Answer passes a reply on only when it removes a matching pair,
 * so each recorded offer is answered at most once. ConnectionClosed drops the pairs of the closing
 * account, and Prune discards budgets that have refilled.
 */
#include "FileOfferService.h"

#include "ClientConnection.h"
#include "LiveDirectory.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

// The address as a peer connects to it: an IPv4 address written as IPv4 even when the
// listening socket reports it in its IPv6-mapped form.
QString ConnectableAddress(const QString &address)
{
    const QHostAddress host(address);
    bool v4 = false;
    const quint32 ip = host.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address;
}

bool IsPort(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // The pattern allows at most five digits, with no sign or spaces, so toInt cannot overflow.
    // The range check then refuses "0" and "70000" but takes "08080" as 8080.
    return digits.match(text).hasMatch() && text.toInt() >= 1 && text.toInt() <= 65535;
}

} // namespace

bool FileOfferService::TakeRate(qint64 member)
{
    // A member's budget is created on its first offer, with the private message rate and burst. It
    // is held in its own hash, so offers never spend the private messages' own budget.
    auto it = m_rates.find(member);
    if (it == m_rates.end())
        it = m_rates.insert(member,
                            RequestRateLimiter(m_settings.PrivateMessagesPerSecond, m_settings.PrivateMessageBurst));
    return it->Take(m_clock.elapsed());
}

void FileOfferService::Prune()
{
    const qint64 now = m_clock.elapsed();
    // A budget that is full is erased; TakeRate makes a new one the next time that member offers.
    for (auto it = m_rates.begin(); it != m_rates.end();)
        it = it->Full(now) ? m_rates.erase(it) : std::next(it);
}

void FileOfferService::Offer(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    const QString fileName = message.Field(3), sizeText = message.Field(4);
    // The length checks run before the rate is taken, so an oversized offer is refused without
    // spending budget.
    if (fileName.isEmpty() || fileName.size() > kMaxNameChars || sizeText.size() > kMaxSizeChars) {
        connection.Log(QStringLiteral("refused: PrivFile with a file name of %1 characters and a size of %2")
                           .arg(fileName.size())
                           .arg(sizeText.size()));
        return;
    }
    const qint64 peerId = m_live.IdOfName(message.Field(1));
    if (peerId == own.Id) {
        connection.Log(QStringLiteral("refused: PrivFile to the member itself"));
        return;
    }
    // The budget is taken before the online check, so offers to names that are not logged in also
    // spend it.
    if (!TakeRate(own.Id)) {
        connection.Log(QStringLiteral("refused: PrivFile faster than the private message rate"));
        connection.Send(BuildWireMessage(u"RSysShowMsg", {QStringLiteral("You are offering files too fast. Wait a moment.")}));
        return;
    }
    // IdOfName gives 0 for a name with no live session.
    if (peerId == 0) {
        connection.Log(QStringLiteral("refused: PrivFile to %1, who is not logged in").arg(LogSafe(message.Field(1))));
        connection.Send(BuildWireMessage(
            u"RSysShowMsg", {QStringLiteral("%1 is not online: the file was not offered.").arg(message.Field(1))}));
        return;
    }
    const QString peerName = m_live.FindSession(peerId)->Account.Name;
    if (!m_mayOffer(own.Id, peerId)) {
        connection.Log(QStringLiteral("refused: %1 takes no files from this member").arg(peerName));
        connection.Send(BuildWireMessage(
            u"RSysShowMsg", {QStringLiteral("%1 accepts files from their contact list only.").arg(peerName)}));
        return;
    }
    // The pairs form a set, so repeated offers to the same peer leave one pair, and one answer
    // clears it.
    m_offered.insert(Pair(own.Id, peerId));
    m_live.Find(peerId)->Send(BuildWireMessage(u"PrivFile", {own.Name, fileName, sizeText}));
}

void FileOfferService::Answer(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &own = connection.CurrentSession()->Account;
    // Any first field other than "NO", in any case, counts as acceptance, even an empty one.
    const bool accepted = message.Field(1).compare(QStringLiteral("NO"), Qt::CaseInsensitive) != 0;
    const QString port = message.Field(4);
    // The port is checked only for an acceptance, because a refusal carries none.
    if (accepted && !IsPort(port)) {
        connection.Log(QStringLiteral("refused: RPrivFile with the port %1").arg(LogSafe(port)));
        return;
    }
    const qint64 offererId = m_live.IdOfName(message.Field(2));
    ClientConnection *offerer = offererId ? m_live.Find(offererId) : nullptr;
    // Removing the pair consumes the offer: a second answer, or an answer to a member who offered
    // nothing, is refused.
    if (!offerer || !m_offered.remove(Pair(offererId, own.Id))) {
        connection.Log(QStringLiteral("refused: RPrivFile to %1, who offered no file").arg(LogSafe(message.Field(2))));
        return;
    }
    if (!accepted) {
        offerer->Send(BuildWireMessage(u"RPrivFile", {own.Name, QStringLiteral("NO")}));
        return;
    }
    // Where this member's connection comes from, not the address it names: the sender
    // connects there, so an answer cannot aim it at a third machine.
    offerer->Send(BuildWireMessage(
        u"RPrivFile", {own.Name, QStringLiteral("OK"), ConnectableAddress(connection.PeerAddress()), port}));
}

void FileOfferService::ConnectionClosed(ClientConnection &connection)
{
    const Session *session = connection.CurrentSession();
    if (!session || m_live.Find(session->Account.Id) != &connection)
        return; // a newer login holds the account and its offers
    const qint64 account = session->Account.Id;
    // The account's pairs are dropped whether it made the offer or received it.
    m_offered.removeIf([account](const Pair &pair) { return pair.first == account || pair.second == account; });
}
