#pragma once

#include "HotKeyBackend.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

// A system-wide hot key on X11: a passive grab of the key on the root window, so the X
// server sends it to us whichever window has the focus. The grab is checked, so a key
// that another client already holds is reported at once instead of failing later.
class X11HotKey : public HotKeyBackend, public QAbstractNativeEventFilter
{
public:
    // The backend for this session, or nothing when the platform is not xcb or has no
    // connection (the offscreen platform answers with a null connection).
    static std::unique_ptr<X11HotKey> ForThisSession();

    X11HotKey(xcb_connection_t *connection, uint32_t rootWindow);
    ~X11HotKey() override;

    bool Register(const HotKeySetting &setting) override;
    void Unregister() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X keysym of a Windows virtual-key code (the codes VirtualKeyName names);
    // 0 for a code with no key on X11.
    static uint32_t KeysymOfVirtualKey(int virtualKey);

private:
    void Ungrab();

    xcb_connection_t *m_connection;
    uint32_t m_root;
    uint8_t m_keycode = 0;
    uint16_t m_modifiers = 0;
    bool m_registered = false;
    bool m_down = false;        // between a press and its release
    uint32_t m_lastRelease = 0; // time stamp of the last release
};
