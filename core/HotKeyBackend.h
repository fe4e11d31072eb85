#pragma once

#include <QString>

#include <functional>
#include <memory>

// The push-to-talk hot key of Data/hotkey.dat: line 1 the Windows virtual-key code in
// decimal, line 2 "CTRL", "ALT" or "SHIFT" (anything else: no modifier).
struct HotKeySetting
{
    enum class Modifier
    {
        None,
        Control,
        Alt,
        Shift
    };

    int virtualKey = 0; // 0: no hot key
    Modifier modifier = Modifier::None;
};

// The setting in the file; a missing file or a code that is not a number gives code 0.
HotKeySetting ReadHotKeyFile(const QString &path);

// A system-wide hot key: pressed anywhere on the desktop, even while another program
// has the focus. The X11 backend grabs the key on the root window; elsewhere (offscreen,
// Wayland) there is no such thing and registration fails quietly.
class HotKeyBackend
{
public:
    virtual ~HotKeyBackend() = default;

    // The backend this session supports: X11 when the platform is xcb and a connection
    // exists, otherwise one that registers nothing.
    static std::unique_ptr<HotKeyBackend> Create();

    // True when the key is now ours. False for an unknown key, a key another program
    // (or a second Parlomex) holds, or a platform without system-wide keys.
    virtual bool Register(const HotKeySetting &setting) = 0;
    // Releases the key if it was registered.
    virtual void Unregister() = 0;

    // Called once per press of the registered key (not again while it is held down).
    std::function<void()> Pressed;
};
