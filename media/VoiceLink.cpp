#include "VoiceLink.h"

#include "AudioDevices.h"
#include "TBBClient.h"

#include <QTcpSocket>

VoiceLink::VoiceLink(AudioDevices *devices, const AudioChoice &choice, QObject *parent) : QObject(parent)
{
    if (!devices) {
        m_ownDevices = MakeAudioDevices(choice.kind, choice.inputId, choice.outputId);
        devices = m_ownDevices.get();
    }
    m_link = new TBBClient(this);
    m_pipeline = new VoicePipeline(*devices, this);
    m_pipeline->SendBlob = [this](const QByteArray &blob) {
        // Nothing is held back while the link is down.
        if (m_link->Active())
            m_link->SendBlob(blob);
    };
    m_link->OnConnect = [this] {
        m_link->SendBlob(m_firstBlob ? m_firstBlob() : QByteArray());
        Q_EMIT LinkChanged(true);
    };
    m_link->OnDisconnect = [this] {
        m_pipeline->StopDevices();
        Q_EMIT LinkChanged(false);
    };
    m_link->OnRead = [this](const QByteArray &blob) {
        Q_EMIT BlobReceived();
        m_pipeline->Receive(blob);
    };
}

VoiceLink::~VoiceLink()
{
    m_link->OnDisconnect = nullptr;
    m_pipeline->StopDevices();
}

void VoiceLink::Connect(const QString &host, quint16 port, std::function<QByteArray()> firstBlob)
{
    m_firstBlob = std::move(firstBlob);
    m_link->SetHost(host);
    m_link->SetPort(port);
    m_link->SetActive(true);
}

void VoiceLink::Disconnect()
{
    m_link->SetActive(false);
}

bool VoiceLink::Active() const
{
    return m_link->Active();
}

quint16 VoiceLink::LocalPort() const
{
    return m_link->Socket ? m_link->Socket->localPort() : 0;
}
