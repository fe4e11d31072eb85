// The local table file (Data/user.dat, Data/country.dat, Favorites/base.dat): read into a
// table that takes the file's fields and into one of fixed fields, then written back.
#include "BookmarkFiles.h"
#include "LocalTable.h"
#include "ScratchFile.h"

#include <cstdlib>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFolder folder;
    const QString path = folder.Write(QStringLiteral("table.dat"), data, size);

    LocalTable free;
    if (LoadTableFile(free, path)) {
        for (int row = 0; row < free.RecordCount(); ++row)
            for (int field = 0; field < free.FieldCount(); ++field)
                (void)free.TextAt(row, field);
        // What was read is written and read again with the same rows and values.
        const QString copy = folder.Path(QStringLiteral("copy.dat"));
        if (free.RecordCount() > 0 && SaveTableFile(free, copy)) {
            LocalTable again;
            if (!LoadTableFile(again, copy) || again.RecordCount() != free.RecordCount() ||
                again.FieldCount() != free.FieldCount())
                std::abort();
            for (int row = 0; row < free.RecordCount(); ++row)
                for (int field = 0; field < free.FieldCount(); ++field)
                    if (again.TextAt(row, field) != free.TextAt(row, field))
                        std::abort();
        }
    }

    LocalTable fixed = MakeBookmarkTable();
    if (LoadTableFile(fixed, path)) {
        if (fixed.FieldCount() != 5)
            std::abort();
        for (fixed.First(); !fixed.Eof(); fixed.Next())
            (void)fixed.Text(QStringLiteral("URL"));
    }
    return 0;
}
