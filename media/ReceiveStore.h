#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>

// Received voice blobs not yet handed to playback. Appended on the user-interface
// thread, emptied by playback, possibly on its own thread: one lock guards both.
// Blobs are kept whole because each one decodes on its own.
class ReceiveStore
{
public:
    // Playback starts once the store holds this many bytes.
    static constexpr qsizetype kStartCushion = 2048;

    void Append(const QByteArray &blob);
    // Every blob stored, oldest first; the store is empty afterwards.
    QList<QByteArray> TakeAll();
    qsizetype Bytes() const;
    void Clear();

private:
    mutable QMutex m_lock;
    QList<QByteArray> m_blobs;
    qsizetype m_bytes = 0;
};
