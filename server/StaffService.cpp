/*
 * Answers the staff panel's four requests, each given the sender's connection and its parsed
 * message. Every method asks RoomRights first, finds the member or room in the live directories or
 * the account store, and replies on the same connection. Ban and confirmation queue their database
 * writes on the database thread and change an online member's session at once, so neither the
 * reply nor the live state waits for the store.
 */
#include "StaffService.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "LiveDirectory.h"
#include "ModerationService.h"
#include "ModerationStore.h"
#include "RoomDirectory.h"
#include "RoomRights.h"
#include "ServerLog.h"
#include "Session.h"
#include "WireMessage.h"

#include <QRegularExpression>

using ModerationRights::Action;

namespace {

// A found member's RGetSInfo reply carries this many fields, indices 0 to 38; those not filled
// below stay empty strings.
constexpr int kUserInfoFields = 39;
// Counted after trimming, in the UTF-16 units QString::size counts.
constexpr int kMaxBanReasonChars = 250;

// Allows at most 18 digits, so toLongLong cannot overflow: the largest, 999,999,999,999,999,999,
// is below the qint64 limit of about 9.22e18. A sign, a space or a 19th digit fails the match.
bool IsNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch();
}

// Wraps text as a one-field RSysShowMsg, the form in which refusals and confirmations are shown to
// the sender.
QByteArray SysMessage(const QString &text)
{
    return BuildWireMessage(u"RSysShowMsg", {text});
}

} // namespace

StaffService::StaffService(RoomDirectory &directory, LiveDirectory &sessions, ModerationService &moderation,
                           DatabaseThread &database, const RoomRights &rights)
    : m_directory(directory), m_sessions(sessions), m_moderation(moderation), m_database(database),
      m_rights(rights)
{
}

// Field 2 chooses the key: "2" takes field 1 as an account id, anything else as a name. The answer
// is one RGetSInfo holding "NO" when nothing matches, or else the fields filled from the stored
// account and, when the member is online, from its session.
void StaffService::GetUserInfo(ClientConnection &connection, const WireMessage &message)
{
    if (!m_rights.Allow(connection, message.Command, Action::StaffLookup, nullptr))
        return;
    std::optional<AccountRecord> account;
    // An id that fails IsNumber leaves account empty, so the reply is "NO" without any database
    // read.
    if (message.Field(2) == u"2") {
        if (IsNumber(message.Field(1)))
            account = AccountStore(m_moderation.Connection()).FindById(message.Field(1).toLongLong());
    } else {
        account = m_moderation.AccountNamed(message.Field(1).trimmed());
    }
    if (!account) {
        connection.Send(BuildWireMessage(u"RGetSInfo", {QStringLiteral("NO")}));
        return;
    }
    QStringList fields(kUserInfoFields);
    fields[0] = account->Name;
    // Stays OFFLINE unless a live connection is found below; an invisible member is shown to staff
    // as INV rather than hidden.
    fields[7] = QStringLiteral("OFFLINE");
    fields[9] = QString::number(account->Colour);
    fields[10] = QString::number(account->Level);
    fields[31] = QString::number(account->Id);
    fields[38] = account->ConfirmedBy;
    if (ClientConnection *online = m_sessions.Find(account->Id)) {
        const Session &session = *online->CurrentSession();
        fields[7] = session.Presence.Invisible ? QStringLiteral("INV") : session.Presence.Status;
        fields[8] = online->PeerAddress();
        // Only the first room the connection is in is reported, its number in field 11 and its
        // name in field 12; a member in no room leaves both empty.
        const QList<qint64> rooms = m_directory.RoomsOf(online->Id());
        if (const LiveRoom *room = rooms.isEmpty() ? nullptr : m_directory.Room(rooms.first())) {
            fields[11] = QString::number(room->Record.Number);
            fields[12] = room->Record.Name;
        }
    }
    // Only the first owned room is reported; its name fills both field 33 and field 35.
    const QList<LiveRoom *> owned = m_directory.RoomsOwnedBy(account->Id);
    if (!owned.isEmpty()) {
        fields[33] = owned.first()->Record.Name;
        fields[35] = owned.first()->Record.Name;
        fields[36] = QString::number(owned.first()->Record.Number);
    }
    connection.Log(QStringLiteral("looked up member %1").arg(account->Name));
    connection.Send(BuildWireMessage(u"RGetSInfo", fields));
}

