/*
 * Runs the reverb over interleaved 16-bit samples in place. Configure stores a clamped preset and
 * zeroes the channel count, so the next Process call runs Prepare. Prepare turns the delays into
 * frames and sizes one circular delay line per channel from the longest audible delay. Process
 * reads taps behind m_position, writes the new line value at m_position and then advances it
 * modulo m_length. Reset and Overflowed only touch state, not layout.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The filter keeps the reflections dull above about 3 kHz, as a room does.
constexpr double FilterCutoffHz = 3000.0;
// The delay lines never hold more than this many times full scale: a preset whose
// feedback makes the loop grow ends in steady clipping instead of infinities.
constexpr float LineLimit = 4.0f * 32768.0f;

} // namespace

void Reverb::Configure(const ReverbPreset &preset)
{
    m_preset = preset;
    // Values from a hand-edited file are pulled into the ranges Process expects. A negative delay
    // becomes 0, which reads the current input instead of the line.
    m_preset.feedback = std::clamp(m_preset.feedback, -99, 99);
    m_preset.inputPan = std::clamp(m_preset.inputPan, -100, 100);
    for (ReverbReflection &reflection : m_preset.reflections)
        reflection.delayMs = std::max(reflection.delayMs, 0);
    m_channels = 0; // the delay lines are laid out again for the new delays
}

void Reverb::Reset()
{
    std::fill(m_line.begin(), m_line.end(), 0.0f);
    std::fill(m_filterState.begin(), m_filterState.end(), 0.0f);
    m_position = 0;
}

bool Reverb::Overflowed()
{
    const bool overflowed = m_overflowed;
    m_overflowed = false;
    return overflowed;
}

void Reverb::Prepare(int channels, int sampleRate)
{
    m_channels = channels;
    m_sampleRate = sampleRate;
    int longest = 0;
    m_delays.clear();
    for (const ReverbReflection &reflection : m_preset.reflections) {
        // Milliseconds become whole frames, e.g. 150 ms at 44100 Hz is 6615 frames.
        const int frames = int(std::lround(double(reflection.delayMs) * sampleRate / 1000.0));
        m_delays.push_back(frames);
        // Silent reflections are skipped by Process, so they do not size the line.
        if (reflection.gainPercent != 0)
            longest = std::max(longest, frames);
    }
    // The extra frame lets the longest delay read a slot other than the one being written: with
    // longest 6615 the line holds 6616 frames per channel. With no audible reflection it holds 1.
    m_length = longest + 1;
    m_line.assign(size_t(m_length) * size_t(channels), 0.0f);
    m_filterState.assign(size_t(channels), 0.0f);
    m_position = 0;
    // One-pole coefficient a = e^(-2π·3000/rate). At 44100 Hz it is about 0.65, so each step moves
    // about 35% of the way toward the new echo.
    m_filterCoefficient = float(std::exp(-2.0 * std::numbers::pi * FilterCutoffHz / sampleRate));
}

void Reverb::Process(qint16 *interleaved, int frames, int channels, int sampleRate)
{
    if (!interleaved || frames <= 0 || channels <= 0 || sampleRate <= 0)
        return;
    // A change of stream format rebuilds the layout, which also clears the kept sound.
    if (channels != m_channels || sampleRate != m_sampleRate)
        Prepare(channels, sampleRate);

    const float inputGain = float(m_preset.inputGain) / 100.0f;
    const float outputGain = float(m_preset.outputGain) / 100.0f;
    const float feedback = float(m_preset.feedback) / 100.0f;
    const float pan = float(m_preset.inputPan) / 100.0f;
    // Panning only leans a stereo input to one side; mono has no side to lean to.
    const float leftPan = channels == 2 ? std::min(1.0f, 1.0f - pan) : 1.0f;
    // With pan 0.5 the left gain is 0.5 and the right stays 1.0; only the side away from the pan
    // is turned down.
    const float rightPan = channels == 2 ? std::min(1.0f, 1.0f + pan) : 1.0f;

    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            qint16 &sample = interleaved[size_t(f) * size_t(channels) + size_t(c)];
            const float panGain = channels == 2 ? (c == 0 ? leftPan : rightPan) : 1.0f;
            const float x = float(sample) * inputGain * panGain;
            float echo = 0.0f;
            for (int r = 0; r < ReverbReflectionCount; ++r) {
                const int gain = m_preset.reflections[size_t(r)].gainPercent;
                if (gain == 0)
                    continue;
                const int delay = m_delays[size_t(r)];
                float tap = x;
                // Delay 0 uses the current input directly, because the slot at m_position has not
                // been written yet for this frame.
                if (delay > 0) {
                    // Adding m_length keeps the operand positive. An audible delay is at most
                    // m_length - 1, so the sum is at least 1.
                    const int at = (m_position - delay + m_length) % m_length;
                    tap = m_line[size_t(at) * size_t(channels) + size_t(c)];
                }
                echo += float(gain) / 100.0f * tap;
            }
            if (m_preset.filter) {
                float &state = m_filterState[size_t(c)];
                state = (1.0f - m_filterCoefficient) * echo + m_filterCoefficient * state;
                echo = state;
            }
            // Written only after every tap of this channel is read, so no tap sees the value of
            // the current frame.
            m_line[size_t(m_position) * size_t(channels) + size_t(c)] =
                std::clamp(x + feedback * echo, -LineLimit, LineLimit);
            const float out = std::round(outputGain * (x + echo));
            // Checked before clamping, so the flag records that sound was lost even though the
            // sample below stays in range.
            if (out > 32767.0f || out < -32768.0f)
                m_overflowed = true;
            sample = qint16(std::clamp(out, -32768.0f, 32767.0f));
        }
        // Advances once per frame, after all channels, since every channel shares the same
        // position.
        m_position = (m_position + 1) % m_length;
    }
}
