// The web bookmarks' folder tree (Favorites/tree.dat), read as the window reads it.
// Their table (Favorites/base.dat) is a local table file: fuzz_localtable reads it.
#include "BookmarkFiles.h"
#include "FileHelpers.h"
#include "ScratchFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFolder folder;
    const QString path = folder.Write(QStringLiteral("tree.dat"), data, size);
    const QStringList lines = ReadTextLines(path).value_or(QStringList());
    const QList<BookmarkFolderLine> folders = ParseBookmarkFolderLines(lines);
    if (folders.size() != lines.size())
        std::abort();
    int before = -1;
    for (const BookmarkFolderLine &line : folders) {
        if (line.depth < 0 || line.depth > before + 1)
            std::abort();
        before = line.depth;
    }
    return 0;
}
