/*
 * Handles the room commands clients send: joining and leaving, member lists, room details, private
 * room creation, links to a contact's room, admin code checks and the owner's panel. Rooms live in
 * memory in RoomDirectory. Each request is checked against RoomRules and the optional KeptOut and
 * Admit hooks, the directory is changed, and members are told through sealed frames that
 * SendToViewers filters by visibility. Database work runs through MemberWrites or the database
 * thread, and a QTimer polls the stored revision so the directory is read again when it moves.
 */
#include "RoomService.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ClientConnection.h"
#include "DatabaseFailure.h"
#include "EnvelopeKeys.h"
#include "LiveDirectory.h"
#include "MemberWrites.h"
#include "RoomDirectory.h"
#include "RoomFloor.h"
#include "RoomListing.h"
#include "RoomRules.h"
#include "RoomStore.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// The sub-category private rooms are made in and the category it belongs to, as the client's
// category tree names them.
const QString kPrivateRooms = QStringLiteral("Private Rooms");
const QString kPublicPrivateRooms = QStringLiteral("Public private Rooms");
constexpr int kMaxRoomNameChars = 100;
// Wrong lock words and admin codes: a few at once, then one every ten seconds.
constexpr double kGuessBurst = 5;
constexpr double kGuessesPerSecond = 0.1;

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Room broadcasts are sealed once with the shared key and the same frame is sent to each member.
QByteArray Seal(const QByteArray &wireText)
{
    return SealingKey::Shared().SealRequest(wireText);
}

QByteArray SysMessage(const QString &text)
{
    return BuildWireMessage(u"RSysShowMsg", {text});
}

// How a member's row looks in the room's user list.
QByteArray ChatOnLine(const LiveRoom &room, const RoomMember &member)
{
    // Field order is the client's: the eighth field is always "0", the ninth is empty, and an
    // invisible member carries "Inv".
    return BuildWireMessage(u"ChatOnLine",
                            {member.Name, room.Record.Name, Flag(member.Admin), QString::number(member.Level),
                             member.Restrictions, Flag(member.Hand), Flag(member.Mic), QStringLiteral("0"), QString(),
                             QString::number(member.Colour), member.Invisible ? QStringLiteral("Inv") : QString(),
                             member.FlagIndex});
}

// Refuses blank names, names over 100 characters, names with leading or trailing whitespace, and
// names with any control character. Example: " Lobby" fails because trimming changes it.
bool RoomNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty() || name.size() > kMaxRoomNameChars || name.trimmed() != name)
        return true;
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

RoomService::RoomService(const ServerSettings &settings, AccountStore &store, RoomDirectory &directory,
                         RoomListing &listing, LiveDirectory &live, MemberWrites &writes, const QElapsedTimer &clock,
                         MayInvite mayInvite)
    : m_settings(settings), m_store(store), m_directory(directory), m_listing(listing), m_live(live),
      m_writes(writes), m_clock(clock), m_mayInvite(std::move(mayInvite))
{
    // The interval never drops below 10 ms, so a zero or negative setting gives no zero interval;
    // Load only starts the timer when the setting is above zero.
    m_reload.setInterval(int(qMax(0.01, settings.RoomReloadSeconds) * 1000));
    QObject::connect(&m_reload, &QTimer::timeout, [this] { Reload(); });
}

// Must run before requests are served. It reads the revision before the contents, so a change
// landing between the two shows up as a new revision on the next Reload. A failure in either read,
// or a false OnDirectoryRead, fails the load and sets *error, which must not be null.
bool RoomService::Load(QString *error)
{
    RoomStore rooms(m_store.Connection());
    m_revision = rooms.Revision();
    std::optional<DirectoryContents> contents = rooms.Load();
    if (!m_revision || !contents) {
        *error = rooms.Error();
        return false;
    }
    m_directory.Replace(std::move(*contents));
    if (OnDirectoryRead && !OnDirectoryRead()) {
        *error = QStringLiteral("reading the rooms' moderation failed");
        return false;
    }
    if (m_settings.RoomReloadSeconds > 0)
        m_reload.start();
    return true;
}

