/*
 * Sends sealed, framed requests and cuts received chunks into frame bodies; while a proxy is in
 * use, each chunk is first matched against tunnel status codes.
 */
#include "TComClient.h"

#include "WireCodec.h"

#include <QTcpSocket>

namespace {

bool IsTunnelAccepted(const QByteArray &chunk)
{
    return chunk.contains(" 200 ") || chunk.contains(" 202 ");
}

bool IsTunnelRefused(const QByteArray &chunk)
{
    // Spaces on both sides keep a code from matching inside a longer number: " 404 " is found, but
    // "1404 " does not contain it.
    auto containsCode = [&](int code) { return chunk.contains(' ' + QByteArray::number(code) + ' '); };
    for (int code = 400; code <= 417; ++code)
        if (containsCode(code))
            return true;
    for (int code = 500; code <= 505; ++code)
        if (containsCode(code))
            return true;
    return false;
}

} // namespace

TComClient::TComClient(QObject *parent) : LinkSocket(parent) {}

bool TComClient::SendRequest(const QByteArray &wireText)
{
    if (!Active())
        return false;
    const QByteArray frame = SealRequest(wireText);
    if (frame.isEmpty())
        return false;
    Socket->write(frame);
    return true;
}

void TComClient::HandleChunk(const QByteArray &chunk)
{
    if (UseProxy) {
        // Acceptance is tested first, so a chunk holding both " 200 " and " 404 " brings the link
        // up.
        if (IsTunnelAccepted(chunk)) {
            BringUp();
            return;
        }
        if (IsTunnelRefused(chunk)) {
            FailLink();
            return;
        }
    }
    m_frames.Feed(chunk, [this](const QByteArray &body) { return Fire(OnRead, body); });
}
