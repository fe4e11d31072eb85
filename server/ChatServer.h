#pragma once

#include "ContactService.h"
#include "ContactStore.h"
#include "CustomMessageService.h"
#include "DatabaseThread.h"
#include "FileOfferService.h"
#include "FindService.h"
#include "HeldMessageDelivery.h"
#include "InviteService.h"
#include "PrivacyService.h"
#include "ProfileService.h"
#include "LiveDirectory.h"
#include "LoginService.h"
#include "ComplaintService.h"
#include "ModerationPanel.h"
#include "ModerationService.h"
#include "RoomRights.h"
#include "StaffService.h"
#include "MemberWrites.h"
#include "OfflineMessageStore.h"
#include "PasswordHasher.h"
#include "PhotoService.h"
#include "PresenceService.h"
#include "PrivateMessageService.h"
#include "RoomChat.h"
#include "RoomDirectory.h"
#include "RoomFloor.h"
#include "RoomListing.h"
#include "RoomService.h"
#include "VideoRelay.h"
#include "VoiceRelay.h"
#include "WhisperService.h"

#include "net/LinkMailbox.h"
#include "net/LinkOutbox.h"
#include "net/TextPort.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class AccountStore;
class ClientConnection;
class IoThreads;
class MediaListener;
struct ServerSettings;
struct WireMessage;

// The text port's connections as the services see them, the dispatch of their
// requests, the keep-alive, and the voice and video ports. The sockets live on the I/O
// threads (TextPort, TextLink); the services run here, on the main thread's event loop
// (the password checks on the hasher's workers). Each I/O thread's events arrive in
// one queued call per turn of that thread, and what the main thread has for an I/O
// thread leaves in one post per turn of the main loop (LinkOutbox).
class ChatServer : public QObject
{
    Q_OBJECT

public:
    // io must not run yet; Start runs it.
    ChatServer(const ServerSettings &settings, AccountStore &store, IoThreads &io, QObject *parent = nullptr);
    // Stops the I/O threads first.
    ~ChatServer() override;

    // Listens on the three ports (0 lets the system pick); false with the reason.
    bool Listen(const QHostAddress &address, quint16 textPort, quint16 voicePort, quint16 videoPort,
                QString *error);
    // Before Listen: every port speaks TLS with this context, which outlives the server.
    void UseTls(asio::ssl::context *context);
    quint16 TextPort() const { return m_text.Port(); }
    quint16 VoicePort() const;
    quint16 VideoPort() const;

private:
    using Handler = std::function<void(ClientConnection &, const WireMessage &)>;
    struct Command
    {
        Handler Run;
        bool BeforeLogin = false;  // accepted from a connection that has not logged in
        int OwnNameField = 0;      // this field must be the connection's own member name; 0: none
    };

    void RegisterCommands();
    void Register(const QString &word, bool beforeLogin, bool ownNameFirst, Handler handler);
    // For requests that name the peer first and the member itself in field ownNameField.
    void RegisterOwnNameAt(const QString &word, int ownNameField, Handler handler);
    void Deliver(std::vector<LinkEvent> &events);
    void Opened(LinkEvent &event);
    void FlushOutboxes();
    void Dispatch(ClientConnection &connection, const WireMessage &message);
    void Closed(ClientConnection &connection);
    void KeepAlive();
    ClientConnection *FindOpen(quint64 id) const;

    void ShakeHand(ClientConnection &connection, const WireMessage &message);
    void GetVersion(ClientConnection &connection, const WireMessage &message);
    void Ping(ClientConnection &connection, const WireMessage &message);
    void RegisterModeration();

    const ServerSettings &m_settings;
    AccountStore &m_store;
    QElapsedTimer m_clock;
    IoThreads &m_io;
    std::vector<std::unique_ptr<LinkOutbox>> m_outboxes; // one per I/O thread
    bool m_flushQueued = false;
    ::TextPort m_text;
    std::unique_ptr<MediaListener> m_voice;
    std::unique_ptr<MediaListener> m_video;
    QTimer m_keepAlive;
    QHash<quint64, ClientConnection *> m_connections;
    QHash<QString, Command> m_commands;

    QString m_databaseError; // the database thread could not start: nothing is served
    LiveDirectory m_sessions;
    DatabaseThread m_database; // after the directory, before the services: writes land first at the end
    MemberWrites m_writes;
    PresenceService m_presence;
    ContactService m_contacts;
    ContactStore m_contactStore;
    FindService m_find;
    PrivacyService m_privacy;
    ProfileService m_profiles;
    CustomMessageService m_customMessages;
    OfflineMessageStore m_offline;
    PrivateMessageService m_private;
    FileOfferService m_fileOffers;
    HeldMessageDelivery m_heldDelivery;
    PhotoService m_photos;
    RoomDirectory m_roomDirectory;
    RoomListing m_roomListing;
    RoomService m_rooms;
    RoomChat m_roomChat;
    RoomFloor m_floor;
    VoiceRelay m_voiceRelay;
    RoomRights m_rights;
    ModerationService m_moderation;
    ModerationPanel m_panel;
    StaffService m_staff;
    ComplaintService m_complaints;
    VideoRelay m_videoRelay;
    InviteService m_invites;
    WhisperService m_whispers;
    PasswordHasher m_hasher; // after the services: its workers are waited for first
    LoginService m_logins;
};
