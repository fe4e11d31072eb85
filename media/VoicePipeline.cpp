/*
 * The voice pipeline. Captured PCM is buffered until a full blob is there, then passes through the
 * reverb and the optional Speex preprocessing, is encoded, and goes to SendBlob. Received blobs go
 * either to the jitter buffer (low latency) or to the receive store. The playback device pulls
 * sound through FeedPlayback, which decodes whatever is pending and keeps the surplus for the next
 * request.
 */
#include "VoicePipeline.h"

#include "AudioDevices.h"
#include "ReverbSwitch.h"

#include <speex/speex_preprocess.h>

#include <cstdlib>

namespace {

int PeakLevel(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    int peak = 0;
    for (qsizetype i = 0; i < pcm.size() / qsizetype(sizeof(qint16)); ++i)
        peak = qMax(peak, std::abs(int(samples[i])));
    // Scaled to 0 to 100: a peak of 16384 gives 50, and -32768 gives 100.
    return peak * 100 / 32768;
}

} // namespace

struct VoicePipeline::Preprocess
{
    SpeexPreprocessState *state = nullptr;
    int frameSize = 0;
    ~Preprocess()
    {
        if (state)
            speex_preprocess_state_destroy(state);
    }
};

VoicePipeline::VoicePipeline(AudioDevices &devices, QObject *parent)
    : QObject(parent), m_devices(devices), m_encoder(std::make_unique<VoiceEncoder>(m_format)),
      m_decoder(std::make_unique<VoiceDecoder>(m_format))
{
}

VoicePipeline::~VoicePipeline()
{
    StopDevices();
}

bool VoicePipeline::LoadCodec(const QString &name)
{
    // The devices stop even when the name is then rejected.
    StopDevices();
    const std::optional<VoiceCodecFormat> format = VoiceCodecFormat::FromName(name);
    if (!format)
        return false;
    m_format = *format;
    m_encoder = std::make_unique<VoiceEncoder>(m_format);
    m_decoder = std::make_unique<VoiceDecoder>(m_format);
    // The preprocessor is rebuilt because its frame size follows the sample rate.
    ApplyPreprocess();
    return true;
}

void VoicePipeline::SetOptions(const VoiceOptions &options)
{
    if (options.lowLatency != m_options.lowLatency && m_playback)
        m_playback->Stop();
    m_options = options;
    ApplyPreprocess();
}

void VoicePipeline::ApplyPreprocess()
{
    // A preprocessor exists only while at least one of the two options is on.
    m_preprocess.reset();
    if (!m_options.noiseSuppression && !m_options.automaticGain)
        return;
    m_preprocess = std::make_unique<Preprocess>();
    // At 8000 Hz this is 160 samples.
    m_preprocess->frameSize = m_format.sampleRate / 50; // 20 ms
    m_preprocess->state = speex_preprocess_state_init(m_preprocess->frameSize, m_format.sampleRate);
    int denoise = m_options.noiseSuppression ? 1 : 0;
    int agc = m_options.automaticGain ? 1 : 0;
    speex_preprocess_ctl(m_preprocess->state, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    speex_preprocess_ctl(m_preprocess->state, SPEEX_PREPROCESS_SET_AGC, &agc);
}

void VoicePipeline::StopDevices()
{
    if (m_capture)
        m_capture->Stop();
    if (m_playback)
        m_playback->Stop();
    m_capture.reset();
    m_playback.reset();
    m_captured.clear();
    m_decoded.clear();
    // Buffers and the jitter buffer are cleared, so a restart plays no old sound.
    m_jitter.Reset();
}

bool VoicePipeline::StartCapture()
{
    if (!m_capture) {
        m_capture = m_devices.CreateCapture();
        // The connection is made once per device object, since an existing device is reused.
        connect(m_capture.get(), &AudioCapture::PcmReady, this, &VoicePipeline::CapturedPcm);
    }
    return m_capture->Start(m_format.sampleRate);
}

void VoicePipeline::StopCapture()
{
    if (m_capture)
        m_capture->Stop();
    m_capture.reset();
    m_captured.clear();
}

bool VoicePipeline::Capturing() const
{
    return m_capture && m_capture->Running();
}

void VoicePipeline::CapturedPcm(const QByteArray &pcm)
{
    m_captured.append(pcm);
    Q_EMIT InputLevel(PeakLevel(pcm));
    const qsizetype blobBytes = qsizetype(m_encoder->SamplesPerBlob()) * qsizetype(sizeof(qint16));
    while (m_captured.size() >= blobBytes) {
        auto *samples = reinterpret_cast<qint16 *>(m_captured.data());
        // The reverb comes first, as the microphone's own sound; the switch leaves the
        // sound unchanged while the echo is off.
        if (m_reverb)
            m_reverb->Process(samples, m_encoder->SamplesPerBlob(), 1, m_format.sampleRate);
        if (m_preprocess) {
            // Runs in 20 ms steps: at 8000 Hz, two runs of 160 samples over a 320-sample blob.
            for (int at = 0; at + m_preprocess->frameSize <= m_encoder->SamplesPerBlob(); at += m_preprocess->frameSize)
                speex_preprocess_run(m_preprocess->state, samples + at);
        }
        const QByteArray blob = m_encoder->Encode(samples);
        // The samples are removed only after encoding, because samples points into these bytes.
        m_captured.remove(0, blobBytes);
        if (SendBlob)
            SendBlob(blob);
    }
}

void VoicePipeline::Receive(const QByteArray &blob)
{
    if (!m_soundOn || blob.isEmpty())
        return;
    if (m_options.lowLatency) {
        m_jitter.Put(blob);
        if (!Playing())
            StartPlayback();
        return;
    }
    m_store.Append(blob);
    // In store mode playback waits for kStartCushion bytes; once it is playing, the device pulls
    // the rest.
    if (Playing() || m_store.Bytes() < ReceiveStore::kStartCushion)
        return;
    StartPlayback();
}

void VoicePipeline::StartPlayback()
{
    if (!m_playback)
        m_playback = m_devices.CreatePlayback();
    m_playback->Start(m_format.sampleRate, [this](qint64 maxBytes) { return FeedPlayback(maxBytes); });
}

bool VoicePipeline::Playing() const
{
    return m_playback && m_playback->Running();
}

QByteArray VoicePipeline::FeedPlayback(qint64 maxBytes)
{
    if (m_options.lowLatency) {
        // Each 40 ms the jitter buffer has no blob for is concealed, so playback never
        // runs dry and never waits for a cushion.
        while (m_decoded.size() < maxBytes) {
            const std::optional<QByteArray> blob = m_jitter.Next();
            // A missing 40 ms is concealed instead of waited for, until enough bytes are there for
            // this request.
            m_decoded.append(blob ? m_decoder->Decode(*blob) : m_decoder->Conceal());
        }
    }
    // In low-latency mode the store stays empty, because Receive never fills it.
    for (const QByteArray &blob : m_store.TakeAll())
        m_decoded.append(m_decoder->Decode(blob));
    // What does not fit this request waits for the next one.
    const QByteArray out = m_decoded.left(maxBytes);
    m_decoded.remove(0, out.size());
    if (!out.isEmpty())
        Q_EMIT OutputLevel(PeakLevel(out));
    return out;
}

void VoicePipeline::SetSoundOn(bool on)
{
    m_soundOn = on;
    if (on)
        return;
    // Playback stops but the device object is kept, and everything pending is dropped.
    if (m_playback)
        m_playback->Stop();
    m_store.Clear();
    m_decoded.clear();
    m_jitter.Reset();
}
