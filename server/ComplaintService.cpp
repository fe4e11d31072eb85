/*
 * Answers two client requests about complaints. One turns a category, room and member named in the
 * message into numeric ids. The other checks a complaint's text and rate, stores it on the
 * database thread and confirms it. Each account gets its own RequestRateLimiter in m_budgets on
 * its first complaint, and Prune removes the ones that report themselves full.
 */
#include "ComplaintService.h"

#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "ModerationService.h"
#include "ModerationStore.h"
#include "RoomDirectory.h"
#include "RoomRights.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

#include <QElapsedTimer>

namespace {

constexpr int kMaxComplaintChars = 4000;
// A few complaints at once, then one a minute: enough for anyone with a reason.
constexpr double kComplaintBurst = 5;
// One per 60 seconds once the burst of 5 is used.
constexpr double kComplaintsPerSecond = 1.0 / 60;

} // namespace

ComplaintService::ComplaintService(RoomDirectory &directory, ModerationService &moderation,
                                   DatabaseThread &database, const QElapsedTimer &clock)
    : m_directory(directory), m_moderation(moderation), m_database(database), m_clock(clock)
{
}

void ComplaintService::GetWholeIds(ClientConnection &connection, const WireMessage &message)
{
    const LiveRoom *room = m_directory.RoomNamed(message.Field(2));
    const RoomCategory *category = m_directory.CategoryNamed(message.Field(1));
    // When the category field names nothing but the room is known, the room's own category is
    // used. Fields that resolve to nothing are sent empty, which keeps the four-field order:
    // category, room number, the caller's account id, member id. Needs a session on the
    // connection.
    if (!category && room)
        category = m_directory.CategoryNamed(m_directory.CategoryNameOf(room->Record));
    const std::optional<AccountRecord> member = m_moderation.AccountNamed(message.Field(4));
    connection.Send(
        BuildWireMessage(u"RGetWholeIds", {category ? QString::number(category->Id) : QString(),
                                           room ? QString::number(room->Record.Number) : QString(),
                                           QString::number(connection.CurrentSession()->Account.Id),
                                           member ? QString::number(member->Id) : QString()}));
}

void ComplaintService::Forward(ClientConnection &connection, const WireMessage &message)
{
    // Length is counted after trimming, so a text of spaces only is refused as empty.
    const QString text = message.Field(2).trimmed();
    if (text.isEmpty() || text.size() > kMaxComplaintChars) {
        connection.Log(QStringLiteral("refused: RComplainsForward of %1 characters").arg(text.size()));
        connection.Send(BuildWireMessage(
            u"RSysShowMsg",
            {QStringLiteral("A complaint must be 1 to %1 characters.").arg(kMaxComplaintChars)}));
        return;
    }
    const qint64 id = connection.CurrentSession()->Account.Id;
    auto budget = m_budgets.find(id);
    if (budget == m_budgets.end())
        budget = m_budgets.insert(id, RequestRateLimiter(kComplaintsPerSecond, kComplaintBurst));
    if (!budget->Take(m_clock.elapsed())) {
        connection.Log(QStringLiteral("refused: RComplainsForward too often"));
        connection.Send(BuildWireMessage(
            u"RSysShowMsg",
            {QStringLiteral("You have sent many complaints just now. Please wait a minute.")}));
        return;
    }
    // Taken here, so the stored time is when the complaint was accepted, not when the database
    // thread runs the job.
    const qint64 at = RoomRights::Now();
    // The lambda holds copies of id, text and time, not the connection. The answer below does not
    // wait for the store, so a failed write shows only in the log.
    m_database.Post([id, text, at](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.AddComplaint(id, text, at))
            LogLine(QStringLiteral("moderation: storing a complaint of account %1 failed: %2")
                        .arg(id)
                        .arg(store.Error()));
    });
    connection.Log(QStringLiteral("forwarded a complaint"));
    connection.Send(BuildWireMessage(
        u"RComplainsResult", {QStringLiteral("Your complaint has been received by the Parlomex staff.")}));
}

void ComplaintService::Prune()
{
    const qint64 now = m_clock.elapsed();
    // erase returns the following iterator, which keeps the loop valid while it removes entries.
    for (auto it = m_budgets.begin(); it != m_budgets.end();)
        it = it->Full(now) ? m_budgets.erase(it) : std::next(it);
}
