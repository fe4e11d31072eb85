/*
 * Wraps one VoiceLink for a room window. The constructor sets the pipeline's options from the
 * preferences and forwards the link's change and blob signals; every other method passes straight
 * through to the link or to its pipeline. The room given at construction is the one Connect names
 * in its first message.
 */
#include "RoomVoice.h"

#include "TComClient.h"
#include "TDM.h"
#include "VoiceLink.h"
#include "WireMessage.h"

RoomVoice::RoomVoice(TDM &dm, const QString &room, QObject *parent)
    : QObject(parent), m_dm(dm), m_room(room), m_link(new VoiceLink(dm.Audio, dm.Preferences.Audio(), this))
{
    // Noise suppression, automatic gain and low latency are read once, at construction; nothing in
    // this class reads them again.
    m_link->Pipeline().SetOptions(
        {dm.Preferences.NoiseSuppression(), dm.Preferences.AutomaticGain(), dm.Preferences.LowLatencyVoice()});
    connect(m_link, &VoiceLink::LinkChanged, this, &RoomVoice::LinkChanged);
    connect(m_link, &VoiceLink::BlobReceived, this, &RoomVoice::VoiceArrived);
}

RoomVoice::~RoomVoice() = default;

void RoomVoice::Connect()
{
    // The room is captured by value, so the message names the room given at construction whenever
    // the lambda runs.
    m_link->Connect(*m_dm.MainClient, m_dm.VoicePort,
                    [room = m_room] { return BuildWireMessage(u"SetRoom", {room}); });
}

void RoomVoice::Disconnect()
{
    m_link->Disconnect();
}

bool RoomVoice::LinkActive() const
{
    return m_link->Active();
}

void RoomVoice::LoadVoiceCodec(const QString &codec)
{
    // The devices stop even when the site bars voice, so a barred account ends with stopped
    // devices and the codec left unchanged.
    StopVoiceDevices();
    if (m_dm.Restrictions.voiceBarred)
        return;
    m_link->Pipeline().LoadCodec(codec);
}

void RoomVoice::StopVoiceDevices()
{
    m_link->Pipeline().StopDevices();
}

void RoomVoice::StartCapture()
{
    m_link->Pipeline().StartCapture();
}

void RoomVoice::StopCapture()
{
    m_link->Pipeline().StopCapture();
}

bool RoomVoice::Capturing() const
{
    return m_link->Pipeline().Capturing();
}

void RoomVoice::SetSoundOn(bool on)
{
    m_link->Pipeline().SetSoundOn(on);
}

VoicePipeline &RoomVoice::Pipeline()
{
    return m_link->Pipeline();
}
