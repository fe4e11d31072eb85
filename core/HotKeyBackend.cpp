/*
 * Reads the push-to-talk key setting from its two-line file and picks the hot-key backend, falling
 * back to NoHotKey, whose Register always fails, when no X11 backend is returned.
 */
#include "HotKeyBackend.h"

#include "FileHelpers.h"
#include "TextHelpers.h"
#include "X11HotKey.h"

#include <QGuiApplication>

namespace {

// Where no system-wide keys exist.
class NoHotKey : public HotKeyBackend
{
public:
    bool Register(const HotKeySetting &) override { return false; }
    void Unregister() override {}
};

} // namespace

HotKeySetting ReadHotKeyFile(const QString &path)
{
    HotKeySetting setting;
    const std::optional<QStringList> lines = ReadTextLines(path);
    if (!lines || lines->isEmpty())
        return setting;
    setting.virtualKey = DigitsToInt(lines->at(0));
    // value(1) gives an empty string when there is no second line, so a one-line file means no
    // modifier; the comparisons are case-sensitive.
    const QString word = lines->value(1);
    if (word == u"CTRL")
        setting.modifier = HotKeySetting::Modifier::Control;
    else if (word == u"ALT")
        setting.modifier = HotKeySetting::Modifier::Alt;
    else if (word == u"SHIFT")
        setting.modifier = HotKeySetting::Modifier::Shift;
    return setting;
}

std::unique_ptr<HotKeyBackend> HotKeyBackend::Create()
{
    if (auto x11 = X11HotKey::ForThisSession())
        return x11;
    return std::make_unique<NoHotKey>();
}
