/*
 * Frames outgoing blobs with a 4-byte little-endian length and passes each received chunk to the
 * proxy check or to the blob assembler, whose callbacks report progress and finished blobs.
 */
#include "TBBClient.h"

#include <QTcpSocket>
#include <QtEndian>

TBBClient::TBBClient(QObject *parent) : LinkSocket(parent) {}

void TBBClient::SendBlob(const QByteArray &blob)
{
    if (Socket->state() != QAbstractSocket::ConnectedState || blob.isEmpty())
        return;
    // A 5-byte blob goes out as 05 00 00 00 followed by its five bytes.
    QByteArray frame(4, Qt::Uninitialized);
    qToLittleEndian(quint32(blob.size()), frame.data());
    frame.append(blob);
    Socket->write(frame);
}

void TBBClient::HandleChunk(const QByteArray &chunk)
{
    if (UseProxy) {
        const qsizetype zero = chunk.indexOf('\0');
        if (QByteArrayView(chunk).first(zero < 0 ? chunk.size() : zero).startsWith("HTTP/1.0 200")) {
            // Cleared before the link comes up so no proxy reply bytes stay in the assembler.
            m_blobs.Reset();
            BringUp();
            return;
        }
    }
    m_blobs.Feed(
        chunk,
        [this](quint32 allSize, quint32 curSize, const QByteArray &stream) {
            return Fire(OnProgress, allSize, curSize, stream);
        },
        [this](const QByteArray &blob) { return Fire(OnRead, blob); });
}
