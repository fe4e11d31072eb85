#pragma once

#include "ReverbPreset.h"

#include <QtGlobal>

#include <vector>

// The echo and reverb effect on 16-bit interleaved sound, changed in place:
//   x = input * input gain, panned (stereo);
//   e = sum over reflections of gain * w[t - delay]  (delay 0 reads x itself),
//       through a one-pole low-pass when the filter is on;
//   w = x + feedback * e      (what the delay line keeps);
//   output = output gain * (x + e), clipped to 16 bits.
// Samples that had to be clipped set the overflow flag.
class Reverb
{
public:
    void Configure(const ReverbPreset &preset);
    const ReverbPreset &Settings() const { return m_preset; }

    void Process(qint16 *interleaved, int frames, int channels, int sampleRate);
    // True when a sample was clipped since the last call; reading clears it.
    bool Overflowed();
    // Forgets the sound kept in the delay lines.
    void Reset();

private:
    void Prepare(int channels, int sampleRate);

    ReverbPreset m_preset;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_length = 0; // frames kept per channel
    int m_position = 0;
    std::vector<float> m_line; // m_length frames, interleaved
    std::vector<float> m_filterState;
    std::vector<int> m_delays; // per reflection, in frames
    float m_filterCoefficient = 0;
    bool m_overflowed = false;
};