// Driven by the timer: a failed revision read or an unchanged revision does nothing. m_revision
// only advances when the reread succeeds, so a failed read is tried again on the next tick.
void RoomService::Reload()
{
    RoomStore rooms(m_store.Connection());
    const std::optional<qint64> revision = rooms.Revision();
    if (!revision || revision == m_revision)
        return;
    if (ReadDirectory())
        m_revision = revision;
}

// Replaces the directory and runs OnDirectoryRead, whose result is ignored here, unlike in Load.
// Only codec and static text changes reach members, only in rooms with members, and each room's
// changes go out as one sealed frame.
bool RoomService::ReadDirectory()
{
    RoomStore rooms(m_store.Connection());
    std::optional<DirectoryContents> contents = rooms.Load();
    if (!contents) {
        LogLine(QStringLiteral("rooms: reading the directory again failed: %1").arg(rooms.Error()));
        return false;
    }
    const QList<RoomDirectory::Change> changes = m_directory.Replace(std::move(*contents));
    if (OnDirectoryRead)
        OnDirectoryRead();
    LogLine(QStringLiteral("rooms: directory read again"));
    for (const RoomDirectory::Change &change : changes) {
        const LiveRoom *room = m_directory.Room(change.RoomId);
        if (!room || room->Members.empty())
            continue;
        QByteArray text;
        if (change.Codec)
            text += BuildWireMessage(u"SetCodec", {room->Record.Name, room->Record.Codec});
        if (change.StaticText)
            text += BuildWireMessage(u"setStaticRoomText", {room->Record.StaticText});
        const QByteArray frame = Seal(text);
        for (const RoomMember &member : room->Members)
            member.Connection->SendFrame(frame);
    }
    return true;
}

LiveRoom *RoomService::RoomOf(const WireMessage &message, int first, int second)
{
    // Tries the field at first, then the one at second; returns null when neither names a room.
    LiveRoom *room = m_directory.RoomNamed(message.Field(first));
    return room ? room : m_directory.RoomNamed(message.Field(second));
}

// The logged reason and the shown text are kept apart: the log gets names through LogSafe, while
// the text shows them as typed.
void RoomService::Refuse(ClientConnection &connection, const QString &reason, const QString &text)
{
    connection.Log(QStringLiteral("refused: %1").arg(reason));
    connection.Send(SysMessage(text));
}

// One bucket per account, made on first use, so the connections of one account share their tries.
// m_clock's elapsed milliseconds drive the refill, and false means the bucket is empty.
bool RoomService::TakeGuess(ClientConnection &connection)
{
    const qint64 member = connection.CurrentSession()->Account.Id;
    auto it = m_guesses.find(member);
    if (it == m_guesses.end())
        it = m_guesses.insert(member, RequestRateLimiter(kGuessesPerSecond, kGuessBurst));
    return it->Take(m_clock.elapsed());
}

// Drops buckets that have refilled completely, since a new bucket would start the same way, so
// m_guesses does not grow with every account that ever guessed.
void RoomService::Prune()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_guesses.begin(); it != m_guesses.end();)
        it = it->Full(now) ? m_guesses.erase(it) : std::next(it);
}

// A join from the directory: field 3 names the room, field 4 carries the lock word, "Inv" in field
// 5 asks for invisibility, and field 6 asks for a high-level join. No admin code comes this way.
void RoomService::JoinFromList(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(3));
    if (!room) {
        Refuse(connection, QStringLiteral("%1: no room %2").arg(message.Command, LogSafe(message.Field(3))),
               QStringLiteral("The room %1 does not exist any more.").arg(message.Field(3)));
        return;
    }
    JoinRequest request;
    request.LockWord = message.Field(4);
    request.Invisible = message.Field(5) == u"Inv";
    request.HighLevel = message.Field(6) == u"High Level User Join";
    Join(connection, *room, request);
}

// A join from a room window: the room is named in field 3 or field 2, field 5 takes "Inv" or "1"
// for invisible, and field 6 carries an admin code. There is no full-room pass here.
void RoomService::JoinRoom(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = RoomOf(message, 3, 2);
    if (!room) {
        Refuse(connection, QStringLiteral("JoinRoom: no room %1 or %2").arg(LogSafe(message.Field(3)), LogSafe(message.Field(2))),
               QStringLiteral("This room does not exist any more."));
        return;
    }
    JoinRequest request;
    request.LockWord = message.Field(4);
    request.Invisible = message.Field(5) == u"Inv" || message.Field(5) == u"1";
    request.AdminCode = message.Field(6);
    Join(connection, *room, request);
}

