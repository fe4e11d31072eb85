#include "VoiceJitter.h"

#include "VoiceCodec.h"

#include <speex/speex_jitter.h>

// Wraps a SpeexDSP jitter buffer with a 40 ms step. Put stamps each blob 40 ms after the previous
// one. Next takes the blob due now and ticks the clock. Reset empties the buffer and restarts the
// stamps at 0.
VoiceJitter::VoiceJitter() : m_buffer(jitter_buffer_init(kVoiceBlobMs)) {}

VoiceJitter::~VoiceJitter()
{
    jitter_buffer_destroy(m_buffer);
}

void VoiceJitter::Put(const QByteArray &blob)
{
    JitterBufferPacket packet{};
    packet.data = const_cast<char *>(blob.constData()); // copied by the buffer
    packet.len = spx_uint32_t(blob.size());
    packet.timestamp = m_nextStamp;
    packet.span = kVoiceBlobMs;
    m_nextStamp += kVoiceBlobMs;
    jitter_buffer_put(m_buffer, &packet);
}

std::optional<QByteArray> VoiceJitter::Next()
{
    // Room for a blob of up to 4096 bytes; packet.len comes back as the real length.
    QByteArray space(4096, Qt::Uninitialized);
    JitterBufferPacket packet{};
    packet.data = space.data();
    packet.len = spx_uint32_t(space.size());
    spx_int32_t offset = 0;
    const int result = jitter_buffer_get(m_buffer, &packet, kVoiceBlobMs, &offset);
    jitter_buffer_tick(m_buffer);
    if (result != JITTER_BUFFER_OK)
        return std::nullopt;
    // Cuts the space down to the bytes the buffer handed back.
    space.truncate(qsizetype(packet.len));
    return space;
}

void VoiceJitter::Reset()
{
    jitter_buffer_reset(m_buffer);
    m_nextStamp = 0;
}
