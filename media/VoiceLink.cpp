/*
 * Ties a MediaLink to a VoicePipeline. The pipeline's SendBlob writes to the link, and each
 * arriving blob emits BlobReceived and then goes to the pipeline. The link going down stops both
 * devices. Machine devices are made only when the caller passes none.
 */
#include "VoiceLink.h"

#include "AudioDevices.h"
#include "MediaLink.h"

VoiceLink::VoiceLink(AudioDevices *devices, const AudioChoice &choice, QObject *parent) : QObject(parent)
{
    if (!devices) {
        m_ownDevices = MakeAudioDevices(choice.kind, choice.inputId, choice.outputId);
        // m_ownDevices keeps these devices alive while the pipeline holds them by reference.
        devices = m_ownDevices.get();
    }
    m_link = new MediaLink(this);
    m_pipeline = new VoicePipeline(*devices, this);
    m_pipeline->SendBlob = [this](const QByteArray &blob) { m_link->Send(blob); };
    connect(m_link, &MediaLink::LinkChanged, this, [this](bool active) {
        if (!active)
            m_pipeline->StopDevices();
        Q_EMIT LinkChanged(active);
    });
    connect(m_link, &MediaLink::BlobArrived, this, [this](const QByteArray &blob) {
        Q_EMIT BlobReceived();
        m_pipeline->Receive(blob);
    });
}

VoiceLink::~VoiceLink()
{
    // Stops the devices in the destructor body, before m_ownDevices is released.
    m_pipeline->StopDevices();
}

void VoiceLink::Connect(const QString &host, quint16 port, std::function<QByteArray()> firstBlob)
{
    m_link->Connect(host, port, std::move(firstBlob));
}

void VoiceLink::Connect(const LinkSocket &server, quint16 port, std::function<QByteArray()> firstBlob)
{
    m_link->Connect(server, port, std::move(firstBlob));
}

void VoiceLink::Disconnect()
{
    m_link->Disconnect();
}

bool VoiceLink::Active() const
{
    return m_link->Active();
}

quint16 VoiceLink::LocalPort() const
{
    return m_link->LocalPort();
}
