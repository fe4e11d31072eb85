/*
 * Runs the chat server's main-thread side: the constructor builds every service, starts the
 * database writer, loads the room directory and fills the command table. The privacy checks reach
 * messaging, files, rooms, relays and invitations through lambdas. A failure while starting is
 * kept in m_databaseError, and Listen refuses to serve while it is set. Each I/O thread hands its
 * LinkEvents over in one queued call to Deliver. Deliver creates a ClientConnection for each
 * opened link, passes received, written and gone events to existing ones, and then flushes the
 * outboxes. Each request then goes through Dispatch, which checks login and the own-name field
 * before running the handler, while the keep-alive timer pings, closes stale links and prunes the
 * services.
 */
#include "ChatServer.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ClientConnection.h"
#include "MediaListener.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "EnvelopeKeys.h"
#include "WireCodec.h"
#include "WireMessage.h"
#include "net/IoThreads.h"
#include "net/TextLink.h"

#include <QFileInfo>

namespace {

// Copies the settings into the options of the writer thread started in the constructor, under the
// role "writer".
Database::Options WriterOptions(const ServerSettings &settings)
{
    Database::Options options;
    options.Role = QStringLiteral("writer");
    options.BusyTimeoutMs = settings.DatabaseBusyTimeoutMs;
    options.MaxPages = settings.DatabaseMaxPages;
    options.Url = settings.DatabaseUrl;
    return options;
}

} // namespace

