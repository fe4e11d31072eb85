#pragma once

#include <QObject>
#include <QString>

class TDM;
class VoiceLink;
class VoicePipeline;

// The voice side of the first room window: its voice link and pipeline.
class RoomVoice : public QObject
{
    Q_OBJECT

public:
    RoomVoice(TDM &dm, const QString &room, QObject *parent);
    ~RoomVoice() override;

    // The link to the voice port; the first blob names the room.
    void Connect();
    void Disconnect();
    bool LinkActive() const;
    // Stops the devices, then switches codec unless the site bars voice; an unknown
    // name keeps the previous codec.
    void LoadVoiceCodec(const QString &codec);
    void StopVoiceDevices();
    // Encode and send blobs while capturing.
    void StartCapture();
    void StopCapture();
    bool Capturing() const;
    // Play what arrives or not (the room's mute).
    void SetSoundOn(bool on);

    VoicePipeline &Pipeline();

Q_SIGNALS:
    // The status picture.
    void LinkChanged(bool active);
    // A blob arrived: whoever holds the microphone is speaking.
    void VoiceArrived();

private:
    TDM &m_dm;
    QString m_room;
    VoiceLink *m_link = nullptr;
};
