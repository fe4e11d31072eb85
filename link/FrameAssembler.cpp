/*
 * Splits the server stream into frame bodies. Feed gathers the 8-byte header, possibly over
 * several chunks, then gathers the body until the announced length is reached and hands it to
 * deliver. State carries over between calls in m_header, m_expected and m_body, and Reset returns
 * to waiting for a header.
 */
#include "FrameAssembler.h"

namespace {

// The seven length digits of a header; 0 unless all are decimal digits.
qsizetype HeaderLength(const QByteArray &header)
{
    qsizetype value = 0;
    // Index 0 is the marker, so the header "#0000012" gives 12.
    for (qsizetype i = 1; i < header.size(); ++i) {
        const char c = header.at(i);
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void FrameAssembler::Reset()
{
    m_header.clear();
    m_expected = 0;
    m_body.clear();
    m_exceeded = false;
}

void FrameAssembler::Feed(const QByteArray &chunk, const Deliver &deliver)
{
    if (m_exceeded)
        return;
    qsizetype at = 0;
    while (at < chunk.size()) {
        const qsizetype passStart = at;

        if (m_expected == 0 && m_header.size() < kHeaderLength) {
            const qsizetype take = qMin(kHeaderLength - m_header.size(), chunk.size() - at);
            m_header.append(chunk.constData() + at, take);
            at += take;
            if (m_header.size() == kHeaderLength) {
                const qsizetype length = HeaderLength(m_header);
                m_header.clear();
                // The header is already cleared, so the next chunk starts a new header.
                if (length <= 0)
                    return; // the rest of the chunk is discarded
                if (m_maxBody > 0 && length > m_maxBody) {
                    m_exceeded = true;
                    return;
                }
                m_expected = length;
            }
        }

        if (m_expected > 0 && at < chunk.size()) {
            const qsizetype missing = m_expected - m_body.size();
            const qsizetype available = chunk.size() - at;
            if (available < missing) {
                m_body.append(chunk.constData() + at, available);
                at = chunk.size();
            } else {
                m_body.append(chunk.constData() + at, missing);
                at += missing;
                QByteArray body = std::move(m_body);
                // Reset runs before deliver, so the assembler is already waiting for the next
                // header when the callback runs.
                Reset();
                if (!deliver(body))
                    return;
            }
        }

        if (at == passStart)
            return; // nothing consumed: never spin
    }
}
