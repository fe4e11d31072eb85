#pragma once

#include "AudioDevices.h"

#include <QPointer>
#include <QTimer>

// A microphone that plays a sine tone. Unclocked, it delivers only what Produce asks for,
// so tests decide when sound happens; clocked, it delivers 20 ms every 20 ms.
class ToneCapture : public AudioCapture
{
    Q_OBJECT

public:
    ToneCapture(double frequency, bool clocked, QObject *parent = nullptr);
    bool Start(int sampleRate) override;
    void Stop() override;
    bool Running() const override { return m_running; }
    // Delivers ms of tone while running.
    void Produce(int ms);

private:
    double m_frequency;
    int m_sampleRate = 8000;
    bool m_running = false;
    qint64 m_phase = 0;
    QTimer m_clock;
};

// A speaker that keeps everything it plays. Unclocked, it plays only when Pull asks.
class RecordingPlayback : public AudioPlayback
{
    Q_OBJECT

public:
    RecordingPlayback(bool clocked, QObject *parent = nullptr);
    bool Start(int sampleRate, Source source) override;
    void Stop() override;
    bool Running() const override { return m_running; }
    // One request for at most maxBytes; returns what the source handed over.
    QByteArray Pull(qint64 maxBytes);
    const QByteArray &Recorded() const { return m_recorded; }
    int SampleRate() const { return m_sampleRate; }

private:
    Source m_source;
    int m_sampleRate = 8000;
    bool m_running = false;
    QByteArray m_recorded;
    QTimer m_clock;
};

// The synthetic devices. The latest of each kind stays reachable for tests.
class SyntheticAudioDevices : public AudioDevices
{
public:
    explicit SyntheticAudioDevices(bool clocked, double toneFrequency = 440.0)
        : m_clocked(clocked), m_frequency(toneFrequency)
    {
    }
    std::unique_ptr<AudioCapture> CreateCapture() override;
    std::unique_ptr<AudioPlayback> CreatePlayback() override;
    ToneCapture *LastCapture() const { return m_capture; }
    RecordingPlayback *LastPlayback() const { return m_playback; }

private:
    bool m_clocked;
    double m_frequency;
    QPointer<ToneCapture> m_capture;
    QPointer<RecordingPlayback> m_playback;
};
