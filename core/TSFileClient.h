#pragma once

#include "TSFileMessages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QFile;
class QTcpSocket;

// The sending side of a direct file transfer: connects to the receiver's listening
// socket, announces the file (Begin, From, File) and sends it in chunks of 32,768
// bytes, one for each SRReady or POK, until EndOK. The file is read chunk by chunk from
// disk, never held whole.
class TSFileClient : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kChunkSize = 32768;

    explicit TSFileClient(QObject *parent = nullptr);
    ~TSFileClient() override;

    QString Address;  // the receiver's address
    quint16 Port = 0; // the receiver's port
    QString FileName; // the full path of the file to send; cleared when the send starts
    QString From;     // the name sent in the From message; the program leaves it empty

    // percent 0..100, bytes sent so far, file size
    std::function<void(int percent, qint64 sent, qint64 size)> OnPacketSend;
    std::function<void()> OnTCPConnect;
    std::function<void(const QString &error)> OnTCPError;
    // The receiver confirmed the whole file.
    std::function<void()> OnSend;

    // When FileName names a file that can be read: it replaces any file being sent,
    // FileName is cleared and the connection to Address:Port starts. False otherwise
    // (nothing changes).
    bool SendFile();
    // Closes the connection and forgets the file.
    void Close();

    bool Busy() const { return m_file != nullptr; }
    qint64 Size() const { return m_size; }
    qint64 Sent() const { return m_sent; }

private:
    void Connected();
    void ReadyRead();
    void SocketError();
    void SendNextChunk();
    void Fail(const QString &error);

    QPointer<QTcpSocket> m_socket;
    std::unique_ptr<QFile> m_file;
    QString m_name; // the name part sent in the File message
    qint64 m_size = 0;
    qint64 m_sent = 0;
    FileControl::Reader m_reader;
};
