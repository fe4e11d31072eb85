/*
 * Receives one file per Listen. NewConnection takes the first sender and closes the listener, and
 * ReadyRead feeds control messages through the Reader until the File message arrives. StartFile
 * then opens a ".part" file in Folder and answers SRReady, and from then on Receive writes raw
 * bytes, answering POK and finally EndOK. CloseConnection resets all per-transfer state and
 * deletes an unfinished file. Callbacks may close the server, so the handlers recheck m_socket
 * after calling them.
 */
#include "TSFileServer.h"

#include "TSFileNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A size of decimal digits only, as the File message carries it, or -1.
qint64 SizeOf(const QString &text)
{
    // At most 18 digits are accepted, so toLongLong cannot overflow a qint64; signs, blanks and
    // empty text give -1.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch() ? text.toLongLong() : -1;
}

} // namespace

TSFileServer::TSFileServer(QObject *parent) : QObject(parent) {}

TSFileServer::~TSFileServer()
{
    Close();
}

bool TSFileServer::Listen(const QHostAddress &address, quint16 port)
{
    Close();
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &TSFileServer::NewConnection);
    if (!m_listener->listen(address, port)) {
        // After the delete, the QPointer m_listener turns null, so Port() gives 0 and Listening()
        // gives false.
        delete m_listener;
        return false;
    }
    return true;
}

quint16 TSFileServer::Port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

bool TSFileServer::Listening() const
{
    return m_listener && m_listener->isListening();
}

void TSFileServer::Close()
{
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    CloseConnection();
}

void TSFileServer::CloseConnection()
{
    if (m_socket) {
        // Disconnecting first keeps any signal that abort emits from reaching SocketError while
        // the state is torn down.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (m_file) {
        m_file->remove(); // an incomplete file is of no use to anyone
        m_file.reset();
    }
    m_reader.Clear();
    m_receiving = false;
    m_senderName.clear();
    m_fileName.clear();
    m_size = m_received = m_sinceAcknowledged = 0;
}

void TSFileServer::NewConnection()
{
    QTcpServer *listener = m_listener;
    QTcpSocket *socket = listener->nextPendingConnection();
    // One sender: the listener closes, and whoever else came at the same moment goes.
    while (QTcpSocket *other = listener->nextPendingConnection())
        other->abort(), other->deleteLater();
    listener->close();
    listener->deleteLater();
    m_listener = nullptr;
    if (!socket)
        return;
    CloseConnection();
    m_socket = socket;
    // A pending connection comes as a child of the listener, which is deleted above; re-parenting
    // keeps the socket alive with this object.
    m_socket->setParent(this);
    // Small control messages go out at once instead of waiting to be combined.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &TSFileServer::ReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TSFileServer::SocketError);
    // The callback may close the server, which is why m_socket is checked again below.
    if (OnTCPConnect)
        OnTCPConnect();
    // Bytes may have come with the connection.
    if (m_socket && m_socket->bytesAvailable() > 0)
        ReadyRead();
}

void TSFileServer::ReadyRead()
{
    // The pointer is kept to tell whether a handler below closed or replaced the connection; Fail
    // clears m_socket, and nothing more may be touched after that.
    QTcpSocket *socket = m_socket;
    QByteArray bytes = socket->readAll();
    if (!m_receiving) {
        m_reader.Feed(bytes);
        bytes.clear();
        // The loop stops as soon as File starts the receiving, so the bytes after it stay in the
        // reader for TakeRest instead of being parsed as messages. Begin and unknown commands are
        // skipped.
        while (socket == m_socket && !m_receiving) {
            const std::optional<FileControl::Message> message = m_reader.Next();
            if (!message)
                break;
            if (message->Command == u"From") {
                m_senderName = message->Field(1);
            } else if (message->Command == u"File") {
                if (!StartFile(*message))
                    return;
            }
        }
        if (socket != m_socket)
            return;
        if (!m_receiving) {
            // Only when more than 64 KiB have waited without forming a File message does the
            // sender fail.
            if (m_reader.Overfull())
                Fail(QStringLiteral("the sender sent no file"));
            return;
        }
        bytes = m_reader.TakeRest();
    }
    if (!bytes.isEmpty())
        Receive(bytes);
}

bool TSFileServer::StartFile(const FileControl::Message &message)
{
    const qint64 size = SizeOf(message.Field(2));
    if (size < 0) {
        Fail(QStringLiteral("the sender named no size"));
        return false;
    }
    m_fileName = ReceivedFiles::SafeBaseName(message.Field(1));
    QDir().mkpath(Folder);
    // ".part" is added before FreePath, so an existing part file of that name gets a numbered
    // name, and NewOnly refuses to open a file that exists.
    m_file = std::make_unique<QFile>(ReceivedFiles::FreePath(Folder, m_fileName + QStringLiteral(".part")));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString error = m_file->errorString();
        m_file.reset();
        Fail(QStringLiteral("the file could not be written: %1").arg(error));
        return false;
    }
    m_size = size;
    m_received = m_sinceAcknowledged = 0;
    if (size == 0) {
        // Nothing will come: the file is complete as it stands.
        Receive(QByteArray());
        // It returns false although the file succeeded, so ReadyRead stops with m_receiving still
        // false.
        return false;
    }
    // SRReady lets the sender send its first chunk.
    m_socket->write(FileControl::Build(u"SRReady"));
    m_receiving = true;
    return true;
}

void TSFileServer::Receive(const QByteArray &bytes)
{
    // Bytes beyond the file's end are no part of it.
    const qint64 n = qMin<qint64>(bytes.size(), m_size - m_received);
    if (n > 0 && m_file->write(bytes.constData(), n) != n) {
        Fail(QStringLiteral("the file could not be written: %1").arg(m_file->errorString()));
        return;
    }
    m_received += n;
    m_sinceAcknowledged += n;
    // These are copied because OnGetFile may close the connection, which zeroes the members before
    // OnGetPacket runs.
    const qint64 received = m_received, size = m_size;
    // The percentage is rounded to the nearest value: 1 of 3 bytes gives (100 + 1) / 3 = 33, and 2
    // of 3 gives 67; a size of zero counts as 100.
    const int percent = size > 0 ? int((received * 100 + size / 2) / size) : 100;
    if (received == size) {
        m_receiving = false;
        m_socket->write(FileControl::Build(u"EndOK"));
        m_socket->flush();
        m_file->close();
        const QString path = m_file->fileName(), name = m_fileName, sender = m_senderName;
        // The reset runs without remove, so CloseConnection no longer deletes the finished file.
        m_file.reset(); // complete: the owner's now
        if (OnGetFile)
            OnGetFile(path, name, sender);
    } else if (m_sinceAcknowledged > kAcknowledgeAbove) {
        m_sinceAcknowledged = 0;
        m_socket->write(FileControl::Build(u"POK"));
        m_socket->flush();
    }
    if (OnGetPacket)
        OnGetPacket(percent, received, size);
}

void TSFileServer::SocketError()
{
    if (!m_socket)
        return;
    // The sender closing after EndOK is the end of a transfer, not a failure.
    if (!m_file && m_socket->error() == QAbstractSocket::RemoteHostClosedError && m_size == m_received &&
        !m_fileName.isEmpty()) {
        // This is reached only after a File message has set m_fileName; before that, m_size and
        // m_received are both 0 and would match too.
        CloseConnection();
        return;
    }
    Fail(m_socket->errorString());
}

void TSFileServer::Fail(const QString &error)
{
    // The connection is closed before the callback, so OnTCPError sees no connection and may call
    // Listen again.
    CloseConnection();
    if (OnTCPError)
        OnTCPError(error);
}
