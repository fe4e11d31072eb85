#pragma once

#include "AudioChoice.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Sound comes in and goes out as mono 16-bit samples at the codec's rate.

// A microphone: delivers samples while running.
class AudioCapture : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // True when capture runs; starting a running capture does nothing.
    virtual bool Start(int sampleRate) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;

Q_SIGNALS:
    void PcmReady(const QByteArray &pcm);
};

// A speaker: pulls samples from its source while running. A source that has nothing
// (returns an empty array) ends playback; the owner starts it again when sound arrives.
class AudioPlayback : public QObject
{
    Q_OBJECT

public:
    using Source = std::function<QByteArray(qint64 maxBytes)>;
    using QObject::QObject;
    virtual bool Start(int sampleRate, Source source) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;

Q_SIGNALS:
    void Stopped();
};

// Where a voice pipeline gets its devices.
class AudioDevices
{
public:
    virtual ~AudioDevices() = default;
    virtual std::unique_ptr<AudioCapture> CreateCapture() = 0;
    virtual std::unique_ptr<AudioPlayback> CreatePlayback() = 0;
};

// The devices of this machine: Qt Multimedia with the chosen device ids (empty: the
// system's default), or the synthetic ones, clocked in real time, when the setting or
// the environment variable PARLOMEX_AUDIO says "synthetic".
std::unique_ptr<AudioDevices> MakeAudioDevices(const QString &kind, const QByteArray &inputId,
                                               const QByteArray &outputId);