// Checks run in a fixed order and each refusal ends the join: already present, bounced, guess
// limit, lock word, room count, full room. Then a stale entry of the same account is removed, and
// the member is built, admitted and entered. The joiner gets the room, and those who may see the
// joiner get its row.
void RoomService::Join(ClientConnection &connection, LiveRoom &room, const JoinRequest &request)
{
    const AccountRecord &account = connection.CurrentSession()->Account;
    const RoomRecord &record = room.Record;
    // A connection asking again for a room it is already in gets the same answer, and nothing else
    // is checked or changed.
    if (const RoomMember *present = room.Member(connection.Id())) {
        // The client only brings its window forward.
        connection.Send(JoinAnswer(room, *present));
        return;
    }
    const bool owner = record.OwnerId > 0 && record.OwnerId == account.Id;
    // KeptOut is an optional hook; when it is unset nobody is bounced. It runs before the guess
    // limit, so a bounced member spends no tries.
    if (KeptOut && KeptOut(room, account)) {
        Refuse(connection, QStringLiteral("join %1: bounced from it").arg(record.Name),
               QStringLiteral("You have been bounced from the room %1 and may not enter it again for a day.")
                   .arg(record.Name));
        return;
    }
    // A right admin code also passes the lock word; an empty stored code never matches. Only the
    // typed code is trimmed before the comparison.
    const bool codeRight = !record.AdminCode.isEmpty() && request.AdminCode.trimmed() == record.AdminCode;
    // Owners and level 3 and up skip the lock word; lockChecked false means no word is needed.
    const bool lockChecked = record.Locked() && !owner && !RoomRules::PassesLocks(account.Level);
    // Every try that could find out a code or a lock word counts, the right ones too:
    // otherwise a guesser past the limit would still learn which guess was right.
    if ((!request.AdminCode.trimmed().isEmpty() || (lockChecked && !codeRight)) && !TakeGuess(connection)) {
        Refuse(connection, QStringLiteral("join %1: too many admin codes or lock words").arg(record.Name),
               QStringLiteral("Too many wrong tries. Please wait a moment."));
        return;
    }
    // Both words are trimmed before comparing; a wrong word is answered with RJoinRNO rather than
    // a shown text.
    if (lockChecked && !codeRight && request.LockWord.trimmed() != record.LockWord.trimmed()) {
        connection.Log(QStringLiteral("refused: join %1: wrong lock word").arg(record.Name));
        connection.Send(BuildWireMessage(u"RJoinRNO", {}));
        return;
    }
    // Counts this connection's rooms plus the one being joined. Example: a connection in 2 rooms
    // gives roomsAfter 3, and MayBeInRooms decides for 3.
    const int roomsAfter = int(m_directory.RoomsOf(connection.Id()).size()) + 1;
    if (!RoomRules::MayBeInRooms(account.Id, account.Level, account.Name, account.Colour, roomsAfter)) {
        Refuse(connection, QStringLiteral("join %1: already in %2 rooms").arg(record.Name).arg(roomsAfter - 1),
               QStringLiteral("You cannot be in more rooms at once. Please leave a room first."));
        return;
    }
    // MaxUsers 0 means no limit; the count includes invisible members.
    if (record.MaxUsers > 0 && int(room.Members.size()) >= record.MaxUsers &&
        !RoomRules::MayEnterFullRoom(account.Level, request.HighLevel)) {
        Refuse(connection, QStringLiteral("join %1: full").arg(record.Name),
               QStringLiteral("The room %1 is full. Please try again later.").arg(record.Name));
        return;
    }
    // The member logged in again elsewhere: its older connection is not in the room
    // any more.
    const auto stale = std::find_if(room.Members.cbegin(), room.Members.cend(),
                                    [&](const RoomMember &m) { return m.AccountId == account.Id; });
    // Leave tells the viewers that the old entry exited, so the account is listed once.
    if (stale != room.Members.cend())
        Leave(room, stale->ConnectionId, QStringLiteral("Exit"));

    RoomMember member;
    member.Connection = &connection;
    member.ConnectionId = connection.Id();
    member.AccountId = account.Id;
    member.Name = account.Name;
    member.Level = account.Level;
    member.Colour = account.Colour;
    member.FlagIndex = account.Country;
    // Admin comes from owning the room or giving the right code; Admit may add it for appointed
    // accounts, and it sets the restrictions.
    member.Admin = owner || codeRight;
    member.CodeAdmin = codeRight;
    if (Admit)
        Admit(room, *connection.CurrentSession(), member);
    // Moderates depends on the category name, so even an admin below level 4 in a "Public private
    // Rooms" room is not given the window's admin controls.
    member.Moderates = RoomRules::WindowTreatsAsAdmin(account.Level, member.Admin, m_directory.CategoryNameOf(record));
    // An invisibility request below level 3 is dropped without a word, and the member joins
    // visibly.
    member.Invisible = request.Invisible && RoomRules::MayEnterInvisibly(account.Level);
    // The copy is needed because member is moved into the directory while the messages below still
    // need its values.
    const RoomMember joined = member;
    m_directory.Enter(room, std::move(member));
    connection.Log(QStringLiteral("joined room %1%2%3")
                       .arg(record.Name, joined.Moderates ? QStringLiteral(" as a room admin") : QString(),
                            joined.Invisible ? QStringLiteral(" invisibly") : QString()));

    // The joiner gets its answer first. Then every viewer that may see it, except the joiner, gets
    // one sealed frame with its row and, when visible, the join message. Only visible joins change
    // the listed count.
    connection.Send(JoinAnswer(room, joined));
    QByteArray arrival = ChatOnLine(room, joined);
    if (!joined.Invisible)
        arrival += BuildWireMessage(u"showJoinMessage", {joined.Name});
    SendToViewers(room, Seal(arrival), joined, connection.Id());
    if (!joined.Invisible)
        m_listing.CountChanged(room);
}

