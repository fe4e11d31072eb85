#pragma once

#include "AudioDevices.h"

#include <QAudioDevice>
#include <memory>

class QAudioSink;
class QAudioSource;
class QIODevice;

// Capture and playback through Qt Multimedia. The devices are created where they are
// used (the user-interface thread) and their buffer size is set before start, or the
// sound server picks a target of seconds.
class QtAudioCapture : public AudioCapture
{
    Q_OBJECT

public:
    QtAudioCapture(const QAudioDevice &device, QObject *parent = nullptr);
    ~QtAudioCapture() override;
    bool Start(int sampleRate) override;
    void Stop() override;
    bool Running() const override;

private:
    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
};

class QtAudioPlayback : public AudioPlayback
{
    Q_OBJECT

public:
    QtAudioPlayback(const QAudioDevice &device, QObject *parent = nullptr);
    ~QtAudioPlayback() override;
    bool Start(int sampleRate, Source source) override;
    void Stop() override;
    bool Running() const override;

private:
    QAudioDevice m_device;
    std::unique_ptr<QIODevice> m_feed;
    std::unique_ptr<QAudioSink> m_sink;
};
