#pragma once

#include "WireMessage.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

// A voice link for tests, on a plain socket: blobs framed by a 4-byte little-endian
// length, both ways; every blob received is kept, in order.
class BlobClient
{
public:
    QTcpSocket Socket;
    QList<QByteArray> Blobs;
    // A paused client takes nothing in: what arrives waits in the buffers.
    bool Paused = false;

    BlobClient()
    {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { Read(); });
        QObject::connect(&Socket, &QTcpSocket::disconnected, [this] { m_gone = true; });
    }

    // From localAddress (any 127.x.y.z) when given. receiveBuffer > 0 keeps the
    // system's and Qt's buffers that small, for a listener that reads slowly.
    bool Connect(quint16 port, const QString &localAddress = QString(), int receiveBuffer = 0)
    {
        if (!localAddress.isEmpty() && !Socket.bind(QHostAddress(localAddress)))
            return false;
        if (receiveBuffer > 0) {
            Socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
            Socket.setReadBufferSize(receiveBuffer);
        }
        Socket.connectToHost(QHostAddress::LocalHost, port);
        return Socket.waitForConnected(5000);
    }

    void Send(const QByteArray &blob)
    {
        char length[4];
        qToLittleEndian<quint32>(quint32(blob.size()), length);
        Socket.write(length, 4);
        Socket.write(blob);
    }
    // The first blob: a wire message, not sealed.
    void Name(QStringView command, const QStringList &fields) { Send(BuildWireMessage(command, fields)); }

    // Waits until a blob equal to blob has arrived.
    bool WaitFor(const QByteArray &blob, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return Blobs.contains(blob); }, timeoutMs);
    }
    bool WaitClosed(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return m_gone; }, timeoutMs);
    }
    bool Gone() const { return m_gone; }
    // Reads what Qt has let in (a small read buffer holds the rest in the system).
    void Read()
    {
        if (Paused)
            return;
        m_in += Socket.readAll();
        for (;;) {
            if (m_in.size() < 4)
                break;
            const quint32 length = qFromLittleEndian<quint32>(m_in.constData());
            if (m_in.size() < 4 + qsizetype(length))
                break;
            Blobs << m_in.mid(4, qsizetype(length));
            m_in.remove(0, 4 + qsizetype(length));
        }
    }

private:
    QByteArray m_in;
    bool m_gone = false;
};
