// The language file (Data/Lang/<name>.txt): one interface text a line.
#include "LanguageFile.h"
#include "ScratchFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFolder folder;
    folder.Write(QStringLiteral("Data/Lang/english.txt"), data, size);
    QStringList texts;
    // Any content must still load: the call must return a non-empty result and exactly
    // InterfaceTextCount texts, or the run aborts.
    const QString loaded = LoadLanguageFile(folder.Path() + u'/', QStringLiteral("English"), texts);
    if (loaded.isEmpty() || texts.size() != InterfaceTextCount)
        std::abort();
    return 0;
}