// By number ("2"), every room of every category and subcategory is scanned, comparing the number's
// decimal text with the trimmed field, and the last match wins; otherwise the room is taken by
// name. A found room is answered with one RGetSGInfo, then one RViewSGInfo per super appointee and
// one RViewSGadminInfo per other appointee, all in a single send.
void StaffService::GetRoomInfo(ClientConnection &connection, const WireMessage &message)
{
    if (!m_rights.Allow(connection, message.Command, Action::StaffLookup, nullptr))
        return;
    LiveRoom *room = nullptr;
    if (message.Field(2) == u"2") {
        for (const RoomCategory &category : m_directory.Categories())
            for (const RoomSubCategory &sub : m_directory.SubCategoriesOf(category.Id))
                for (LiveRoom *candidate : m_directory.RoomsIn(sub.Id))
                    if (QString::number(candidate->Record.Number) == message.Field(1).trimmed())
                        room = candidate;
    } else {
        room = m_directory.RoomNamed(message.Field(1).trimmed());
    }
    if (!room) {
        connection.Send(BuildWireMessage(u"RGetSGInfo", {QStringLiteral("NO")}));
        return;
    }
    const RoomRecord &r = room->Record;
    // Only status "1" counts as open, and only then is the owner repeated in the ninth field; an
    // OwnerId of 0 or below sends an empty id.
    const bool open = r.Status == u"1";
    QByteArray answer = BuildWireMessage(
        u"RGetSGInfo", {m_directory.CategoryNameOf(r), QString::number(r.Number), r.Name, QString(),
                        QString(), r.Owner, r.OwnerId > 0 ? QString::number(r.OwnerId) : QString(), r.Status,
                        open ? r.Owner : QString(), r.Welcome});
    QStringList supers, admins;
    // Each appointee goes to one list by its Super flag; both lists are sorted ignoring case, so
    // the reply's order does not follow the order of Appointed.
    for (const RoomAppointment &appointment : std::as_const(room->Moderation.Appointed))
        (appointment.Super ? supers : admins) << appointment.Name;
    supers.sort(Qt::CaseInsensitive);
    admins.sort(Qt::CaseInsensitive);
    for (const QString &name : std::as_const(supers))
        answer += BuildWireMessage(u"RViewSGInfo", {name});
    for (const QString &name : std::as_const(admins))
        answer += BuildWireMessage(u"RViewSGadminInfo", {name});
    connection.Log(QStringLiteral("looked up room %1").arg(r.Name));
    connection.Send(answer);
}

void StaffService::Ban(ClientConnection &connection, const WireMessage &message)
{
    // The member is looked up before the rights check so that the check can be given the target's
    // id, name and level. With no such member the check runs without a target, and only a sender
    // it allows is told the name is unknown.
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(2).trimmed());
    if (!target) {
        if (m_rights.Allow(connection, message.Command, Action::SiteBan, nullptr)) {
            connection.Log(
                QStringLiteral("refused: AddBanList of no member %1").arg(LogSafe(message.Field(2))));
            connection.Send(
                SysMessage(QStringLiteral("There is no member %1.").arg(message.Field(2).trimmed())));
        }
        return;
    }
    if (!m_rights.Allow(connection, message.Command, Action::SiteBan, nullptr,
                        {target->Id, target->Name, target->Level}))
        return;
    const QString reason = message.Field(4).trimmed();
    // A reason of 251 or more characters after trimming refuses the ban before anything is stored.
    if (reason.size() > kMaxBanReasonChars) {
        connection.Log(QStringLiteral("refused: AddBanList of %1: the reason is too long").arg(target->Name));
        connection.Send(
            SysMessage(QStringLiteral("The reason may be at most %1 characters.").arg(kMaxBanReasonChars)));
        return;
    }
    const QString by = connection.CurrentSession()->Account.Name;
    // One timestamp serves both the stored ban and the online session's BannedAt, so the two
    // agree.
    const qint64 id = target->Id, at = RoomRights::Now();
    const QString roomKey = AccountRules::NameKey(message.Field(5).trimmed());
    // The write runs later on the database thread, so every value is captured by copy. A failure
    // there is only logged, after the sender has already been told the ban was made.
    m_database.Post([id, at, by, reason, roomKey](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.Ban(id, at, by, reason, roomKey))
            LogLine(QStringLiteral("moderation: storing the ban of account %1 failed: %2")
                        .arg(id)
                        .arg(store.Error()));
    });
    connection.Log(QStringLiteral("banned %1").arg(target->Name));
    connection.Send(BuildWireMessage(u"RAddBanList",
                                     {QStringLiteral("%1 has been banned for 24 hours.").arg(target->Name)}));
    // An online target is dealt with at once rather than after the store: BannedAt is set on its
    // session, it is bounced from every room, and its connection is closed.
    if (ClientConnection *online = m_sessions.Find(id)) {
        online->CurrentSession()->Account.BannedAt = at;
        m_moderation.BounceEverywhere(id, by);
        online->Close(QStringLiteral("banned by %1").arg(by), true);
    }
}

void StaffService::Confirm(ClientConnection &connection, const WireMessage &message)
{
    // Unlike Ban, the rights check comes first and is given no target member.
    if (!m_rights.Allow(connection, message.Command, Action::ConfirmAccount, nullptr))
        return;
    const std::optional<AccountRecord> target = m_moderation.AccountNamed(message.Field(1).trimmed());
    if (!target) {
        connection.Log(QStringLiteral("refused: UpdateconfirmationStatus of no member %1")
                           .arg(LogSafe(message.Field(1))));
        connection.Send(SysMessage(QStringLiteral("There is no member %1.").arg(message.Field(1).trimmed())));
        return;
    }
    const QString by = connection.CurrentSession()->Account.Name;
    const qint64 id = target->Id;
    m_database.Post([id, by](DatabaseThread::Stores &stores) {
        ModerationStore store(stores.Accounts.Connection());
        if (!store.Confirm(id, by))
            LogLine(QStringLiteral("moderation: storing the confirmation of account %1 failed: %2")
                        .arg(id)
                        .arg(store.Error()));
    });
    // An online member's session takes the confirmer's name at once, without waiting for the
    // queued write.
    if (Session *session = m_sessions.FindSession(id))
        session->Account.ConfirmedBy = by;
    connection.Log(QStringLiteral("confirmed %1").arg(target->Name));
    connection.Send(SysMessage(QStringLiteral("The account %1 is confirmed.").arg(target->Name)));
}