QByteArray RoomService::JoinAnswer(const LiveRoom &room, const RoomMember &member) const
{
    const RoomRecord &record = room.Record;
    // Also sent on a repeat join. The fields are in the client's order with an empty ninth field,
    // and the voice mode message follows with an empty third argument.
    QByteArray answer = BuildWireMessage(
        u"RJoinRoom", {record.Name, Flag(member.Admin), m_directory.CategoryNameOf(record),
                       m_directory.SubCategoryNameOf(record), member.Restrictions, QString::number(record.Number),
                       record.Codec, record.Owner, QString(), record.Welcome});
    if (!record.StaticText.isEmpty())
        answer += BuildWireMessage(u"setStaticRoomText", {record.StaticText});
    // The window knows no voice mode until it is told one.
    answer += RoomFloor::ModeMessage(room, member, QString());
    return answer;
}

// Sends to each member that MaySee allows to see the subject, except the connection whose id is
// skip.
void RoomService::SendToViewers(const LiveRoom &room, const QByteArray &frame, const RoomMember &subject,
                                quint64 skip)
{
    for (const RoomMember &viewer : room.Members) {
        if (viewer.ConnectionId == skip || !RoomRules::MaySee(viewer.Level, subject.Level, subject.Invisible))
            continue;
        viewer.Connection->SendFrame(frame);
    }
}

// Does nothing when the connection is not in the room. An invisible member's ChatOffLine carries
// "Inv" in place of the reason. OnLeft runs last, after viewers and the listing have been told.
void RoomService::Leave(LiveRoom &room, quint64 connectionId, const QString &reason, const QString &by)
{
    const std::optional<RoomMember> member = m_directory.Leave(room, connectionId);
    if (!member)
        return;
    // A connection that is already closed gets no log line for the leave.
    if (member->Connection->CurrentStage() != ClientConnection::Stage::Closed)
        member->Connection->Log(QStringLiteral("left room %1").arg(room.Record.Name));
    const QByteArray frame = Seal(BuildWireMessage(
        u"ChatOffLine",
        {member->Name, room.Record.Name, member->Invisible ? QStringLiteral("Inv") : reason, by}));
    SendToViewers(room, frame, *member, connectionId);
    if (!member->Invisible)
        m_listing.CountChanged(room);
    if (OnLeft)
        OnLeft(room, *member);
}

