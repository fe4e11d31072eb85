/*
 * Wraps Speex. FromName turns a codec name into a sample rate and a quality. VoiceEncoder and
 * VoiceDecoder each hold a Speex state and a bit buffer for that format, sized to one 40 ms blob.
 * The encoder packs all of a blob's frames into one terminated bit stream. The decoder reads one
 * blob at a time, or Conceal makes up a blob's worth of sound for one that is missing. Both sides
 * must use the same format.
 */
#include "VoiceCodec.h"

#include <speex/speex.h>

#include <QRegularExpression>

namespace {

const SpeexMode *ModeFor(int sampleRate)
{
    // Any rate other than 16 or 32 kHz uses narrowband.
    switch (sampleRate) {
    case 16000:
        return speex_lib_get_mode(SPEEX_MODEID_WB);
    case 32000:
        return speex_lib_get_mode(SPEEX_MODEID_UWB);
    default:
        return speex_lib_get_mode(SPEEX_MODEID_NB);
    }
}

} // namespace

std::optional<VoiceCodecFormat> VoiceCodecFormat::FromName(const QString &name)
{
    static const QRegularExpression scheme(QStringLiteral("^Speex(\\d{1,2})$"));
    const QRegularExpressionMatch match = scheme.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const int n = match.captured(1).toInt();
    // The pattern accepts 0 to 99; above 32 the quality would pass 10.
    if (n > 32)
        return std::nullopt;
    static constexpr int kRates[] = {8000, 16000, 32000};
    // For example, "Speex7": 7 mod 3 = 1 picks 16000 Hz, and 7 div 3 = 2 is the quality.
    return VoiceCodecFormat{kRates[n % 3], n / 3};
}

struct VoiceEncoder::State
{
    void *encoder = nullptr;
    SpeexBits bits;
};

VoiceEncoder::VoiceEncoder(const VoiceCodecFormat &format) : m_state(std::make_unique<State>())
{
    m_state->encoder = speex_encoder_init(ModeFor(format.sampleRate));
    int quality = format.quality;
    speex_encoder_ctl(m_state->encoder, SPEEX_SET_QUALITY, &quality);
    int off = 0;
    // With VBR off, every blob of a given format codes at the same bit rate.
    speex_encoder_ctl(m_state->encoder, SPEEX_SET_VBR, &off);
    speex_encoder_ctl(m_state->encoder, SPEEX_GET_FRAME_SIZE, &m_frameSize);
    // Narrowband: 8000 * 40 / 1000 = 320 samples, divided by a 160-sample frame, gives 2 frames;
    // qMax keeps at least one.
    m_framesPerBlob = qMax(1, format.sampleRate * kVoiceBlobMs / 1000 / m_frameSize);
    speex_bits_init(&m_state->bits);
}

VoiceEncoder::~VoiceEncoder()
{
    speex_bits_destroy(&m_state->bits);
    speex_encoder_destroy(m_state->encoder);
}

QByteArray VoiceEncoder::Encode(const qint16 *pcm)
{
    // Resetting first means each blob's stream holds only its own frames.
    speex_bits_reset(&m_state->bits);
    for (int f = 0; f < m_framesPerBlob; ++f)
        speex_encode_int(m_state->encoder, const_cast<qint16 *>(pcm + f * m_frameSize), &m_state->bits);
    // The terminator tells the decoder where the blob's frames end.
    speex_bits_insert_terminator(&m_state->bits);
    QByteArray out(speex_bits_nbytes(&m_state->bits), Qt::Uninitialized);
    const int written = speex_bits_write(&m_state->bits, out.data(), int(out.size()));
    // Keeps only the bytes actually written.
    out.truncate(written);
    return out;
}

struct VoiceDecoder::State
{
    void *decoder = nullptr;
    SpeexBits bits;
};

VoiceDecoder::VoiceDecoder(const VoiceCodecFormat &format) : m_state(std::make_unique<State>())
{
    m_state->decoder = speex_decoder_init(ModeFor(format.sampleRate));
    int on = 1;
    speex_decoder_ctl(m_state->decoder, SPEEX_SET_ENH, &on);
    speex_decoder_ctl(m_state->decoder, SPEEX_GET_FRAME_SIZE, &m_frameSize);
    m_framesPerBlob = qMax(1, format.sampleRate * kVoiceBlobMs / 1000 / m_frameSize);
    speex_bits_init(&m_state->bits);
}

VoiceDecoder::~VoiceDecoder()
{
    speex_bits_destroy(&m_state->bits);
    speex_decoder_destroy(m_state->decoder);
}

QByteArray VoiceDecoder::Decode(const QByteArray &blob)
{
    QByteArray out;
    if (blob.isEmpty())
        return out;
    speex_bits_read_from(&m_state->bits, const_cast<char *>(blob.constData()), int(blob.size()));
    QByteArray frame(m_frameSize * int(sizeof(qint16)), Qt::Uninitialized);
    // A bound on frames per blob keeps a hostile blob from running the loop long.
    for (int f = 0; f < 64; ++f) {
        if (speex_bits_remaining(&m_state->bits) <= 0)
            break;
        // A nonzero result stops at the damage; frames decoded before it stay in out.
        if (speex_decode_int(m_state->decoder, &m_state->bits, reinterpret_cast<spx_int16_t *>(frame.data())) != 0)
            break;
        out.append(frame);
    }
    return out;
}

QByteArray VoiceDecoder::Conceal()
{
    QByteArray out(qsizetype(m_frameSize) * m_framesPerBlob * qsizetype(sizeof(qint16)), Qt::Uninitialized);
    auto *samples = reinterpret_cast<spx_int16_t *>(out.data());
    for (int f = 0; f < m_framesPerBlob; ++f)
        speex_decode_int(m_state->decoder, nullptr, samples + f * m_frameSize);
    return out;
}
