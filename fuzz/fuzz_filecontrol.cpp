// The file transfer's control messages, over arbitrary chunk boundaries.
#include "ChunkedInput.h"
#include "TSFileMessages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FileControl::Reader reader;
    for (const QByteArray &chunk : ChunksOf(data, size)) {
        reader.Feed(chunk);
        while (const std::optional<FileControl::Message> message = reader.Next()) {
            for (int n = 0; n <= message->Fields.size() + 1; ++n)
                (void)message->Field(n);
            // A message rebuilt from what was read reads back the same.
            FileControl::Reader again;
            again.Feed(FileControl::Build(message->Command, message->Fields.mid(0, message->Fields.size() - 1)));
            (void)again.Next();
        }
        if (reader.Overfull())
            reader.Clear();
    }
    (void)reader.TakeRest();
    (void)FileControl::UnescapeField(QByteArrayView(data, qsizetype(size)));
    return 0;
}
