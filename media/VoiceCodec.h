#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// What a codec name ("Speex0" to "Speex32") stands for: n mod 3 picks the sample rate
// (8, 16 or 32 kHz), n div 3 the quality 0 to 10; always mono.
struct VoiceCodecFormat
{
    int sampleRate = 8000;
    int quality = 5;

    // Empty for a name outside the scheme.
    static std::optional<VoiceCodecFormat> FromName(const QString &name);
    bool operator==(const VoiceCodecFormat &) const = default;
};

// One voice blob holds the frames of this many milliseconds.
inline constexpr int kVoiceBlobMs = 40;

// Speex at constant bit rate. A blob is the frames of 40 ms packed in one bit stream,
// so each blob decodes on its own.
class VoiceEncoder
{
public:
    explicit VoiceEncoder(const VoiceCodecFormat &format);
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder &) = delete;
    VoiceEncoder &operator=(const VoiceEncoder &) = delete;

    // Samples (mono, 16-bit) that make one blob.
    int SamplesPerBlob() const { return m_frameSize * m_framesPerBlob; }
    // pcm holds exactly SamplesPerBlob() samples.
    QByteArray Encode(const qint16 *pcm);

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_frameSize = 160;
    int m_framesPerBlob = 2;
};

class VoiceDecoder
{
public:
    explicit VoiceDecoder(const VoiceCodecFormat &format);
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder &) = delete;
    VoiceDecoder &operator=(const VoiceDecoder &) = delete;

    // Decodes every frame of one blob (mono 16-bit samples as bytes); a damaged blob
    // gives what decoded before the damage.
    QByteArray Decode(const QByteArray &blob);
    // The decoder's guess for 40 ms that did not arrive (fading to silence).
    QByteArray Conceal();

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_frameSize = 160;
    int m_framesPerBlob = 2;
};
