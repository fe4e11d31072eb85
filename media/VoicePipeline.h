#pragma once

#include "ReceiveStore.h"
#include "VoiceCodec.h"
#include "VoiceJitter.h"

#include <QObject>

#include <functional>
#include <memory>

class AudioCapture;
class AudioDevices;
class AudioPlayback;
class ReverbSwitch;

// How the pipeline treats sound; the "Audio Setup" page stores these.
struct VoiceOptions
{
    bool noiseSuppression = false;
    bool automaticGain = false;
    // Playback through a jitter buffer from the first blob on, instead of the start
    // cushion and whatever has arrived.
    bool lowLatency = false;
};

// One window's voice: the capture chain (microphone, encoder, one blob per 40 ms
// handed to SendBlob) and the playback chain (receive store, decoder, speaker).
class VoicePipeline : public QObject
{
    Q_OBJECT

public:
    VoicePipeline(AudioDevices &devices, QObject *parent = nullptr);
    ~VoicePipeline() override;

    // Each encoded blob, as soon as it is ready.
    std::function<void(const QByteArray &blob)> SendBlob;

    // Stops both devices and switches to the named codec; an unknown name keeps the
    // previous codec and returns false.
    bool LoadCodec(const QString &name);
    const VoiceCodecFormat &Format() const { return m_format; }
    void SetOptions(const VoiceOptions &options);
    // The echo switch whose reverb captured sound passes through (null: none).
    void SetReverb(ReverbSwitch *reverb) { m_reverb = reverb; }

    void StopDevices();
    // Starting a running capture does nothing; false when no device would start.
    bool StartCapture();
    void StopCapture();
    bool Capturing() const;

    // One received blob: stored, and playback starts once the cushion is there.
    void Receive(const QByteArray &blob);
    bool Playing() const;
    // Off: nothing received is kept or played.
    void SetSoundOn(bool on);
    bool SoundOn() const { return m_soundOn; }
    const ReceiveStore &Store() const { return m_store; }

    AudioCapture *Capture() const { return m_capture.get(); }
    AudioPlayback *Playback() const { return m_playback.get(); }

Q_SIGNALS:
    // Peak levels, 0 to 100, of what is captured and what is played.
    void InputLevel(int level);
    void OutputLevel(int level);

private:
    void CapturedPcm(const QByteArray &pcm);
    QByteArray FeedPlayback(qint64 maxBytes);
    void StartPlayback();
    void ApplyPreprocess();

    AudioDevices &m_devices;
    VoiceCodecFormat m_format;
    VoiceOptions m_options;
    std::unique_ptr<VoiceEncoder> m_encoder;
    std::unique_ptr<VoiceDecoder> m_decoder;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<AudioPlayback> m_playback;
    struct Preprocess;
    std::unique_ptr<Preprocess> m_preprocess;
    ReceiveStore m_store;
    VoiceJitter m_jitter; // low-latency mode only
    QByteArray m_captured; // samples waiting to fill a blob
    QByteArray m_decoded;  // decoded samples that did not fit the last playback request
    bool m_soundOn = true;
    ReverbSwitch *m_reverb = nullptr;
};
