/*
 * Fake audio devices for tests. ToneCapture emits 16-bit mono sine PCM through PcmReady, and
 * RecordingPlayback pulls bytes from its Source and keeps them in Recorded. SyntheticAudioDevices
 * creates both and keeps guarded pointers to the latest of each. Both devices follow one switch:
 * constructed clocked, a 20 ms timer drives them; unclocked, nothing moves until a test calls
 * Produce or Pull. Neither produces anything before Start.
 */
#include "SyntheticAudio.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kClockMs = 20;

} // namespace

ToneCapture::ToneCapture(double frequency, bool clocked, QObject *parent)
    : AudioCapture(parent), m_frequency(frequency)
{
    if (clocked) {
        m_clock.setInterval(kClockMs);
        connect(&m_clock, &QTimer::timeout, this, [this] { Produce(kClockMs); });
    }
}

bool ToneCapture::Start(int sampleRate)
{
    if (m_running)
        return true;
    m_sampleRate = sampleRate;
    m_running = true;
    // Only a clocked device had its interval set, so this check tells the two kinds apart.
    if (m_clock.interval() == kClockMs)
        m_clock.start();
    return true;
}

void ToneCapture::Stop()
{
    m_running = false;
    m_clock.stop();
}

void ToneCapture::Produce(int ms)
{
    if (!m_running)
        return;
    // For example, 8000 Hz and 20 ms give 160 samples, which is 320 bytes.
    const qint64 samples = qint64(m_sampleRate) * ms / 1000;
    QByteArray pcm(samples * qint64(sizeof(qint16)), Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    // m_phase carries over between calls, so consecutive chunks join without a jump; the amplitude
    // of 12000 stays inside the 16-bit range.
    for (qint64 i = 0; i < samples; ++i, ++m_phase)
        out[i] = qint16(12000.0 * std::sin(2.0 * std::numbers::pi * m_frequency * double(m_phase) / m_sampleRate));
    Q_EMIT PcmReady(pcm);
}

RecordingPlayback::RecordingPlayback(bool clocked, QObject *parent) : AudioPlayback(parent)
{
    if (clocked) {
        m_clock.setInterval(kClockMs);
        connect(&m_clock, &QTimer::timeout, this,
                [this] { Pull(qint64(m_sampleRate) * kClockMs / 1000 * qint64(sizeof(qint16))); });
    }
}

bool RecordingPlayback::Start(int sampleRate, Source source)
{
    m_sampleRate = sampleRate;
    m_source = std::move(source);
    m_running = true;
    if (m_clock.interval() == kClockMs)
        m_clock.start();
    return true;
}

void RecordingPlayback::Stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_clock.stop();
    Q_EMIT Stopped();
}

QByteArray RecordingPlayback::Pull(qint64 maxBytes)
{
    if (!m_running || !m_source)
        return {};
    const QByteArray got = m_source(maxBytes);
    // An empty answer from the source ends playback and emits Stopped, so the sound's end shows up
    // as a signal.
    if (got.isEmpty()) {
        Stop();
        return got;
    }
    m_recorded.append(got);
    return got;
}

std::unique_ptr<AudioCapture> SyntheticAudioDevices::CreateCapture()
{
    auto capture = std::make_unique<ToneCapture>(m_frequency, m_clocked);
    m_capture = capture.get();
    return capture;
}

std::unique_ptr<AudioPlayback> SyntheticAudioDevices::CreatePlayback()
{
    auto playback = std::make_unique<RecordingPlayback>(m_clocked);
    m_playback = playback.get();
    return playback;
}
