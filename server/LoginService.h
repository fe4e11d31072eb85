#pragma once

#include "AccountRecord.h"
#include "LoginThrottle.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

class AccountStore;
class ClientConnection;
class ContactStore;
class LiveDirectory;
class PasswordHasher;
class PresenceService;
class QObject;
struct ServerSettings;
struct WireMessage;

// Login and logout. The password check runs on the hasher's workers while the
// connection holds its later requests; repeated failures are slowed, then refused.
class LoginService
{
public:
    using FindConnection = std::function<ClientConnection *(quint64 id)>;

    LoginService(const ServerSettings &settings, AccountStore &store, ContactStore &contacts,
                 PasswordHasher &hasher, LiveDirectory &sessions, PresenceService &presence,
                 const QElapsedTimer &clock, QObject *context, FindConnection findConnection);

    void SetMediaPorts(quint16 voice, quint16 video)
    {
        m_voicePort = voice;
        m_videoPort = video;
    }

    void Login(ClientConnection &connection, const WireMessage &message);
    // The connection has gone: when it held a session, that session ends.
    void ConnectionClosed(ClientConnection &connection);
    void Prune() { m_throttle.Prune(m_clock.elapsed()); }

private:
    struct Attempt
    {
        quint64 ConnectionId = 0;
        QString Name;
        QString Password;
        QString Kind;
    };

    void LookUp(const Attempt &attempt);
    void Checked(const Attempt &attempt, const AccountRecord &account, bool ok);
    void Fail(ClientConnection &connection, const Attempt &attempt, const QString &answer,
              const QString &reason);
    // The database failed: the login is refused as an error, not counted as a guess.
    void Banned(ClientConnection &connection, const Attempt &attempt, const AccountRecord &account);
    void Broken(ClientConnection &connection, const Attempt &attempt, const QString &error);
    void Complete(ClientConnection &connection, const Attempt &attempt, const AccountRecord &account);
    QByteArray Accepted(const AccountRecord &account, const QString &password) const;

    const ServerSettings &m_settings;
    AccountStore &m_store;
    ContactStore &m_contacts;
    PasswordHasher &m_hasher;
    LiveDirectory &m_sessions;
    PresenceService &m_presence;
    const QElapsedTimer &m_clock;
    QObject *m_context;
    FindConnection m_find;
    LoginThrottle m_throttle;
    quint16 m_voicePort = 0;
    quint16 m_videoPort = 0;
};
