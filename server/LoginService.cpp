/*
 * Runs a login as a chain of steps linked by connection id, because the connection may close while
 * a step waits. Login checks the throttle and may delay, LookUp reads the account, the hasher
 * checks the password asynchronously, and Checked hands the attempt to Banned, Complete or Fail.
 * Each step finds the connection again through m_find and stops quietly when it is gone. Fail,
 * Banned, Broken and Complete each end the attempt by clearing busy and flushing presence.
 */
#include "LoginService.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ClientConnection.h"
#include "PasswordHasher.h"
#include "PresenceService.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "LiveDirectory.h"
#include "WireMessage.h"

#include <QDateTime>
#include <QTimer>

namespace {

LoginThrottle::Policy ThrottlePolicy(const ServerSettings &settings)
{
    LoginThrottle::Policy policy;
    policy.SlowAfter = settings.SlowAfterFailures;
    policy.SlowDelayMs = settings.SlowDelayMs;
    // Both refusal thresholds are raised to at least 1, so a setting of 0 or below acts as 1 and
    // the first failure starts a refusal.
    policy.RefuseAfter = qMax(1, settings.RefuseAfterFailures);
    policy.AddressRefuseAfter = qMax(1, settings.AddressRefuseAfterFailures);
    policy.RefuseMs = settings.RefuseSeconds * 1000;
    return policy;
}

QByteArray Refusal(const QString &reason)
{
    return BuildWireMessage(u"RLogin", {QStringLiteral("NO"), reason});
}

} // namespace

LoginService::LoginService(const ServerSettings &settings, AccountStore &store, ContactStore &contacts,
                           PasswordHasher &hasher, LiveDirectory &sessions, PresenceService &presence,
                           const QElapsedTimer &clock, QObject *context, FindConnection findConnection)
    : m_settings(settings), m_store(store), m_contacts(contacts), m_hasher(hasher), m_sessions(sessions),
      m_presence(presence),
      m_clock(clock), m_context(context), m_find(std::move(findConnection)),
      m_throttle(ThrottlePolicy(settings))
{
}

void LoginService::Login(ClientConnection &connection, const WireMessage &message)
{
    if (connection.CurrentSession()) {
        connection.Log(QStringLiteral("refused: Login on a connection that is logged in"));
        return;
    }
    // The automatic re-login sends four fields, the last a blank; the fresh one 13.
    const Attempt attempt{connection.Id(), message.Field(1), message.Field(2),
                          message.FieldCount <= 5 && message.Field(4) == u" " ? QStringLiteral("automatic")
                                                                              : QStringLiteral("fresh")};
    const LoginThrottle::Verdict verdict =
        m_throttle.Check(AccountRules::NameKey(attempt.Name), connection.PeerAddress(), m_clock.elapsed());
    if (verdict.Refused != LoginThrottle::Refusal::None) {
        connection.Log(QStringLiteral("refused: login as %1 after repeated failures %2")
                           .arg(LogSafe(attempt.Name), verdict.Refused == LoginThrottle::Refusal::NameAtAddress
                                                           ? QStringLiteral("of this name from this address")
                                                           : QStringLiteral("from this address")));
        // A refused attempt gets WAIT at once, reaches neither the database nor the hasher, and
        // adds no failure to the counts.
        connection.Send(Refusal(QStringLiteral("WAIT")));
        return;
    }
    // Later requests wait until this login is decided.
    connection.SetBusy(true);
    if (verdict.DelayMs > 0) {
        connection.Log(QStringLiteral("login as %1 slowed by %2 ms after failures")
                           .arg(LogSafe(attempt.Name))
                           .arg(verdict.DelayMs));
        // The delayed step captures the attempt by value, not the connection, so a connection
        // closed during the delay is simply not found by LookUp.
        QTimer::singleShot(verdict.DelayMs, m_context, [this, attempt] { LookUp(attempt); });
        return;
    }
    LookUp(attempt);
}

void LoginService::LookUp(const Attempt &attempt)
{
    ClientConnection *connection = m_find(attempt.ConnectionId);
    if (!connection)
        return;
    bool read = false;
    // The read flag separates a database failure, sent to Broken and not counted, from an unknown
    // name, which is a counted NAME failure.
    const std::optional<AccountRecord> account = m_store.FindByName(attempt.Name, &read);
    if (!read) {
        Broken(*connection, attempt, m_store.Error());
        return;
    }
    if (!account) {
        Fail(*connection, attempt, QStringLiteral("NAME"), QStringLiteral("unknown name"));
        return;
    }
    m_hasher.VerifyAsync(account->PasswordHash, attempt.Password, m_context,
                         [this, attempt, account = *account](bool ok) { Checked(attempt, account, ok); });
}

void LoginService::Checked(const Attempt &attempt, const AccountRecord &account, bool ok)
{
    ClientConnection *connection = m_find(attempt.ConnectionId);
    if (!connection)
        return;
    // A ban applies only with the right password and lasts BanSeconds from BannedAt: BannedAt 1000
    // with BanSeconds 3600 refuses until 4600, after which the login completes. A wrong password
    // on a banned account is a plain PASS failure.
    if (ok && account.BannedAt > 0 && QDateTime::currentSecsSinceEpoch() < account.BannedAt + m_settings.BanSeconds)
        Banned(*connection, attempt, account);
    else if (ok)
        Complete(*connection, attempt, account);
    else
        Fail(*connection, attempt, QStringLiteral("PASS"), QStringLiteral("wrong password"));
}

