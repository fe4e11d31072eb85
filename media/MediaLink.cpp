/*
 * Drives one TBBClient through its callbacks. When the link comes up, it sends the blob made by
 * the stored function, or an empty blob when none was given, and reports the link up. Disconnects
 * and arriving blobs become signals.
 */
#include "MediaLink.h"

#include "TBBClient.h"

#include <QTcpSocket>

MediaLink::MediaLink(QObject *parent) : QObject(parent), m_link(new TBBClient(this))
{
    m_link->OnConnect = [this] {
        // The blob is made at each connect, not at Connect, so a reconnect names the room as it is
        // then.
        m_link->SendBlob(m_firstBlob ? m_firstBlob() : QByteArray());
        Q_EMIT LinkChanged(true);
    };
    m_link->OnDisconnect = [this] { Q_EMIT LinkChanged(false); };
    m_link->OnRead = [this](const QByteArray &blob) { Q_EMIT BlobArrived(blob); };
}

MediaLink::~MediaLink()
{
    // Owners are being destroyed too: no last signal reaches them.
    m_link->OnDisconnect = nullptr;
}

void MediaLink::Connect(const QString &host, quint16 port, std::function<QByteArray()> firstBlob)
{
    m_firstBlob = std::move(firstBlob);
    m_link->SetHost(host);
    m_link->SetPort(port);
    m_link->SetActive(true);
}

void MediaLink::Connect(const LinkSocket &server, quint16 port, std::function<QByteArray()> firstBlob)
{
    // The TLS settings must be copied before the shared Connect activates the client.
    m_link->UseTls = server.UseTls;
    m_link->VerifyCertificate = server.VerifyCertificate;
    m_link->Trust = server.Trust;
    // Trust is keyed by the text link's host and port, not by the media port being dialled.
    m_link->TrustName = server.Host() + u':' + QString::number(server.Port());
    Connect(server.Host(), port, std::move(firstBlob));
}

void MediaLink::Disconnect()
{
    m_link->SetActive(false);
}

bool MediaLink::Active() const
{
    return m_link->Active();
}

void MediaLink::Send(const QByteArray &blob)
{
    if (m_link->Active())
        m_link->SendBlob(blob);
}

quint16 MediaLink::LocalPort() const
{
    return m_link->Socket ? m_link->Socket->localPort() : 0;
}
