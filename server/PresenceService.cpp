/*
 * Tracks what each logged-in member asks to show and passes changes on to the members who list it.
 * Each handler edits the session's Presence fields and calls MarkDirty, which queues the account
 * in m_dirty. Flush later compares the session's Target() with the Shown value that watchers last
 * received; on a difference it stores the new value, and Publish sends one sealed frame to every
 * connected watcher. LoggedOut takes the account off the queue and publishes a change to the
 * default ShownPresence. Each handler dereferences CurrentSession(), so it needs a connection that
 * has a session.
 */
#include "PresenceService.h"

#include "ClientConnection.h"
#include "ContactMessages.h"
#include "ServerLog.h"
#include "LiveDirectory.h"
#include "WireCodec.h"
#include "WireMessage.h"

namespace {

constexpr qsizetype kMaxMessageLength = 100;

} // namespace

// Keeps only printable characters other than brackets, then trims and cuts to kMaxMessageLength
// UTF-16 units. For example "  [away\tnow] x" trims to "[away\tnow] x". That text does not end in
// ']', so no outer pair is removed, and the loop drops both brackets and the tab, giving "awaynow
// x". The final trim removes spaces left exposed by dropped characters.
QString PresenceService::CleanMessage(const QString &text)
{
    QString message = text.trimmed();
    if (message.startsWith(u'[') && message.endsWith(u']'))
        message = message.mid(1, message.size() - 2);
    QString clean;
    for (const QChar c : message)
        if (c.isPrint() && c != u'[' && c != u']')
            clean += c;
    return clean.trimmed().left(kMaxMessageLength);
}

// An account without a live session reads as the default ShownPresence, the same value LoggedOut
// publishes.
ShownPresence PresenceService::ShownOf(qint64 accountId) const
{
    const Session *session = m_sessions.FindSession(accountId);
    return session ? session->Shown : ShownPresence{};
}

// The Dirty flag keeps an account in m_dirty at most once between flushes, so several requests
// handled together cost one queue entry.
void PresenceService::MarkDirty(Session &session)
{
    if (!session.Dirty) {
        session.Dirty = true;
        m_dirty << session.Account.Id;
    }
}

void PresenceService::MakeOnline(ClientConnection &connection, const WireMessage &)
{
    Session &session = *connection.CurrentSession();
    session.Presence.Online = true;
    MarkDirty(session);
}

void PresenceService::MakeOffline(ClientConnection &connection, const WireMessage &)
{
    Session &session = *connection.CurrentSession();
    session.Presence.Online = false;
    MarkDirty(session);
}

void PresenceService::SetDoNotDisturb(ClientConnection &connection, const WireMessage &message)
{
    // "0" online, "1" invisible, "2" do not disturb; SET_STATUS follows with the word,
    // but the choice already decides what the others may see.
    static const QStringList kStatuses{QStringLiteral("ONLINE"), QStringLiteral("INV"),
                                       QStringLiteral("DND")};
    const QString value = message.Field(2);
    // Only a single character is accepted, and its code minus '0' is the index. "2" gives 2 (DND),
    // while "12", "" and any character other than 0 to 2 fall outside 0..2 and are refused.
    const qsizetype choice = value.size() == 1 ? qsizetype(value.at(0).unicode()) - u'0' : -1;
    if (choice < 0 || choice >= kStatuses.size()) {
        connection.Log(QStringLiteral("refused: addDntDistrubStatus with %1").arg(LogSafe(value)));
        return;
    }
    Session &session = *connection.CurrentSession();
    session.Presence.Invisible = choice == 1;
    session.Presence.Status = kStatuses.at(choice);
    MarkDirty(session);
}

void PresenceService::SetStatus(ClientConnection &connection, const WireMessage &message)
{
    const QString word = message.Field(2);
    QString status;
    // Status only ever holds ONLINE, AWAY, DND or INV, because both spellings of invisible are
    // stored as INV.
    if (word == u"ONLINE" || word == u"AWAY" || word == u"DND")
        status = word;
    else if (word == u"INVISIBLE" || word == u"INV")
        status = QStringLiteral("INV"); // the word the client draws
    else {
        connection.Log(QStringLiteral("refused: SET_STATUS with %1").arg(LogSafe(word)));
        return;
    }
    Session &session = *connection.CurrentSession();
    session.Presence.Status = status;
    session.Presence.Invisible = status == u"INV";
    // The member's own row changes at once on its own connection; the members who list it wait for
    // Flush.
    connection.Send(ContactMessages::SetStatus(session.OwnRowText, status));
    MarkDirty(session);
}

void PresenceService::ChangeMessage(ClientConnection &connection, const WireMessage &message)
{
    Session &session = *connection.CurrentSession();
    // A third field asks for the plain name again ("OriginalAgain"); the display name
    // itself is never taken from the client, or a member could show as someone else.
    session.Presence.Message = message.Field(3).isEmpty() ? CleanMessage(message.Field(2)) : QString();
    // OwnRow carries both the old and the new text, so it is built before OwnRowText is
    // overwritten. An unchanged display sends nothing, but the session is still marked.
    const QString display = session.Display();
    if (display != session.OwnRowText) {
        connection.Send(ContactMessages::OwnRow(session.Account.Name, session.OwnRowText, display));
        session.OwnRowText = display;
    }
    MarkDirty(session);
}

void PresenceService::AddCustomMessage(ClientConnection &connection, const WireMessage &message)
{
    Session &session = *connection.CurrentSession();
    session.Presence.Message = CleanMessage(message.Field(2));
    MarkDirty(session);
}

void PresenceService::ClearCustomMessage(ClientConnection &connection, const WireMessage &)
{
    Session &session = *connection.CurrentSession();
    session.Presence.Message.clear();
    MarkDirty(session);
}

// Dirty is cleared before the comparison, so a request handled later queues the account again.
// When one batch cancels out, for instance MakeOffline then MakeOnline from a member shown online,
// Target() equals Shown and nothing is published.
void PresenceService::Flush()
{
    while (!m_dirty.isEmpty()) {
        const qint64 accountId = m_dirty.takeFirst();
        Session *session = m_sessions.FindSession(accountId);
        if (!session || !session->Dirty)
            continue;
        session->Dirty = false;
        const ShownPresence target = session->Target();
        if (target == session->Shown)
            continue;
        const ShownPresence from = session->Shown;
        session->Shown = target;
        Publish(session->Account, from, target);
    }
}

// Clearing the flag and the queue entry stops a later Flush from publishing the ended session
// again.
void PresenceService::LoggedOut(Session &session)
{
    session.Dirty = false;
    m_dirty.removeAll(session.Account.Id);
    Publish(session.Account, session.Shown, ShownPresence{});
    session.Shown = ShownPresence{};
}

// An empty text from ForWatcher means nothing to send. A member that lists itself is skipped, and
// watchers without a live connection are passed over.
void PresenceService::Publish(const AccountRecord &account, const ShownPresence &from,
                              const ShownPresence &to)
{
    const QByteArray text = ContactMessages::ForWatcher(account, from, to);
    if (text.isEmpty())
        return;
    // Sealed once: every watcher receives the same frame.
    const QByteArray frame = SealRequest(text);
    for (const qint64 watcherId : m_sessions.WatchersOf(account.Id)) {
        if (watcherId == account.Id)
            continue;
        if (ClientConnection *watcher = m_sessions.Find(watcherId))
            watcher->SendFrame(frame);
    }
}
