#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

#include <functional>

class QSslSocket;
class QTcpSocket;
class TlsTrust;

// What the server link and the media links share: a non-blocking TCP client socket
// whose events arrive on the thread that owns it, the published connection
// properties, the optional HTTP proxy tunnel, and the event properties. Owners assign
// the events; an exception thrown by an event handler is contained here.
//
// Owners must not delete a link from inside one of its events; use deleteLater().
class LinkSocket : public QObject
{
    Q_OBJECT

public:
    using Event = std::function<void()>;

    // The socket on which the owner sends (a QSslSocket, plain unless UseTls).
    QTcpSocket *Socket = nullptr;

    // TLS from the first byte (through a proxy: once the tunnel is open). With
    // VerifyCertificate, a certificate no trusted authority vouches for goes to Trust
    // (no Trust: refused); a server pinned in Trust must show its pinned certificate.
    // Without it, any certificate is taken (the link is then only private against
    // those who listen, not against those who pose as the server).
    bool UseTls = false;
    bool VerifyCertificate = true;
    TlsTrust *Trust = nullptr;
    // The name the server's pin is kept under; empty: "host:port" of this link. The
    // media links of a server use its text link's name, since they show its certificate.
    QString TrustName;
    // The name the server's certificate is checked and pinned under.
    QString ServerName() const;

    // Proxy tunnel: when UseProxy is set, Host and Port name the proxy and the link
    // asks it to connect to TargetHost:TargetPort.
    bool UseProxy = false;
    bool ProxyAuth = false;
    QString ProxyUser;
    QString ProxyPassword;
    QString TargetHost;
    QString TargetPort;

    Event OnConnect;    // the link is up
    Event OnDisconnect; // the link went down
    Event OnError;      // a socket error (or a refused tunnel on the server link)
    Event OnLookup;     // name resolution started
    Event OnConnecting; // the TCP connection attempt started

    explicit LinkSocket(QObject *parent = nullptr);
    ~LinkSocket() override;

    // True while the link is up: connected, and the tunnel accepted when proxied.
    bool Active() const { return m_active; }
    // true opens the socket (a no-op while it is open or opening); false closes it.
    void SetActive(bool active);

    QString Host() const { return m_host; }
    void SetHost(const QString &host) { m_host = host; }
    QString Address() const { return m_address; }
    void SetAddress(const QString &address) { m_address = address; }
    quint16 Port() const { return m_port; }
    void SetPort(quint16 port) { m_port = port; }

    // The request that opens a proxy tunnel, CR LF lines ending with an empty one.
    static QByteArray ProxyConnectRequest(const QString &targetHost, const QString &targetPort, bool auth,
                                          const QString &user, const QString &password);

protected:
    // One chunk of everything the socket had to read.
    virtual void HandleChunk(const QByteArray &chunk) = 0;
    // Clears the receive state; called when the link goes down.
    virtual void ResetReassembly() = 0;

    // The link is up: Active becomes true and OnConnect runs.
    void BringUp();
    // Closes the socket if it is still connected (running the disconnect handling), then
    // runs OnError.
    void FailLink();

    // Runs an owner's handler; an exception it throws stops here. Returns false when the
    // handler closed the link or started a new connection, so the caller must stop.
    template <typename Handler, typename... Args> bool Fire(const Handler &handler, Args &&...args)
    {
        if (!handler)
            return true;
        const QPointer<LinkSocket> alive(this);
        const quint64 generation = m_generation;
        try {
            handler(std::forward<Args>(args)...);
        } catch (const std::exception &error) {
            ReportContained(error.what());
        } catch (...) {
            ReportContained("unknown exception");
        }
        return alive && generation == m_generation;
    }

private:
    void SocketConnected();
    void SocketReadyRead();
    void SocketDisconnected();
    void SocketError(QAbstractSocket::SocketError error);
    void SocketStateChanged(QAbstractSocket::SocketState state);
    void SocketSslErrors(const QList<QSslError> &errors);
    void SocketEncrypted();
    QSslSocket *Tls() const;
    void ReportContained(const char *what) const;

    QString m_host;
    QString m_address;
    quint16 m_port = 0;
    bool m_active = false;
    bool m_tcpOpen = false;   // TCP connected; the disconnect handling is due once
    quint64 m_generation = 0; // advances whenever the link goes down or is reopened
};
