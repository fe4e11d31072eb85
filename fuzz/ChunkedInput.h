#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// Reads a fuzz input as a series of chunks: a length byte (1 to 64), then that many
// bytes, so that the fuzzer explores chunk boundaries as well as contents.
inline QList<QByteArray> ChunksOf(const uint8_t *data, size_t size)
{
    QList<QByteArray> chunks;
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at] % 64 + 1;
        ++at;
        const size_t take = length < size - at ? length : size - at;
        chunks << QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(take));
        at += take;
    }
    return chunks;
}

inline QByteArray Joined(const QList<QByteArray> &chunks)
{
    QByteArray all;
    for (const QByteArray &chunk : chunks)
        all += chunk;
    return all;
}
