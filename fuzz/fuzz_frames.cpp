// Frame reassembly of the server link over arbitrary chunk boundaries.
#include "ChunkedInput.h"
#include "FrameAssembler.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FrameAssembler assembler;
    for (const QByteArray &chunk : ChunksOf(data, size)) {
        assembler.Feed(chunk, [](const QByteArray &body) {
            if (body.isEmpty() || body.size() > 9'999'999)
                std::abort();
            return true;
        });
    }
    return 0;
}
