#include "ChatServer.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "ClientConnection.h"
#include "MediaListener.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QFileInfo>
#include <QTcpSocket>

namespace {

Database::Options WriterOptions(const ServerSettings &settings)
{
    Database::Options options;
    options.Role = QStringLiteral("writer");
    options.BusyTimeoutMs = settings.DatabaseBusyTimeoutMs;
    options.MaxPages = settings.DatabaseMaxPages;
    return options;
}

} // namespace

ChatServer::ChatServer(const ServerSettings &settings, AccountStore &store, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(store),
      m_voice(new MediaListener(QStringLiteral("voice"), this)),
      m_video(new MediaListener(QStringLiteral("video"), this)),
      m_writes(m_database, m_sessions, [this] { m_presence.Flush(); }), m_presence(m_sessions),
      m_contacts(store, m_presence, m_sessions, m_writes),
      m_contactStore(store.Connection()), m_find(m_contactStore, m_presence),
      m_privacy(store, m_contactStore, m_sessions, m_writes),
      m_profiles(store), m_customMessages(m_contactStore, m_writes),
      m_offline(store.Connection()),
      m_private(settings, store, m_sessions, m_writes, m_clock,
                [this](qint64 senderId, qint64 peerId) {
                    return m_privacy.MayContact(senderId, peerId, PrivacyService::Contact::Message);
                },
                [this](qint64 recipientId) { m_heldDelivery.Arrived(recipientId); }),
      // Held messages are written while less than a quarter of the output limit is
      // unsent: far from the limit, and enough to keep the link busy.
      m_heldDelivery(m_offline, m_database, m_sessions, qMax<qint64>(1, settings.MaxOutputBytes / 4)),
      m_photos(m_sessions, m_writes),
      m_hasher(settings.HashOpsLimit, settings.HashMemLimit, settings.HashThreads),
      m_logins(settings, store, m_contactStore, m_hasher, m_sessions, m_presence, m_clock, this,
               [this](quint64 id) { return FindOpen(id); })
{
    Database::SetStatementLog(settings.LogStatements != 0);
    // The writer opens the file the server's own connection uses.
    const QString dataDir = QFileInfo(store.Connection().databaseName()).absolutePath();
    if (!m_database.Start(dataDir, WriterOptions(settings), &m_databaseError) && m_databaseError.isEmpty())
        m_databaseError = QStringLiteral("unknown failure");
    m_clock.start();
    m_text.setListenBacklogSize(1024);
    connect(&m_text, &QTcpServer::newConnection, this, &ChatServer::Accept);
    m_keepAlive.setInterval(int(settings.KeepAliveSeconds * 1000));
    connect(&m_keepAlive, &QTimer::timeout, this, &ChatServer::KeepAlive);
    RegisterCommands();
}

ChatServer::~ChatServer()
{
    m_text.close();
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

bool ChatServer::Listen(const QHostAddress &address, quint16 textPort, quint16 voicePort, quint16 videoPort,
                        QString *error)
{
    if (!m_databaseError.isEmpty()) {
        *error = QStringLiteral("database thread: %1").arg(m_databaseError);
        return false;
    }
    if (!m_text.listen(address, textPort)) {
        *error = QStringLiteral("text port %1: %2").arg(textPort).arg(m_text.errorString());
        return false;
    }
    if (!m_voice->Listen(address, voicePort)) {
        *error = QStringLiteral("voice port %1: %2").arg(voicePort).arg(m_voice->ErrorString());
        return false;
    }
    if (!m_video->Listen(address, videoPort)) {
        *error = QStringLiteral("video port %1: %2").arg(videoPort).arg(m_video->ErrorString());
        return false;
    }
    m_logins.SetMediaPorts(m_voice->Port(), m_video->Port());
    m_keepAlive.start();
    return true;
}

void ChatServer::Register(const QString &word, bool beforeLogin, bool ownNameFirst, Handler handler)
{
    m_commands.insert(word, Command{std::move(handler), beforeLogin, ownNameFirst ? 1 : 0});
}

void ChatServer::RegisterOwnNameAt(const QString &word, int ownNameField, Handler handler)
{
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

    // The profile photo: the client uploads the file, then names it.
    Register(QStringLiteral("UserPhotoClearOld"), false, true, bind(&m_photos, &PhotoService::ClearOld));
    Register(QStringLiteral("ChangeUserPhoto"), false, true, bind(&m_photos, &PhotoService::Change));
}

void ChatServer::Accept()
{
    while (QTcpSocket *socket = m_text.nextPendingConnection()) {
        const quint64 id = m_nextId++;
        auto *connection = new ClientConnection(socket, id, m_settings, m_clock, this);
        connection->OnMessage = [this](ClientConnection &c, const WireMessage &m) { Dispatch(c, m); };
        connection->OnChunkHandled = [this](ClientConnection &) { m_presence.Flush(); };
        connection->OnClosed = [this](ClientConnection &c) { Closed(c); };
        connection->OnWritten = [this](ClientConnection &c) { m_heldDelivery.Written(c); };
        m_connections.insert(id, connection);
        connection->Log(QStringLiteral("connected"));
    }
}

ClientConnection *ChatServer::FindOpen(quint64 id) const
{
    ClientConnection *connection = m_connections.value(id, nullptr);
    return connection && connection->CurrentStage() != ClientConnection::Stage::Closed ? connection : nullptr;
}

void ChatServer::Closed(ClientConnection &connection)
{
    m_logins.ConnectionClosed(connection);
    m_heldDelivery.ConnectionClosed(connection.Id());
    m_presence.Flush();
    m_connections.remove(connection.Id());
    connection.deleteLater();
}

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

void ChatServer::GetVersion(ClientConnection &connection, const WireMessage &message)
{
    if (message.Field(1) != m_settings.ClientVersion)
        connection.Log(QStringLiteral("client version %1; it will be told to update to %2")
                           .arg(LogSafe(message.Field(1)), m_settings.ClientVersion));
    connection.Send(BuildWireMessage(u"R_CLIENT_GETVER", {m_settings.ClientVersion}));
}

void ChatServer::Ping(ClientConnection &, const WireMessage &)
{
    // Its arrival is the traffic that keeps the connection; nothing to answer.
}

void ChatServer::KeepAlive()
{
    const qint64 silentLimitMs = qint64(m_settings.KeepAliveSeconds * 3000);
    const QByteArray ping = SealRequest(BuildWireMessage(u"p", {}));
    const QList<ClientConnection *> connections = m_connections.values();
    for (ClientConnection *connection : connections) {
        if (connection->CurrentStage() != ClientConnection::Stage::Ready)
            continue; // before the handshake its own deadline applies
        if (connection->IdleMs() >= silentLimitMs)
            connection->Close(QStringLiteral("silent for three keep-alive periods"), false);
        else
            connection->SendFrame(ping);
    }
    m_logins.Prune();
    m_private.Prune();
}
