// Blob reassembly of the media links: the blobs must not depend on where the stream
// was cut into chunks.
#include "BlobAssembler.h"
#include "ChunkedInput.h"

#include <cstdlib>

namespace {

QList<QByteArray> Blobs(const QList<QByteArray> &chunks)
{
    BlobAssembler assembler;
    QList<QByteArray> blobs;
    for (const QByteArray &chunk : chunks)
        assembler.Feed(
            chunk,
            [](quint32 all, quint32 cur, const QByteArray &stream) {
                if (cur > all || qsizetype(cur) != stream.size())
                    std::abort();
                return true;
            },
            [&](const QByteArray &blob) {
                blobs << blob;
                return true;
            });
    return blobs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> chunks = ChunksOf(data, size);
    if (Blobs(chunks) != Blobs({Joined(chunks)}))
        std::abort();
    return 0;
}
