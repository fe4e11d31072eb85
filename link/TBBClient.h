#pragma once

#include "BlobAssembler.h"
#include "LinkSocket.h"

// A media link: blobs in both directions, each a 4-byte little-endian length and its
// bytes. Nothing is enciphered.
//
// Through a proxy, every chunk received while UseProxy is set whose text (up to its
// first zero byte) begins with "HTTP/1.0 200" brings the link up and goes no further.
class TBBClient : public LinkSocket
{
    Q_OBJECT

public:
    // One complete blob. The bytes are the link's own; copy what must be kept.
    std::function<void(const QByteArray &blob)> OnRead;
    // The blob being received: its size, the bytes so far, and those bytes.
    std::function<void(quint32 allSize, quint32 curSize, const QByteArray &stream)> OnProgress;

    explicit TBBClient(QObject *parent = nullptr);

    // Writes one blob in one call while the socket is connected; an empty blob is not sent.
    void SendBlob(const QByteArray &blob);

protected:
    void HandleChunk(const QByteArray &chunk) override;
    void ResetReassembly() override { m_blobs.Reset(); }

private:
    BlobAssembler m_blobs;
};
