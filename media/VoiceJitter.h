#pragma once

#include <QByteArray>

#include <optional>

struct JitterBuffer_;

// The low-latency playback's jitter buffer (SpeexDSP). Blobs carry no time stamp, so
// each one is stamped on arrival as the next 40 ms; the buffer then learns how late
// blobs arrive and keeps just enough of them to cover that.
class VoiceJitter
{
public:
    VoiceJitter();
    ~VoiceJitter();
    VoiceJitter(const VoiceJitter &) = delete;
    VoiceJitter &operator=(const VoiceJitter &) = delete;

    void Put(const QByteArray &blob);
    // The blob for the next 40 ms of playback, or empty when it is missing (late, lost,
    // or nobody speaks); the buffer's clock advances by 40 ms either way.
    std::optional<QByteArray> Next();
    void Reset();

private:
    JitterBuffer_ *m_buffer;
    quint32 m_nextStamp = 0;
};
