#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The other side of a link under test: a real TCP server on 127.0.0.1 with an
// ephemeral port, and the socket of the connection it accepted.
class LoopbackPeer
{
public:
    LoopbackPeer() { m_server.listen(QHostAddress::LocalHost, 0); }

    quint16 Port() const { return m_server.serverPort(); }

    // Waits for the next incoming connection; it becomes Socket().
    bool Accept(int timeoutMs = 5000)
    {
        if (!QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, timeoutMs))
            return false;
        m_socket = m_server.nextPendingConnection();
        return m_socket != nullptr;
    }

    QTcpSocket *Socket() const { return m_socket; }

    // Writes bytes and waits until the kernel has them.
    void Send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(5000)) {
        }
    }

    // Reads until at least count bytes have arrived (or the time runs out).
    QByteArray Receive(qsizetype count, int timeoutMs = 5000)
    {
        (void)QTest::qWaitFor([&] { return m_socket->bytesAvailable() >= count; }, timeoutMs);
        return m_socket->read(count);
    }

    // Reads until the bytes end with terminator.
    QByteArray ReceiveUntil(const QByteArray &terminator, int timeoutMs = 5000)
    {
        QByteArray received;
        (void)QTest::qWaitFor(
            [&] {
                received += m_socket->readAll();
                return received.endsWith(terminator);
            },
            timeoutMs);
        return received;
    }

    // Closes the accepted connection after sending what was written.
    void Close()
    {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(5000);
    }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
};

// A local port on which nothing listens.
inline quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
