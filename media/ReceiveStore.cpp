/*
 * Implements the blob store. Every method takes the same mutex, so the byte count always matches
 * the stored blobs.
 */
#include "ReceiveStore.h"

#include <QMutexLocker>

void ReceiveStore::Append(const QByteArray &blob)
{
    // Empty blobs are not stored, so TakeAll never returns one.
    if (blob.isEmpty())
        return;
    const QMutexLocker locker(&m_lock);
    m_blobs.append(blob);
    m_bytes += blob.size();
}

QList<QByteArray> ReceiveStore::TakeAll()
{
    const QMutexLocker locker(&m_lock);
    m_bytes = 0;
    return std::exchange(m_blobs, {});
}

qsizetype ReceiveStore::Bytes() const
{
    const QMutexLocker locker(&m_lock);
    return m_bytes;
}

void ReceiveStore::Clear()
{
    const QMutexLocker locker(&m_lock);
    m_blobs.clear();
    m_bytes = 0;
}
