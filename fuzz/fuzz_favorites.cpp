// The favourite rooms (favorite.dat): lines of owner and room.
#include "LocalFiles.h"
#include "ScratchFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFolder folder;
    const QString path = folder.Write(QStringLiteral("favorite.dat"), data, size);
    // The file was just written by the harness, so failing to read it aborts as a finding.
    const std::optional<QStringList> lines = ReadFavoriteLines(path);
    if (!lines)
        std::abort();
    for (const QString &line : *lines)
        (void)ParseFavoriteLine(line);
    // The raw bytes also go through the line decoder directly, bypassing the file reader's
    // splitting.
    const QString line = DecodeFavoriteLine(BytesOf(data, size));
    (void)ParseFavoriteLine(line);
    return 0;
}
