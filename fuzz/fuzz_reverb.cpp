// The echo presets (Data/Reverb.ini): sections of Key=Value lines.
#include "ReverbPreset.h"
#include "ScratchFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFolder folder;
    const QString path = folder.Write(QStringLiteral("Reverb.ini"), data, size);
    std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(path);
    // Unlike the favourites and language harnesses, a file that does not read is accepted.
    if (!file)
        return 0;
    for (const QString &name : file->ListedNames()) {
        const std::optional<ReverbPreset> preset = file->Load(name);
        // Each preset that loads is saved back under its own name, so ToBytes then serialises a
        // file the harness itself has changed.
        if (preset)
            file->Save(name, *preset);
    }
    (void)file->ToBytes();
    (void)ReadReverbPresets(folder.Path());
    return 0;
}
