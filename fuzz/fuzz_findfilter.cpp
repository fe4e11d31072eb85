// The member search's filter text, as the Find command carries it.
#include "FindFilter.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString filter = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<FindRequest::FindCriteria> criteria = FindRequest::FindCriteria::Parse(filter);
    if (criteria && (criteria->MinAge < 0 || criteria->MaxAge < 0))
        std::abort();
    return 0;
}