// The members are built in the order the header declares them, not the order written here. Each
// service is handed only objects declared before it. The lambdas that name later members, such as
// m_voiceRelay or m_presence, only run once construction has finished.
ChatServer::ChatServer(const ServerSettings &settings, AccountStore &store, IoThreads &io, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(store), m_io(io),
      m_text(io, settings,
             [this](std::vector<LinkEvent> events) {
                 // On an I/O thread: the events cross to the main thread in one call.
                 QMetaObject::invokeMethod(
                     this, [this, events = std::move(events)]() mutable { Deliver(events); },
                     Qt::QueuedConnection);
             }),
      m_voice(std::make_unique<MediaListener>(
          io, QStringLiteral("voice"),
          [this](NetStream stream, const std::string &address, quint16 port) {
              // An accepted voice stream goes to the voice relay together with a callback. The
              // relay runs that callback to report the stream's descriptor back to the listener as
              // freed.
              m_voiceRelay.Accept(std::move(stream), address, port, [this] { m_voice->DescriptorFreed(); });
          })),
      m_video(std::make_unique<MediaListener>(
          io, QStringLiteral("video"),
          [this](NetStream stream, const std::string &address, quint16 port) {
              // The same hand-off as for voice, but to the video relay, reporting back to the
              // video listener.
              m_videoRelay.Accept(std::move(stream), address, port, [this] { m_video->DescriptorFreed(); });
          })),
      m_writes(m_database, m_sessions, [this] { m_presence.Flush(); }), m_presence(m_sessions),
      m_contacts(store, m_presence, m_sessions, m_writes),
      m_contactStore(store.Connection()), m_find(m_contactStore, m_presence),
      m_privacy(store, m_contactStore, m_sessions, m_writes),
      m_profiles(store), m_customMessages(m_contactStore, m_writes),
      m_offline(store.Connection()),
      m_private(settings, store, m_sessions, m_writes, m_clock,
                [this](qint64 senderId, qint64 peerId) {
                    // Private messages are gated by the privacy rule for messages between sender
                    // and peer. The file offers below use the File rule, and room invitations use
                    // the Invitation rule.
                    return m_privacy.MayContact(senderId, peerId, PrivacyService::Contact::Message);
                },
                [this](qint64 recipientId) { m_heldDelivery.Arrived(recipientId); }),
      m_fileOffers(settings, m_sessions, m_clock,
                   [this](qint64 senderId, qint64 receiverId) {
                       return m_privacy.MayContact(senderId, receiverId, PrivacyService::Contact::File);
                   }),
      // Held messages are written while less than a quarter of the output limit is
      // unsent: far from the limit, and enough to keep the link busy.
      m_heldDelivery(m_offline, m_database, m_sessions, qMax<qint64>(1, settings.MaxOutputBytes / 4)),
      m_photos(m_sessions, m_writes),
      m_roomListing(m_roomDirectory, [this](quint64 id) { return FindOpen(id); }),
      m_rooms(settings, store, m_roomDirectory, m_roomListing, m_sessions, m_writes, m_clock,
              [this](qint64 fromId, qint64 toId) {
                  return m_privacy.MayContact(fromId, toId, PrivacyService::Contact::Invitation);
              }),
      m_roomChat(settings, m_roomDirectory, m_clock), m_floor(settings, m_roomDirectory, m_database),
      m_voiceRelay(settings, io, m_roomDirectory, m_sessions,
                   [this](qint64 fromId, qint64 toId) {
                       // Both media relays gate with the Message rule, the same as private
                       // messages.
                       return m_privacy.MayContact(fromId, toId, PrivacyService::Contact::Message);
                   }),
      m_rights(settings),
      m_moderation(store, m_roomDirectory, m_sessions, m_rooms, m_floor, m_database, m_rights),
      m_panel(m_roomDirectory, m_moderation, m_database, m_rights),
      m_staff(m_roomDirectory, m_sessions, m_moderation, m_database, m_rights),
      m_complaints(m_roomDirectory, m_moderation, m_database, m_clock),
      m_videoRelay(settings, io, m_roomDirectory, m_sessions, m_clock,
                   [this](qint64 fromId, qint64 toId) {
                       return m_privacy.MayContact(fromId, toId, PrivacyService::Contact::Message);
                   }),
      m_invites(m_sessions, m_roomDirectory,
                [this](qint64 fromId, qint64 toId) {
                    return m_privacy.MayContact(fromId, toId, PrivacyService::Contact::Invitation);
                }),
      m_whispers(settings, m_sessions, m_roomDirectory),
      m_hasher(settings.HashOpsLimit, settings.HashMemLimit, settings.HashThreads),
      m_logins(settings, store, m_contactStore, m_hasher, m_sessions, m_presence, m_clock, this,
               [this](quint64 id) { return FindOpen(id); })
{
    // This is a switch on Database, set before the writer starts, so that the writer's statements
    // are logged from its first one.
    Database::SetStatementLog(settings.LogStatements != 0);
    // The writer opens the database the server's own connection uses.
    const QString dataDir = QFileInfo(store.Connection().databaseName()).absolutePath();
    // An empty m_databaseError means success everywhere else, so a failed start that gives no
    // reason still gets a text. Without it, Listen would go ahead with no writer.
    if (!m_database.Start(dataDir, WriterOptions(settings), &m_databaseError) && m_databaseError.isEmpty())
        m_databaseError = QStringLiteral("unknown failure");
    // Every service built with m_clock reads elapsed time from this start, which comes after their
    // construction.
    m_clock.start();
    // Whether a member is kept out of a room is decided by the room rights, from the account's id
    // and level.
    m_rooms.KeptOut = [this](const LiveRoom &room, const AccountRecord &account) {
        return m_rights.KeptOut(room, account.Id, account.Level);
    };
    m_rooms.Admit = &RoomRights::Admit;
    // Each time the rooms read their directory, the moderation data is loaded with it, and the
    // result of that load is passed back.
    m_rooms.OnDirectoryRead = [this] { return m_moderation.Load(); };
    // The rooms are read only if the writer started. A failure here becomes the server's start
    // error, so Listen refuses.
    if (QString roomError; m_databaseError.isEmpty() && !m_rooms.Load(&roomError))
        m_databaseError = QStringLiteral("reading the room directory: %1").arg(roomError);
    // One outbox per I/O thread, at index i. Opened picks the outbox by the link's thread number.
    // The hold is converted from milliseconds to microseconds, for example 2.5 ms becomes 2500 µs.
    for (int i = 0; i < io.Count(); ++i)
        m_outboxes.push_back(std::make_unique<LinkOutbox>(io.Context(i), [this] {
            // Sends from a timer or a password check: they leave at the next turn.
            if (m_flushQueued)
                return;
            // The flag keeps at most one queued FlushOutboxes pending, however many sends arrive
            // before it runs. FlushOutboxes clears it.
            m_flushQueued = true;
            QMetaObject::invokeMethod(this, &ChatServer::FlushOutboxes, Qt::QueuedConnection);
        }, std::chrono::microseconds(qint64(settings.FanOutHoldMs * 1000))));
    // The setting is in seconds, for example 30 becomes 30000 ms. The timer starts only in Listen.
    m_keepAlive.setInterval(int(settings.KeepAliveSeconds * 1000));
    connect(&m_keepAlive, &QTimer::timeout, this, &ChatServer::KeepAlive);
    RegisterCommands();
    // When a member leaves a room, the floor and both relays drop what they hold for that member
    // in that room.
    m_rooms.OnLeft = [this](LiveRoom &room, const RoomMember &member) {
        m_floor.MemberLeft(room, member);
        m_voiceRelay.LeftRoom(room, member);
        m_videoRelay.LeftRoom(room, member);
    };
}

// The I/O threads stop first, so no further events are queued towards this object. Each
// connection's callbacks are cleared before it is deleted, so that none of them can run into the
// server while m_connections is being walked.
ChatServer::~ChatServer()
{
    m_io.Stop();
    for (ClientConnection *connection : std::as_const(m_connections)) {
        connection->OnClosed = nullptr;
        connection->OnChunkHandled = nullptr;
        connection->OnWritten = nullptr;
        delete connection;
    }
    m_connections.clear();
}

quint16 ChatServer::VoicePort() const
{
    return m_voice->Port();
}

quint16 ChatServer::VideoPort() const
{
    return m_video->Port();
}

// The same context goes to the text port and both media listeners.
void ChatServer::UseTls(asio::ssl::context *context)
{
    m_text.UseTls(context);
    m_voice->UseTls(context);
    m_video->UseTls(context);
}

// The database error is checked first. The ports are then bound in the order text, voice, video,
// and the first failure returns with its port and reason. None of the listeners starts until all
// three are bound.
bool ChatServer::Listen(const QHostAddress &address, quint16 textPort, quint16 voicePort, quint16 videoPort,
                        QString *error)
{
    if (!m_databaseError.isEmpty()) {
        *error = QStringLiteral("database thread: %1").arg(m_databaseError);
        return false;
    }
    QString reason;
    if (!m_text.Listen(address, textPort, &reason)) {
        *error = QStringLiteral("text port %1: %2").arg(textPort).arg(reason);
        return false;
    }
    if (!m_voice->Listen(address, voicePort, &reason)) {
        *error = QStringLiteral("voice port %1: %2").arg(voicePort).arg(reason);
        return false;
    }
    if (!m_video->Listen(address, videoPort, &reason)) {
        *error = QStringLiteral("video port %1: %2").arg(videoPort).arg(reason);
        return false;
    }
    m_text.Start();
    m_voice->Start();
    m_video->Start();
    // The media ports are read back from the listeners. A request for port 0 therefore hands the
    // login service the port that was actually bound.
    m_logins.SetMediaPorts(m_voice->Port(), m_video->Port());
    m_keepAlive.start();
    return true;
}

void ChatServer::RegisterModeration()
{
    // Turns an object and one of its member functions into a Handler that forwards the connection
    // and the message.
    auto bind = [](auto *object, auto method) {
        return [object, method](ClientConnection &c, const WireMessage &m) { (object->*method)(c, m); };
    };
    // From the room window.
    Register(QStringLiteral("SetRDot"), false, false, bind(&m_moderation, &ModerationService::SetRDot));
    Register(QStringLiteral("addRoomRedDot"), false, false, bind(&m_moderation, &ModerationService::AddRoomRedDot));
    Register(QStringLiteral("checkKikUserStatus"), false, false, bind(&m_moderation, &ModerationService::CheckKick));
    Register(QStringLiteral("KikUser"), false, false, bind(&m_moderation, &ModerationService::Kick));
    Register(QStringLiteral("AddRoomBounceList"), false, true, bind(&m_moderation, &ModerationService::AddBounce));
    Register(QStringLiteral("DelRoom"), false, false, bind(&m_moderation, &ModerationService::CloseRoom));
    Register(QStringLiteral("ClearChat"), false, false, bind(&m_moderation, &ModerationService::ClearChat));
    // The owner's panel.
    Register(QStringLiteral("checkRoomAdmin"), false, true, bind(&m_panel, &ModerationPanel::CheckRoomAdmin));
    Register(QStringLiteral("banList"), false, false, bind(&m_panel, &ModerationPanel::BanList));
    Register(QStringLiteral("redDotList"), false, false, bind(&m_panel, &ModerationPanel::RedDotList));
    Register(QStringLiteral("GetRoomBounceList"), false, false, bind(&m_panel, &ModerationPanel::BounceList));
    Register(QStringLiteral("getSuperAdminInfo"), false, false, bind(&m_panel, &ModerationPanel::AppointedList));
    // None of these moderation words are accepted before login, so Dispatch guarantees a session
    // here. For GetRoomAdminInfo, an empty field 2 marks the refresh form, and then field 1 must
    // be the sender's own name.
    Register(QStringLiteral("GetRoomAdminInfo"), false, false, [this](ClientConnection &c, const WireMessage &m) {
        // The refresh form names only the sender.
        if (m.Field(2).isEmpty() && !AccountRules::SameName(m.Field(1), c.CurrentSession()->Account.Name)) {
            c.Log(QStringLiteral("refused: GetRoomAdminInfo names another member"));
            return;
        }
        m_panel.RoomAdminInfo(c, m);
    });
    // In these requests the own name sits at the given field (3 here, 2 for Confirm) instead of
    // field 1.
    RegisterOwnNameAt(QStringLiteral("SetRoomAdminDot"), 3, bind(&m_panel, &ModerationPanel::SetRoomAdminDot));
    Register(QStringLiteral("makeSuperAdmin"), false, false, bind(&m_panel, &ModerationPanel::Appoint));
    Register(QStringLiteral("remroomSuperAdmin"), false, false, bind(&m_panel, &ModerationPanel::Dismiss));
    Register(QStringLiteral("removeBlankList"), false, true, bind(&m_panel, &ModerationPanel::LiftBan));
    Register(QStringLiteral("removeredDotList"), false, true, bind(&m_panel, &ModerationPanel::LiftRedDot));
    Register(QStringLiteral("removedBounceList"), false, true, bind(&m_panel, &ModerationPanel::LiftBounce));
    Register(QStringLiteral("RoomUpdate"), false, false, bind(&m_panel, &ModerationPanel::RoomUpdate));
    // Staff tools and complaints.
    Register(QStringLiteral("GetSInfo"), false, false, bind(&m_staff, &StaffService::GetUserInfo));
    Register(QStringLiteral("GetSGInfo"), false, false, bind(&m_staff, &StaffService::GetRoomInfo));
    Register(QStringLiteral("AddBanList"), false, true, bind(&m_staff, &StaffService::Ban));
    RegisterOwnNameAt(QStringLiteral("UpdateconfirmationStatus"), 2, bind(&m_staff, &StaffService::Confirm));
    RegisterOwnNameAt(QStringLiteral("GetWholeIds"), 3, bind(&m_complaints, &ComplaintService::GetWholeIds));
    Register(QStringLiteral("RComplainsForward"), false, true, bind(&m_complaints, &ComplaintService::Forward));
}

// ownNameFirst chooses field 1 as the own-name field. false means no field is checked.
void ChatServer::Register(const QString &word, bool beforeLogin, bool ownNameFirst, Handler handler)
{
    // QHash::insert replaces an entry with the same word, so a later registration of a word
    // overrides an earlier one.
    m_commands.insert(word, Command{std::move(handler), beforeLogin, ownNameFirst ? 1 : 0});
}

void ChatServer::RegisterOwnNameAt(const QString &word, int ownNameField, Handler handler)
{
    // These words are never accepted before login.
    m_commands.insert(word, Command{std::move(handler), false, ownNameField});
}

void ChatServer::RegisterCommands()
{
    auto bind = [](auto *object, auto method) {
        return [object, method](ClientConnection &c, const WireMessage &m) { (object->*method)(c, m); };
    };
    // word, accepted before login, field 1 is the own member name
    Register(QStringLiteral("CLIENT_SHAKE_HAND"), true, false, bind(this, &ChatServer::ShakeHand));
    Register(QStringLiteral("CLIENT_GETVER"), true, false, bind(this, &ChatServer::GetVersion));
    Register(QStringLiteral("Login"), true, false, bind(&m_logins, &LoginService::Login));
    // For p, the own-name check on field 1 applies only once a session exists. Dispatch skips it
    // before login.
    Register(QStringLiteral("p"), true, true, bind(this, &ChatServer::Ping));
    Register(QStringLiteral("GetUserIdDColor"), false, false,
             bind(&m_contacts, &ContactService::GetUserIdDColor));

    Register(QStringLiteral("makeOnlineStatus"), false, true,
             bind(&m_presence, &PresenceService::MakeOnline));
    Register(QStringLiteral("makeOfflineStatus"), false, true,
             bind(&m_presence, &PresenceService::MakeOffline));
    Register(QStringLiteral("addDntDistrubStatus"), false, true,
             bind(&m_presence, &PresenceService::SetDoNotDisturb));
    Register(QStringLiteral("SET_STATUS"), false, true, bind(&m_presence, &PresenceService::SetStatus));
    Register(QStringLiteral("changeMeMessage"), false, true,
             bind(&m_presence, &PresenceService::ChangeMessage));
    Register(QStringLiteral("addCustomMessage"), false, true,
             bind(&m_presence, &PresenceService::AddCustomMessage));
    Register(QStringLiteral("setNoCustomMessage"), false, true,
             bind(&m_presence, &PresenceService::ClearCustomMessage));

    // Contact management: search, blocking, privacy, profiles, saved status messages.
    Register(QStringLiteral("Find"), false, false, bind(&m_find, &FindService::Find));
    Register(QStringLiteral("GetBanner"), false, false, bind(&m_find, &FindService::GetBanner));
    Register(QStringLiteral("RAddBlockUsers"), false, true, bind(&m_privacy, &PrivacyService::AddBlock));
    Register(QStringLiteral("RAddBUsers"), false, true, bind(&m_privacy, &PrivacyService::AddTempBlock));
    Register(QStringLiteral("RDelBLists"), false, true, bind(&m_privacy, &PrivacyService::RemoveBlock));
    Register(QStringLiteral("GetBlockUserList"), false, true, bind(&m_privacy, &PrivacyService::GetBlockList));
    Register(QStringLiteral("getprivarcyOption"), false, true, bind(&m_privacy, &PrivacyService::GetLevel));
    Register(QStringLiteral("privarcyOption"), false, true, bind(&m_privacy, &PrivacyService::SetLevel));
    Register(QStringLiteral("GetInfo"), false, false, bind(&m_profiles, &ProfileService::GetInfo));
    Register(QStringLiteral("GetPhoto"), false, false, bind(&m_profiles, &ProfileService::GetPhoto));
    Register(QStringLiteral("MakeCustomMessage"), false, true,
             bind(&m_customMessages, &CustomMessageService::Make));
    Register(QStringLiteral("GetCustomMessage"), false, true,
             bind(&m_customMessages, &CustomMessageService::List));
    Register(QStringLiteral("removeCustomMessage"), false, true,
             bind(&m_customMessages, &CustomMessageService::Remove));

    Register(QStringLiteral("GetAllOnLine"), false, true, bind(&m_contacts, &ContactService::GetAllOnLine));
    // The client asks for its offline contacts once its main window is up: the messages
    // held for the member follow, so that their windows have somewhere to open.
    Register(QStringLiteral("GetCList"), false, true, [this](ClientConnection &c, const WireMessage &m) {
        m_contacts.GetCList(c, m);
        m_heldDelivery.Start(c);
    });
    Register(QStringLiteral("AddCList"), false, true, bind(&m_contacts, &ContactService::AddCList));
    Register(QStringLiteral("DelCList"), false, true, bind(&m_contacts, &ContactService::DelCList));
    Register(QStringLiteral("GetBInfo"), false, true, bind(&m_contacts, &ContactService::GetBInfo));

    // Private conversations: the peer comes first, the member itself second.
    RegisterOwnNameAt(QStringLiteral("PrivMsg"), 2, bind(&m_private, &PrivateMessageService::PrivMsg));
    RegisterOwnNameAt(QStringLiteral("timerPrivatetyping"), 2, bind(&m_private, &PrivateMessageService::Typing));
    RegisterOwnNameAt(QStringLiteral("BuzzMessage"), 2, bind(&m_private, &PrivateMessageService::Buzz));
    Register(QStringLiteral("RRPrivMsg"), false, false, bind(&m_private, &PrivateMessageService::Receipt));
    Register(QStringLiteral("GetPMUSERPhoto"), false, false, bind(&m_private, &PrivateMessageService::GetPhoto));
    // File offers: the offer names its sender second; the answer names the offering member.
    RegisterOwnNameAt(QStringLiteral("PrivFile"), 2, bind(&m_fileOffers, &FileOfferService::Offer));
    Register(QStringLiteral("RPrivFile"), false, false, bind(&m_fileOffers, &FileOfferService::Answer));

    // The profile photo: the client uploads the file, then names it.
    Register(QStringLiteral("UserPhotoClearOld"), false, true, bind(&m_photos, &PhotoService::ClearOld));
    Register(QStringLiteral("ChangeUserPhoto"), false, true, bind(&m_photos, &PhotoService::Change));

    // Rooms: the directory, joining and leaving, presence, the room's state, chat.
    Register(QStringLiteral("GetCategories"), false, true, bind(&m_roomListing, &RoomListing::GetCategories));
    Register(QStringLiteral("GetSubCategories"), false, true, bind(&m_roomListing, &RoomListing::GetSubCategories));
    Register(QStringLiteral("GetSubCategoriesRooms"), false, true,
             bind(&m_roomListing, &RoomListing::GetSubCategoriesRooms));
    // The featured-list form runs the same handler.
    Register(QStringLiteral("JoinCatRoom"), false, true, bind(&m_rooms, &RoomService::JoinFromList));
    Register(QStringLiteral("JoinCatRoomF"), false, true, bind(&m_rooms, &RoomService::JoinFromList));
    Register(QStringLiteral("JoinRoom"), false, true, bind(&m_rooms, &RoomService::JoinRoom));
    Register(QStringLiteral("ExitRoom"), false, true, bind(&m_rooms, &RoomService::ExitRoom));
    Register(QStringLiteral("ExitRoomF"), false, true, bind(&m_rooms, &RoomService::ExitRoom));
    Register(QStringLiteral("GetChatUsers"), false, false, bind(&m_rooms, &RoomService::GetChatUsers));
    // The "F" forms come from a room entered from the featured list; the answers are the same.
    for (const QString &suffix : {QString(), QStringLiteral("F")}) {
        Register(QStringLiteral("GetRoomProperties") + suffix, false, false,
                 bind(&m_rooms, &RoomService::GetRoomProperties));
        Register(QStringLiteral("GetRoomRate") + suffix, false, false, bind(&m_rooms, &RoomService::GetRoomRate));
        Register(QStringLiteral("GetRoomNoOwner") + suffix, false, false, bind(&m_rooms, &RoomService::GetRoomNoOwner));
    }
    // The own name is checked at field 4.
    RegisterOwnNameAt(QStringLiteral("createPrivateRoom"), 4, bind(&m_rooms, &RoomService::CreatePrivateRoom));
    Register(QStringLiteral("joinLinkRoom"), false, false, bind(&m_rooms, &RoomService::JoinLinkRoom));
    Register(QStringLiteral("VerifyAdminCode"), false, true, bind(&m_rooms, &RoomService::VerifyAdminCode));
    Register(QStringLiteral("UpdateopenRoomStatus"), false, true, bind(&m_rooms, &RoomService::OpenOwnRoom));
    Register(QStringLiteral("GetRoomOwnerDetail"), false, true, bind(&m_rooms, &RoomService::GetOwnerDetail));
    Register(QStringLiteral("ViewCList"), false, true, bind(&m_rooms, &RoomService::ViewContactList));
    RegisterOwnNameAt(QStringLiteral("ChatMsg"), 2, bind(&m_roomChat, &RoomChat::ChatMsg));

    // The floor: hands, the microphone, the voice mode. SetMic and DelMic may name
    // another member (an admin's grant or removal): the floor checks the rights.
    Register(QStringLiteral("SetVoiceType"), false, false, bind(&m_floor, &RoomFloor::SetVoiceType));
    Register(QStringLiteral("SetHand"), false, true, bind(&m_floor, &RoomFloor::SetHand));
    Register(QStringLiteral("RemoveAllHand"), false, false, bind(&m_floor, &RoomFloor::RemoveAllHand));
    Register(QStringLiteral("SetMic"), false, false, bind(&m_floor, &RoomFloor::SetMic));
    Register(QStringLiteral("MicON"), false, true, bind(&m_floor, &RoomFloor::MicOn));
    Register(QStringLiteral("DelMic"), false, false, bind(&m_floor, &RoomFloor::DelMic));
    RegisterModeration();
    // Asking to speak in a private conversation; the answer names the requester first.
    Register(QStringLiteral("makeRequestOnMic"), false, true, bind(&m_voiceRelay, &VoiceRelay::MakeRequestOnMic));
    Register(QStringLiteral("MicRequestSuccess"), false, false, bind(&m_voiceRelay, &VoiceRelay::MicRequestSuccess));

    // Webcams: publishing in a room or a conversation, and watching in a room.
    Register(QStringLiteral("VCapON"), false, true, bind(&m_videoRelay, &VideoRelay::VCapOn));
    Register(QStringLiteral("VCapOFF"), false, true, bind(&m_videoRelay, &VideoRelay::VCapOff));
    RegisterOwnNameAt(QStringLiteral("GetVideoUsers"), 2, bind(&m_videoRelay, &VideoRelay::GetVideoUsers));
    Register(QStringLiteral("VCapFrom"), false, true, bind(&m_videoRelay, &VideoRelay::VCapFrom));
    Register(QStringLiteral("PrivVCapON"), false, true, bind(&m_videoRelay, &VideoRelay::PrivVCapOn));
    Register(QStringLiteral("PrivVCapOFF"), false, true, bind(&m_videoRelay, &VideoRelay::PrivVCapOff));
    // Invitations and whispers.
    RegisterOwnNameAt(QStringLiteral("Invite"), 2, bind(&m_invites, &InviteService::Invite));
    Register(QStringLiteral("ViewCOnlineList"), false, true, bind(&m_invites, &InviteService::ViewOnlineList));
    Register(QStringLiteral("WhisperUser"), false, true, bind(&m_whispers, &WhisperService::WhisperUser));
}

// The batch is moved into a local vector, so it is released at the end of this call.
void ChatServer::Deliver(std::vector<LinkEvent> &delivered)
{
    // Taken over so that what the events hold is freed here, whichever thread drops
    // the queued call last.
    std::vector<LinkEvent> events = std::move(delivered);
    for (LinkEvent &event : events) {
        // An opened link has no connection in the table yet, so it is handled before the lookup.
        if (event.What == LinkEvent::Kind::Opened) {
            Opened(event);
            continue;
        }
        // Events for an id no longer in the table are dropped, since its connection was already
        // closed and removed.
        ClientConnection *connection = m_connections.value(event.Id, nullptr);
        if (!connection)
            continue;
        switch (event.What) {
        case LinkEvent::Kind::Received:
            connection->Received(event.Messages, event.Notes);
            break;
        case LinkEvent::Kind::Written:
            connection->Written(event.Written);
            break;
        case LinkEvent::Kind::Gone:
            connection->LinkGone(event.Text);
            break;
        // This case is never reached, because opened events are handled above.
        case LinkEvent::Kind::Opened:
            break;
        }
    }
    // Sends made while handling the batch leave together, in one post per I/O thread.
    FlushOutboxes();
}

void ChatServer::FlushOutboxes()
{
    // The flag is cleared before flushing, so that a send made during the flush can queue another
    // call.
    m_flushQueued = false;
    for (const std::unique_ptr<LinkOutbox> &outbox : m_outboxes)
        outbox->Flush();
}

void ChatServer::Opened(LinkEvent &event)
{
    // at() throws if the link's thread number has no outbox.
    LinkOutbox &outbox = *m_outboxes.at(size_t(event.Link->Thread()));
    auto *connection = new ClientConnection(std::move(event.Link), outbox, event.Address, event.Port, m_settings,
                                            m_clock, this);
    // Each message goes to Dispatch. After each chunk of messages, presence changes are flushed.
    // Written bytes let the held-message delivery send more.
    connection->OnMessage = [this](ClientConnection &c, const WireMessage &m) { Dispatch(c, m); };
    connection->OnChunkHandled = [this](ClientConnection &) { m_presence.Flush(); };
    connection->OnClosed = [this](ClientConnection &c) { Closed(c); };
    connection->OnWritten = [this](ClientConnection &c) { m_heldDelivery.Written(c); };
    // Keyed by the connection's id, which is the id Deliver looks up for later events.
    m_connections.insert(connection->Id(), connection);
    connection->Log(QStringLiteral("connected"));
}

// Returns null both for an unknown id and for a connection whose stage is already Closed.
ClientConnection *ChatServer::FindOpen(quint64 id) const
{
    ClientConnection *connection = m_connections.value(id, nullptr);
    return connection && connection->CurrentStage() != ClientConnection::Stage::Closed ? connection : nullptr;
}

// Every service drops the connection's state before the connection leaves the table. deleteLater
// is used instead of delete because this runs from the connection's own OnClosed callback.
void ChatServer::Closed(ClientConnection &connection)
{
    m_rooms.ConnectionClosed(connection);
    m_voiceRelay.ConnectionClosed(connection);
    m_videoRelay.ConnectionClosed(connection);
    m_fileOffers.ConnectionClosed(connection);
    m_roomListing.ConnectionClosed(connection.Id());
    m_panel.ConnectionClosed(connection.Id());
    m_logins.ConnectionClosed(connection);
    m_heldDelivery.ConnectionClosed(connection.Id());
    m_presence.Flush();
    m_connections.remove(connection.Id());
    connection.deleteLater();
}

// The checks run in order: unknown word, then no session for a word that needs login, then
// own-name mismatch. For example, PrivMsg with field 2 "bob" from a connection logged in as
// "alice" is refused and logged, and its handler never runs.
void ChatServer::Dispatch(ClientConnection &connection, const WireMessage &message)
{
    const auto it = m_commands.constFind(message.Command);
    if (it == m_commands.constEnd()) {
        connection.Log(QStringLiteral("ignored: unknown command %1").arg(LogSafe(message.Command)));
        return;
    }
    const Session *session = connection.CurrentSession();
    if (!session && !it->BeforeLogin) {
        connection.Log(QStringLiteral("refused: %1 before login").arg(message.Command));
        return;
    }
    if (session && it->OwnNameField > 0 &&
        !AccountRules::SameName(message.Field(it->OwnNameField), session->Account.Name)) {
        connection.Log(QStringLiteral("refused: %1 names %2, not the member logged in here")
                           .arg(message.Command, LogSafe(message.Field(it->OwnNameField))));
        return;
    }
    it->Run(connection, message);
}

// A wrong handshake text gets REFUSED and the connection is closed. A correct one is answered with
// the server's text every time, but only the first one, while the connection is still awaiting the
// handshake, moves it on.
void ChatServer::ShakeHand(ClientConnection &connection, const WireMessage &message)
{
    if (message.Field(1) != m_settings.ClientHandshake) {
        // Any text but ours makes the client give up.
        connection.Send(BuildWireMessage(u"R_CLIENT_SHAKE_HAND", {QStringLiteral("REFUSED")}));
        connection.Close(QStringLiteral("refused: wrong handshake %1").arg(LogSafe(message.Field(1))), true);
        return;
    }
    connection.Send(BuildWireMessage(u"R_CLIENT_SHAKE_HAND", {m_settings.ServerHandshake}));
    if (connection.CurrentStage() == ClientConnection::Stage::AwaitingHandshake) {
        connection.Log(QStringLiteral("handshake accepted"));
        connection.HandshakeAccepted();
    }
}

// A version mismatch is only logged. The reply always carries the configured client version.
void ChatServer::GetVersion(ClientConnection &connection, const WireMessage &message)
{
    if (message.Field(1) != m_settings.ClientVersion)
        connection.Log(QStringLiteral("client version %1; it will be told to update to %2")
                           .arg(LogSafe(message.Field(1)), m_settings.ClientVersion));
    connection.Send(BuildWireMessage(u"R_CLIENT_GETVER", {m_settings.ClientVersion}));
}

// The handler is empty, but registering the word keeps Dispatch from logging it as unknown.
void ChatServer::Ping(ClientConnection &, const WireMessage &)
{
    // Its arrival is the traffic that keeps the connection; nothing to answer.
}

// A connection is dropped after three keep-alive periods of silence, for example 20 s gives 60000
// ms. A login deadline of 0 turns that check off. Connections not yet Ready, and busy ones, are
// spared the login deadline. The ping is sealed once and sent as the same frame to every
// connection.
void ChatServer::KeepAlive()
{
    const qint64 silentLimitMs = qint64(m_settings.KeepAliveSeconds * 3000);
    const QByteArray ping = SealingKey::Shared().SealRequest(BuildWireMessage(u"p", {}));
    const qint64 loginDeadlineMs = qint64(m_settings.LoginDeadlineSeconds * 1000);
    // The connections are copied first, so the loop is unaffected if closing one changes
    // m_connections.
    const QList<ClientConnection *> connections = m_connections.values();
    for (ClientConnection *connection : connections) {
        if (connection->CurrentStage() != ClientConnection::Stage::Ready)
            continue; // before the handshake its own deadline applies
        if (connection->IdleMs() >= silentLimitMs)
            connection->Close(QStringLiteral("silent for three keep-alive periods"), false);
        else if (loginDeadlineMs > 0 && !connection->CurrentSession() && !connection->Busy()
                 && connection->SinceHandshakeMs() >= loginDeadlineMs)
            connection->Close(QStringLiteral("no login within %1 s of the handshake").arg(m_settings.LoginDeadlineSeconds),
                              false);
        else
            connection->SendFrame(ping);
    }
    // After the connections are checked, each service drops its expired entries once per
    // keep-alive period.
    m_logins.Prune();
    m_private.Prune();
    m_fileOffers.Prune();
    m_rooms.Prune();
    m_roomChat.Prune();
    m_complaints.Prune();
}