void RoomService::ExitRoom(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = RoomOf(message, 3, 2);
    if (!room || !room->Member(connection.Id())) {
        connection.Log(QStringLiteral("ignored: %1 of a room it is not in").arg(message.Command));
        return;
    }
    Leave(*room, connection.Id(), QStringLiteral("Exit"));
}

// Leaves every room the connection is in with "Disconnected"; a room id the directory no longer
// knows is skipped.
void RoomService::ConnectionClosed(ClientConnection &connection)
{
    for (const qint64 id : m_directory.RoomsOf(connection.Id()))
        if (LiveRoom *room = m_directory.Room(id))
            Leave(*room, connection.Id(), QStringLiteral("Disconnected"));
}

// Only a member of the room may list it. The asker always sees its own row, even when invisible,
// and sees others as MaySee allows. All rows go out in one send.
void RoomService::GetChatUsers(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(1));
    const RoomMember *asker = room ? room->Member(connection.Id()) : nullptr;
    if (!asker) {
        connection.Log(QStringLiteral("ignored: GetChatUsers of a room it is not in"));
        return;
    }
    QByteArray answer;
    for (const RoomMember &member : room->Members)
        if (member.ConnectionId == asker->ConnectionId || RoomRules::MaySee(asker->Level, member.Level, member.Invisible))
            answer += ChatOnLine(*room, member);
    connection.Send(answer);
}

void RoomService::GetRoomProperties(ClientConnection &connection, const WireMessage &message)
{
    // A name matching no room gets no answer; the count sent is VisibleCount, not the number of
    // members.
    const LiveRoom *room = RoomOf(message, 2, 1);
    if (!room)
        return;
    connection.Send(BuildWireMessage(u"RGetRoomProperties",
                                     {room->Record.Name, room->Record.Owner, m_directory.SubCategoryNameOf(room->Record),
                                      QString::number(room->VisibleCount)}));
}

void RoomService::GetRoomRate(ClientConnection &connection, const WireMessage &message)
{
    const LiveRoom *room = RoomOf(message, 2, 1);
    if (!room)
        return;
    // The window opens its live pane for any live flag that is not empty.
    connection.Send(BuildWireMessage(u"RGetRoomRate", {room->Record.Name, room->Record.Rating, room->Record.Url,
                                                       room->Record.Live ? QStringLiteral("1") : QString()}));
}

void RoomService::GetRoomNoOwner(ClientConnection &connection, const WireMessage &message)
{
    const LiveRoom *room = RoomOf(message, 2, 1);
    if (!room)
        return;
    // Unknown rooms get no answer; the owner's name is sent as stored with the room, and may be
    // empty.
    connection.Send(BuildWireMessage(
        u"RGetRoomNoOwner", {room->Record.Name, QString::number(room->Record.Number), room->Record.Owner}));
}

