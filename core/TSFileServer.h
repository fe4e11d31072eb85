#pragma once

#include "TSFileMessages.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QFile;
class QTcpServer;
class QTcpSocket;

// The receiving side of a direct file transfer: listens on a port the system picks,
// accepts one sender and stops listening, reads the sender's Begin, From and File,
// answers SRReady, and writes the file's bytes to disk as they arrive, answering POK
// whenever more than 32,767 bytes arrived since the last answer and EndOK once the
// whole file is there. The file is written into `Folder` under a temporary name; the
// owner decides where it goes once complete.
class TSFileServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kAcknowledgeAbove = 32767;

    explicit TSFileServer(QObject *parent = nullptr);
    ~TSFileServer() override;

    // The folder the file is written into while it arrives (created when needed).
    QString Folder;

    // percent 0..100, bytes received, file size
    std::function<void(int percent, qint64 received, qint64 size)> OnGetPacket;
    // The whole file arrived: where it lies (in Folder), its name as the sender gave it
    // reduced to a safe base name, and the sender's name from the From message.
    std::function<void(const QString &path, const QString &fileName, const QString &senderName)> OnGetFile;
    std::function<void()> OnTCPConnect;
    std::function<void(const QString &error)> OnTCPError;

    // Closes what is open and listens on `address`, on `port` (0: the system picks).
    bool Listen(const QHostAddress &address, quint16 port = 0);
    quint16 Port() const;
    bool Listening() const;
    // The listener and the connection are closed; a file not yet complete is removed.
    void Close();

private:
    void NewConnection();
    void ReadyRead();
    void SocketError();
    // The File message: its name and size, the file opened. False when it cannot be.
    bool StartFile(const FileControl::Message &message);
    void Receive(const QByteArray &bytes);
    void Fail(const QString &error);
    void CloseConnection();

    QPointer<QTcpServer> m_listener;
    QPointer<QTcpSocket> m_socket;
    FileControl::Reader m_reader;
    bool m_receiving = false;
    QString m_senderName;
    QString m_fileName;
    qint64 m_size = 0;
    qint64 m_received = 0;
    qint64 m_sinceAcknowledged = 0;
    std::unique_ptr<QFile> m_file;
};
