/*
 * Cuts a byte stream into blobs, each preceded by a little-endian 32-bit length prefix. The
 * partial prefix and the partial blob persist between Feed calls, so chunks may be cut anywhere.
 * Progress sees (expected, received, stream) at a blob's start, after each partial append and at
 * its end. A false return from either callback makes Feed drop the rest of that chunk.
 */
#include "BlobAssembler.h"

#include <QtEndian>

void BlobAssembler::Reset()
{
    m_prefix.clear();
    m_expected = 0;
    m_stream.clear();
}

void BlobAssembler::Feed(const QByteArray &chunk, const Progress &progress, const Deliver &deliver)
{
    qsizetype at = 0;
    while (at < chunk.size()) {
        if (m_expected == 0) {
            const qsizetype take = qMin(kPrefixLength - m_prefix.size(), chunk.size() - at);
            m_prefix.append(chunk.constData() + at, take);
            at += take;
            if (m_prefix.size() < kPrefixLength)
                return; // completed from the next chunk
            // Negative lengths become 0, and with m_expected still 0 the next bytes are read as a
            // new prefix, so an empty blob is never delivered.
            m_expected = qMax(qFromLittleEndian<qint32>(m_prefix.constData()), 0);
            m_prefix.clear();
            if (!progress(quint32(m_expected), 0, m_stream))
                return;
            continue;
        }

        const qsizetype missing = m_expected - m_stream.size();
        const qsizetype available = chunk.size() - at;
        if (available >= missing) {
            m_stream.append(chunk.constData() + at, missing);
            at += missing;
            const quint32 size = quint32(m_expected);
            m_expected = 0;
            if (!progress(size, size, m_stream))
                return;
            // Moving the stream out and then clearing it leaves m_stream empty for the next blob,
            // even if deliver stops the loop.
            const QByteArray blob = std::move(m_stream);
            m_stream.clear();
            if (!deliver(blob))
                return;
        } else {
            m_stream.append(chunk.constData() + at, available);
            at = chunk.size();
            if (!progress(quint32(m_expected), quint32(m_stream.size()), m_stream))
                return;
        }
    }
}
