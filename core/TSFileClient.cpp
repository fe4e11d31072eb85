/*
 * Sends one file over TCP to a receiver that paces it. SendFile opens the file and connects. Once
 * the link is up, a Begin, From and File header goes out, and each SRReady or POK from the
 * receiver releases one chunk. EndOK ends the transfer, but only when every byte was sent. Any
 * failure closes the link and reports through OnTCPError.
 */
#include "TSFileClient.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

TSFileClient::TSFileClient(QObject *parent) : QObject(parent) {}

TSFileClient::~TSFileClient()
{
    Close();
}

bool TSFileClient::SendFile()
{
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.isFile())
        return false;
    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    // Close runs only after the new file is open, so a bad FileName leaves a running transfer
    // untouched.
    Close();
    m_file = std::move(file);
    m_name = info.fileName();
    m_size = m_file->size();
    m_sent = 0;
    FileName.clear();

    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TSFileClient::Connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TSFileClient::ReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TSFileClient::SocketError);
    m_socket->connectToHost(Address, Port);
    return true;
}

void TSFileClient::Close()
{
    if (m_socket) {
        // Cutting the signals first keeps the aborted socket's error from reaching SocketError;
        // deleteLater is used because this may run inside one of the socket's own handlers.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_file.reset();
    m_reader.Clear();
}

void TSFileClient::Connected()
{
    // Every chunk waits for its acknowledgement: a delayed small segment would stall
    // the whole exchange.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // One write: nothing here has to wait for the receiver, whose reader takes the
    // messages apart wherever the stream breaks.
    m_socket->write(FileControl::Build(u"Begin") + FileControl::Build(u"From", {From}) +
                    FileControl::Build(u"File", {m_name, QString::number(m_size)}));
    if (OnTCPConnect)
        OnTCPConnect();
}

void TSFileClient::ReadyRead()
{
    QTcpSocket *socket = m_socket;
    const QByteArray chunk = socket->readAll();
    // A proxy's page is no part of the exchange.
    if (chunk.toUpper().contains("<HTML>"))
        return;
    m_reader.Feed(chunk);
    if (m_reader.Overfull()) {
        Fail(QStringLiteral("the receiver sent no control message"));
        return;
    }
    // Fail and Close null m_socket, so the loop stops as soon as a message ends or breaks the
    // transfer, even with more messages buffered.
    while (socket == m_socket) {
        const std::optional<FileControl::Message> message = m_reader.Next();
        if (!message)
            break;
        if (message->Command == u"SRReady" || message->Command == u"POK") {
            SendNextChunk();
        } else if (message->Command == u"EndOK") {
            // A receiver that confirms bytes it was never sent has not got the file.
            if (m_sent != m_size) {
                Fail(QStringLiteral("the receiver ended the transfer before the whole file was sent"));
                return;
            }
            Close();
            if (OnSend)
                OnSend();
            return;
        }
    }
}

void TSFileClient::SendNextChunk()
{
    // This also covers an empty file: with m_size 0 it returns before the progress division.
    if (!m_file || m_sent >= m_size)
        return;
    const qint64 n = qMin(kChunkSize, m_size - m_sent);
    const QByteArray chunk = m_file->read(n);
    if (chunk.size() != n) {
        Fail(QStringLiteral("the file could not be read: %1").arg(m_file->errorString()));
        return;
    }
    m_socket->write(chunk);
    m_socket->flush();
    m_sent += n;
    if (OnPacketSend)
        OnPacketSend(int((m_sent * 100 + m_size / 2) / m_size), m_sent, m_size);
}

void TSFileClient::SocketError()
{
    if (!m_socket)
        return;
    Fail(m_socket->errorString());
}

void TSFileClient::Fail(const QString &error)
{
    Close();
    if (OnTCPError)
        OnTCPError(error);
}
