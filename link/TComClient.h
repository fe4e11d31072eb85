#pragma once

#include "FrameAssembler.h"
#include "LinkSocket.h"

// The server link: frames of text in both directions. Each complete frame body reaches
// OnRead as it arrived; requests go out sealed and framed.
//
// Through a proxy, every chunk received while UseProxy is set is first searched for a
// status code: " 200 " or " 202 " brings the link up, " 400 " to " 417 " and " 500 " to
// " 505 " close it with OnError; either way the chunk goes no further.
class TComClient : public LinkSocket
{
    Q_OBJECT

public:
    std::function<void(const QByteArray &body)> OnRead;

    explicit TComClient(QObject *parent = nullptr);

    // Seals wire text and writes it while the link is up. A request that cannot be sent
    // is dropped: returns false.
    bool SendRequest(const QByteArray &wireText);

protected:
    void HandleChunk(const QByteArray &chunk) override;
    void ResetReassembly() override { m_frames.Reset(); }

private:
    FrameAssembler m_frames;
};