// Checks in order: the Private Rooms category field, the name, an existing room, and one private
// room per owner. The write runs on the database thread with a copy of record. Its second callback
// gets the result with now possibly null, so each use of now is checked.
void RoomService::CreatePrivateRoom(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &account = connection.CurrentSession()->Account;
    const QString name = message.Field(2);
    if (message.Field(1).compare(kPrivateRooms, Qt::CaseInsensitive) != 0) {
        Refuse(connection, QStringLiteral("createPrivateRoom in %1").arg(LogSafe(message.Field(1))),
               QStringLiteral("Private rooms are made in %1 only.").arg(kPrivateRooms));
        return;
    }
    if (RoomNameProblem(name)) {
        Refuse(connection, QStringLiteral("createPrivateRoom: unfit name %1").arg(LogSafe(name)),
               QStringLiteral("A room name is 1 to %1 characters.").arg(kMaxRoomNameChars));
        return;
    }
    // A name already used by the member's own room ends the request without an answer; a name used
    // by anyone else is refused.
    if (const LiveRoom *existing = m_directory.RoomNamed(name)) {
        if (existing->Record.OwnerId != account.Id)
            Refuse(connection, QStringLiteral("createPrivateRoom: %1 is taken").arg(LogSafe(name)),
                   QStringLiteral("The room name %1 is taken.").arg(name));
        return; // the member's own room exists already
    }
    const RoomSubCategory *sub = m_directory.SubCategoryNamed(kPrivateRooms);
    const QList<LiveRoom *> owned = m_directory.RoomsOwnedBy(account.Id);
    // When the directory lacks the sub-category there is nothing to count, and the record goes to
    // the write with SubCategoryId 0, which the write replaces.
    if (sub && std::any_of(owned.cbegin(), owned.cend(),
                           [&](const LiveRoom *r) { return r->Record.SubCategoryId == sub->Id; })) {
        Refuse(connection, QStringLiteral("createPrivateRoom: already owns a private room"),
               QStringLiteral("You have a private room already."));
        return;
    }
    RoomRecord record;
    record.Name = name;
    record.SubCategoryId = sub ? sub->Id : 0;
    record.OwnerId = account.Id;
    record.Owner = account.Name;
    struct Created
    {
        bool Ok = false;
        RoomRecord Room;
        QString Error;
    };
    m_writes.Run<Created>(
        connection,
        [record](DatabaseThread::Stores &stores) {
            Created created{false, record, QString()};
            // A directory without the private rooms' place gets it: the client always
            // makes its private room there.
            if (created.Room.SubCategoryId == 0)
                created.Room.SubCategoryId = stores.Rooms.EnsureSubCategory(kPublicPrivateRooms, kPrivateRooms);
            // Ok needs both a positive sub-category id and a stored room; on failure the store's
            // error is carried back for the answer.
            created.Ok = created.Room.SubCategoryId > 0 && stores.Rooms.AddRoom(created.Room);
            if (!created.Ok)
                created.Error = stores.Rooms.Error();
            return created;
        },
        [this](ClientConnection *now, const Created &created) {
            if (!created.Ok) {
                if (now)
                    DatabaseFailure::Answer(*now, QStringLiteral("createPrivateRoom"), created.Error);
                return;
            }
            // A sub-category made by the write is not in memory yet, so the whole directory is
            // read again, which brings in the new room; otherwise only the room is added.
            if (!m_directory.SubCategory(created.Room.SubCategoryId))
                ReadDirectory();
            else
                m_directory.AddRoom(created.Room);
            if (now)
                now->Log(QStringLiteral("made private room %1 (number %2)").arg(created.Room.Name).arg(created.Room.Number));
        });
}

void RoomService::JoinLinkRoom(ClientConnection &connection, const WireMessage &message)
{
    const AccountRecord &account = connection.CurrentSession()->Account;
    // The contact's name is field 1 up to the first "[", trimmed. An unknown, offline or refusing
    // contact gets the same refusal text.
    const QString contact = message.Field(1).section(u'[', 0, 0).trimmed();
    const QString refusal = QStringLiteral("%1 is not in a room you can join.").arg(contact);
    const qint64 contactId = m_live.IdOfName(contact);
    const Session *session = contactId ? m_live.FindSession(contactId) : nullptr;
    if (!session || !session->Target().Online || !m_mayInvite(account.Id, contactId)) {
        Refuse(connection, QStringLiteral("joinLinkRoom: %1 is away, hidden or refuses").arg(LogSafe(contact)), refusal);
        return;
    }
    // The contact's latest room where it is seen.
    ClientConnection *contactConnection = m_live.Find(contactId);
    QList<qint64> rooms = m_directory.RoomsOf(contactConnection->Id());
    // The loop starts from the end of RoomsOf's list, skips rooms where the contact is invisible,
    // and the first room found decides: a locked room is refused, any other gets its link.
    std::reverse(rooms.begin(), rooms.end());
    for (const qint64 id : rooms) {
        LiveRoom *room = m_directory.Room(id);
        const RoomMember *present = room ? room->Member(contactConnection->Id()) : nullptr;
        if (!present || present->Invisible)
            continue;
        // A lock word is never handed out: the client would compare the typed one with
        // it. Staff pass locks, so they get the link; others join a locked room from
        // the directory, with the word.
        if (room->Record.Locked() && !RoomRules::PassesLocks(account.Level)) {
            Refuse(connection, QStringLiteral("joinLinkRoom: the room of %1 is locked").arg(LogSafe(contact)),
                   QStringLiteral("The room %1 is locked: join it from the room list with its password.")
                       .arg(room->Record.Name));
            return;
        }
        connection.Send(BuildWireMessage(
            u"RjoinRoomLink", {m_directory.CategoryNameOf(room->Record), room->Record.Name, QString()}));
        return;
    }
    Refuse(connection, QStringLiteral("joinLinkRoom: %1 is in no room to show").arg(LogSafe(contact)), refusal);
}

