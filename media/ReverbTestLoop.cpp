/*
 * Runs mono 16-bit microphone sound through a volume stage and the shared Reverb into a byte queue
 * that the speakers pull from. Captured is the producer, reached through the capture's PcmReady
 * signal, and Feed is the pull callback handed to playback; both use m_pending. Start opens only
 * the microphone. Playback starts on the first captured sound and again whenever it has stopped.
 */
#include "ReverbTestLoop.h"

#include "AudioDevices.h"
#include "Reverb.h"

#include <algorithm>

namespace {

// A speaker that takes less than the microphone gives must not make the user hear
// himself ever later: beyond this much waiting sound the oldest goes.
constexpr qsizetype MaxPendingBytes = ReverbTestLoop::SampleRate * qsizetype(sizeof(qint16)) / 2; // half a second

} // namespace

ReverbTestLoop::ReverbTestLoop(AudioDevices &devices, Reverb &reverb, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
    , m_reverb(reverb)
{
}

ReverbTestLoop::~ReverbTestLoop()
{
    Stop();
}

bool ReverbTestLoop::CheckFullDuplex()
{
    if (Running())
        return true;
    std::unique_ptr<AudioCapture> capture = m_devices.CreateCapture();
    std::unique_ptr<AudioPlayback> playback = m_devices.CreatePlayback();
    // Both devices are started before either is stopped, so the check sees them open together. The
    // speakers are fed silence meanwhile.
    const bool input = capture && capture->Start(SampleRate);
    const bool output =
        playback && playback->Start(SampleRate, [](qint64 maxBytes) { return QByteArray(maxBytes, '\0'); });
    if (capture)
        capture->Stop();
    if (playback)
        playback->Stop();
    return input && output;
}

bool ReverbTestLoop::Start()
{
    if (Running())
        return true;
    m_capture = m_devices.CreateCapture();
    m_playback = m_devices.CreatePlayback();
    if (!m_capture || !m_playback)
        return false;
    connect(m_capture.get(), &AudioCapture::PcmReady, this, &ReverbTestLoop::Captured);
    m_reverb.Reset();
    // A restart plays no leftover echo or sound from an earlier run.
    m_pending.clear();
    if (!m_capture->Start(SampleRate)) {
        // Stop releases both devices, so Running reports false after a failed start.
        Stop();
        return false;
    }
    return true;
}

void ReverbTestLoop::Stop()
{
    if (m_capture)
        m_capture->Stop();
    if (m_playback)
        m_playback->Stop();
    m_capture.reset();
    m_playback.reset();
    m_pending.clear();
}

bool ReverbTestLoop::Running() const
{
    // Only the microphone counts; the speakers may be stopped between bursts of sound.
    return m_capture && m_capture->Running();
}

void ReverbTestLoop::SetVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 2 * UnityVolume);
}

void ReverbTestLoop::Captured(const QByteArray &pcm)
{
    QByteArray sound = pcm;
    // An odd trailing byte is left out; only whole samples are processed and queued.
    const int frames = int(sound.size() / qsizetype(sizeof(qint16)));
    auto *samples = reinterpret_cast<qint16 *>(sound.data());
    for (int i = 0; i < frames; ++i)
        samples[i] = qint16(std::clamp(int(samples[i]) * m_volume / UnityVolume, -32768, 32767));
    m_reverb.Process(samples, frames, 1, SampleRate);
    if (m_reverb.Overflowed())
        Q_EMIT Overflow();

    m_pending.append(sound.constData(), qsizetype(frames) * qsizetype(sizeof(qint16)));
    if (m_pending.size() > MaxPendingBytes)
        m_pending.remove(0, (m_pending.size() - MaxPendingBytes) & ~qsizetype(1));
    // The speakers stop when they run dry; new sound starts them again.
    if (m_playback && !m_playback->Running())
        m_playback->Start(SampleRate, [this](qint64 maxBytes) { return Feed(maxBytes); });
}

QByteArray ReverbTestLoop::Feed(qint64 maxBytes)
{
    // Only whole samples are handed out, fewer than asked when the queue is short; an empty queue
    // returns an empty array.
    const qsizetype take = std::min<qsizetype>(m_pending.size(), qsizetype(maxBytes) & ~qsizetype(1));
    const QByteArray out = m_pending.left(take);
    m_pending.remove(0, take);
    return out;
}