void LoginService::Fail(ClientConnection &connection, const Attempt &attempt, const QString &answer,
                        const QString &reason)
{
    // Each failure counts against this name at this address and against the address. The refusal
    // it may start only extends the log line, because the client still gets NAME or PASS now and
    // WAIT on its next attempt.
    const LoginThrottle::Refusal refused =
        m_throttle.Failure(AccountRules::NameKey(attempt.Name), connection.PeerAddress(), m_clock.elapsed());
    QString throttled;
    if (refused == LoginThrottle::Refusal::NameAtAddress)
        throttled = QStringLiteral("; further logins refused for %1 s: this name from this address")
                        .arg(m_settings.RefuseSeconds);
    else if (refused == LoginThrottle::Refusal::Address)
        throttled = QStringLiteral("; further logins refused for %1 s: any name from this address")
                        .arg(m_settings.RefuseSeconds);
    connection.Log(QStringLiteral("refused: %1 login as %2: %3%4")
                       .arg(attempt.Kind, LogSafe(attempt.Name), reason, throttled));
    connection.Send(Refusal(answer));
    connection.SetBusy(false);
    m_presence.Flush();
}

void LoginService::Banned(ClientConnection &connection, const Attempt &attempt, const AccountRecord &account)
{
    // The password was right: this is no failure to count against the address.
    const QDateTime until = QDateTime::fromSecsSinceEpoch(account.BannedAt + m_settings.BanSeconds, Qt::UTC);
    connection.Log(QStringLiteral("refused: %1 login as %2: banned by %3 until %4")
                       .arg(attempt.Kind, account.Name, LogSafe(account.BannedBy), until.toString(Qt::ISODate)));
    connection.Send(BuildWireMessage(u"RSysShowMsg", {QStringLiteral("You are banned from Parlomex until %1 UTC.")
                                                          .arg(until.toString(QStringLiteral("yyyy-MM-dd HH:mm")))}) +
                    Refusal(QStringLiteral("BANNED")));
    connection.SetBusy(false);
    m_presence.Flush();
}

void LoginService::Broken(ClientConnection &connection, const Attempt &attempt, const QString &error)
{
    connection.Log(QStringLiteral("refused: %1 login as %2: database: %3").arg(attempt.Kind, LogSafe(attempt.Name), error));
    // Any word but NAME makes the client say the login failed, without offering a new
    // account.
    connection.Send(Refusal(QStringLiteral("ERROR")));
    connection.SetBusy(false);
    m_presence.Flush();
}

void LoginService::Complete(ClientConnection &connection, const Attempt &attempt,
                            const AccountRecord &account)
{
    // What the member has chosen about others is read before it counts as logged in,
    // so that no message reaches it past its own block list.
    QString error;
    std::optional<MemberLists> lists = MemberLists::Load(m_store, m_contacts, account.Id, &error);
    if (!lists) {
        Broken(connection, attempt, error);
        return;
    }
    // The counts are cleared only once the lists have loaded; a database failure there goes to
    // Broken and leaves earlier failures counted.
    m_throttle.Success(AccountRules::NameKey(account.Name), connection.PeerAddress());

    auto session = std::make_unique<Session>();
    session->Account = account;
    session->OwnRowText = account.Name;
    if (ClientConnection *older = m_sessions.Find(account.Id); older && older != &connection) {
        // The newer login takes over: the members who list this one keep their row and
        // see only what changes.
        std::unique_ptr<Session> previous = older->TakeSession();
        m_sessions.Remove(account.Id, older);
        if (previous)
            session->Shown = previous->Shown;
        older->Send(BuildWireMessage(u"AlreadyLogin", {}));
        older->Close(QStringLiteral("the member logged in again from %1").arg(connection.Peer()), true);
    }
    connection.StartSession(std::move(session));
    m_sessions.Add(account.Id, account.Name, &connection, std::move(*lists));
    connection.Log(QStringLiteral("logged in (%1)").arg(attempt.Kind));

    // The online count is read after Add, so it includes this member: with four others logged in,
    // it sends 5.
    connection.Send(Accepted(account, attempt.Password) +
                    BuildWireMessage(u"RGetUsersOnlineCount", {QString::number(m_sessions.Count())}));
    m_presence.MarkDirty(*connection.CurrentSession());
    connection.SetBusy(false);
    m_presence.Flush();
}

QByteArray LoginService::Accepted(const AccountRecord &account, const QString &password) const
{
    // The answer always has nineteen fields; those left unset (10, 11 and 13 to 16) go out empty.
    QStringList fields(19);
    fields[0] = QStringLiteral("OK");
    fields[1] = account.Name;
    fields[2] = password; // the client keeps it for its automatic re-login
    fields[3] = account.Country;
    fields[4] = QString::number(account.Level);
    fields[5] = account.Age > 0 ? QString::number(account.Age) : QString();
    // Each switch is on when the whole site or the member's own restrictions have it.
    QString restrictions = m_settings.Restrictions.leftJustified(4, u'0', true);
    for (int i = 0; i < 4; ++i)
        if (i < account.SiteRestrictions.size() && account.SiteRestrictions.at(i) == u'1')
            restrictions[i] = u'1';
    fields[6] = restrictions;
    fields[7] = QString::number(account.Colour);
    fields[8] = QString::number(m_voicePort);
    fields[9] = QString::number(m_videoPort);
    fields[12] = m_settings.BlockedCaption;
    fields[17] = account.IconIndex;
    fields[18] = QString::number(account.Id);
    return BuildWireMessage(u"RLogin", fields);
}

void LoginService::ConnectionClosed(ClientConnection &connection)
{
    Session *session = connection.CurrentSession();
    // Remove refuses when a newer login holds the account, so the close of a replaced connection
    // logs no logout and sends no presence change.
    if (!session || !m_sessions.Remove(session->Account.Id, &connection))
        return;
    connection.Log(QStringLiteral("logged out"));
    m_presence.LoggedOut(*session);
}