// The owner is looked up in the store before the guess limit. A try is then taken whatever the
// code turns out to be; an empty code never matches, and the first owned room with that code gives
// the answer.
void RoomService::VerifyAdminCode(ClientConnection &connection, const WireMessage &message)
{
    const QString owner = message.Field(2).trimmed();
    const QString code = message.Field(3).trimmed();
    const qint64 ownerId = [&] {
        const std::optional<AccountRecord> found = m_store.FindByName(owner);
        return found ? found->Id : qint64(0);
    }();
    if (!TakeGuess(connection)) {
        Refuse(connection, QStringLiteral("VerifyAdminCode: too many tries"),
               QStringLiteral("Too many wrong tries. Please wait a moment."));
        return;
    }
    for (const LiveRoom *room : m_directory.RoomsOwnedBy(ownerId)) {
        if (code.isEmpty() || room->Record.AdminCode != code)
            continue;
        connection.Send(BuildWireMessage(u"RVerifyAdminCode",
                                         {connection.CurrentSession()->Account.Name,
                                          m_directory.CategoryNameOf(room->Record), room->Record.Name,
                                          m_directory.SubCategoryNameOf(room->Record), code, room->Record.LockWord}));
        return;
    }
    connection.Log(QStringLiteral("refused: VerifyAdminCode: wrong code for a room of %1").arg(LogSafe(owner)));
    connection.Send(BuildWireMessage(u"RNotVerifyAdminCode",
                                     {QStringLiteral("The admin code is not right for a room of %1.").arg(owner)}));
}

// Only the owner may open the room, and only when its status is not "1" already. Memory changes
// first and the store is written afterwards on the database thread, where a failure is logged
// while memory keeps "1".
void RoomService::OpenOwnRoom(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = RoomOf(message, 3, 2);
    const qint64 member = connection.CurrentSession()->Account.Id;
    if (!room || room->Record.OwnerId != member || room->Record.Status == u"1")
        return;
    room->Record.Status = QStringLiteral("1");
    const qint64 id = room->Record.Id;
    m_writes.Database().Post([id](DatabaseThread::Stores &stores) {
        if (!stores.Rooms.SetStatus(id, QStringLiteral("1")))
            LogLine(QStringLiteral("rooms: storing the open status of room %1 failed: %2").arg(id).arg(stores.Rooms.Error()));
    });
}

// Only the first room the member owns is shown; a member who owns none gets
// RNotGetRoomOwnerDetail.
void RoomService::GetOwnerDetail(ClientConnection &connection, const WireMessage &)
{
    const QList<LiveRoom *> owned = m_directory.RoomsOwnedBy(connection.CurrentSession()->Account.Id);
    if (owned.isEmpty()) {
        connection.Send(BuildWireMessage(u"RNotGetRoomOwnerDetail", {}));
        return;
    }
    const RoomRecord &room = owned.first()->Record;
    connection.Send(BuildWireMessage(u"RGetRoomOwnerDetail",
                                     {room.Name, m_directory.SubCategoryNameOf(room), room.AdminCode, room.LockWord,
                                      m_directory.CategoryNameOf(room), room.Welcome}));
}

// A member without loaded lists gets no answer. Contacts go out in ContactsByName order, one
// RViewCList each, and an empty list sends nothing.
void RoomService::ViewContactList(ClientConnection &connection, const WireMessage &)
{
    const MemberLists *lists = m_live.Lists(connection.CurrentSession()->Account.Id);
    if (!lists)
        return;
    QByteArray answer;
    for (const qint64 id : lists->ContactsByName())
        answer += BuildWireMessage(u"RViewCList", {lists->Contacts.value(id)});
    if (!answer.isEmpty())
        connection.Send(answer);
}
