#pragma once

#include <QByteArray>

#include <functional>

// Cuts the byte stream of a media link into blobs: a 4-byte little-endian length, then
// that many bytes. A length of 0 carries nothing; a negative length is skipped. A length
// prefix split across chunks is kept and completed from the next chunk.
class BlobAssembler
{
public:
    // Progress of the blob being received: its announced size, the bytes so far, and
    // the bytes themselves.
    // Both callbacks return false to stop the chunk being consumed (the owner reset or
    // closed the link from inside the call).
    using Progress = std::function<bool(quint32 allSize, quint32 curSize, const QByteArray &stream)>;
    // Called with each complete blob.
    using Deliver = std::function<bool(const QByteArray &blob)>;

    void Feed(const QByteArray &chunk, const Progress &progress, const Deliver &deliver);
    void Reset();

    bool IsIdle() const { return m_prefix.isEmpty() && m_expected == 0 && m_stream.isEmpty(); }

private:
    static constexpr qsizetype kPrefixLength = 4;

    QByteArray m_prefix;   // length bytes received so far, fewer than 4
    qint32 m_expected = 0; // 0: no length read yet
    QByteArray m_stream;   // bytes of the blob being received
};
