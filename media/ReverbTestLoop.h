#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class AudioCapture;
class AudioDevices;
class AudioPlayback;
class Reverb;

// The echo setup window's test loop: the microphone, a volume, the reverb, the
// speakers, so that the user hears himself through the effect. Runs on the thread that
// owns it, as the devices deliver.
class ReverbTestLoop : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = 44100;
    // The volume that leaves the sound as it is; the wheel goes to twice that.
    static constexpr int UnityVolume = 16384;

    ReverbTestLoop(AudioDevices &devices, Reverb &reverb, QObject *parent = nullptr);
    ~ReverbTestLoop() override;

    // Opens the microphone and the speakers at the same time and closes them again:
    // false when they cannot both run at once.
    bool CheckFullDuplex();

    bool Start();
    void Stop();
    bool Running() const;
    void SetVolume(int volume);

Q_SIGNALS:
    // The reverb had to clip.
    void Overflow();

private:
    void Captured(const QByteArray &pcm);
    QByteArray Feed(qint64 maxBytes);

    AudioDevices &m_devices;
    Reverb &m_reverb;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<AudioPlayback> m_playback;
    QByteArray m_pending; // processed sound the speakers have not asked for yet
    int m_volume = UnityVolume;
};
