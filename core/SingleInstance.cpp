/*
 * Keeps one program per folder with a lock file plus a local socket. Claim takes the lock or, when
 * it is held, writes one activation line to the holder's socket and gives up. The holder's server
 * turns each activation line it receives into ActivationRequested. Both sides derive the socket
 * name from the same folder path, so they meet.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int kHandOverTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
} // namespace

// Falls back to the absolute path when canonicalPath is empty, as it is for a folder that does not
// exist yet.
SingleInstance::SingleInstance(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(QDir(programFolder).canonicalPath())
{
    if (m_folder.isEmpty())
        m_folder = QDir(programFolder).absolutePath();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName(const QString &programFolder)
{
    QString folder = QDir(programFolder).canonicalPath();
    if (folder.isEmpty())
        folder = QDir(programFolder).absolutePath();
    // The first 16 hex digits of the SHA-256 of the canonical path keep the name short and the
    // same for every way of writing one folder.
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("parlomex-") + QString::fromLatin1(digest);
}

bool SingleInstance::Claim()
{
    // Stale locks (a program that crashed) are recognised by the dead process id.
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/parlomex.lock"));
    // 0 turns off the age test, so a long-running program's lock is never taken over for being
    // old.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        QLocalSocket socket;
        socket.connectToServer(ServerName(m_folder));
        if (socket.waitForConnected(kHandOverTimeoutMs)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(kHandOverTimeoutMs);
            socket.disconnectFromServer();
        }
        m_lock.reset();
        return false;
    }

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName(m_folder);
    QLocalServer::removeServer(name); // a socket left behind by a crash
    if (m_server->listen(name))
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::AcceptActivation);
    return true;
}

void SingleInstance::AcceptActivation()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(kActivate))
                Q_EMIT ActivationRequested();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
