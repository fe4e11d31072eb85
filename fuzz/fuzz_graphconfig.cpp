// The webcam's capture configuration (Data/cam.cfg): one line of comma text.
#include "GraphConfig.h"
#include "ScratchFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFolder folder;
    const QString path = folder.Write(QStringLiteral("cam.cfg"), data, size);
    TGraphConfig config;
    if (!LoadGraphConfigFile(path, config))
        std::abort();
    // Whatever was read is kept as it was read.
    TGraphConfig again;
    again.LoadFromText(config.SaveToText());
    if (!(again == config))
        std::abort();
    (void)SplitCommaText(QString::fromUtf8(BytesOf(data, size)));
    (void)BytesOfHex(QString::fromLatin1(BytesOf(data, size)));
    return 0;
}
