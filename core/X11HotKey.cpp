#include "X11HotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// The grab must also hold while Caps Lock or Num Lock (Mod2 on every common layout) is
// on, or the key would stop working whenever the user switches one of them.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t kModifiersThatCount = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1;

uint16_t ModifierMask(HotKeySetting::Modifier modifier)
{
    switch (modifier) {
    case HotKeySetting::Modifier::Control:
        return XCB_MOD_MASK_CONTROL;
    case HotKeySetting::Modifier::Alt:
        return XCB_MOD_MASK_1;
    case HotKeySetting::Modifier::Shift:
        return XCB_MOD_MASK_SHIFT;
    case HotKeySetting::Modifier::None:
        break;
    }
    return 0;
}

} // namespace

std::unique_ptr<X11HotKey> X11HotKey::ForThisSession()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem)
        return nullptr;
    return std::make_unique<X11HotKey>(connection, screens.data->root);
}

X11HotKey::X11HotKey(xcb_connection_t *connection, uint32_t rootWindow)
    : m_connection(connection), m_root(rootWindow)
{
}

X11HotKey::~X11HotKey()
{
    Unregister();
}

uint32_t X11HotKey::KeysymOfVirtualKey(int vk)
{
    // Keysyms from X11/keysymdef.h.
    if (vk >= 'A' && vk <= 'Z')
        return 0x0061 + (vk - 'A'); // XK_a..XK_z
    if (vk >= '0' && vk <= '9')
        return 0x0030 + (vk - '0'); // XK_0..XK_9
    if (vk >= 96 && vk <= 105)
        return 0xffb0 + (vk - 96); // XK_KP_0..XK_KP_9
    if (vk >= 112 && vk <= 123)
        return 0xffbe + (vk - 112); // XK_F1..XK_F12
    switch (vk) {
    case 3:
        return 0xff69; // CANCEL: XK_Cancel
    case 8:
        return 0xff08; // BACK: XK_BackSpace
    case 9:
        return 0xff09; // TAB: XK_Tab
    case 12:
        return 0xff0b; // CLEAR: XK_Clear
    case 16:
        return 0xffe1; // SHIFT: XK_Shift_L
    case 17:
        return 0xffe3; // CONTROL: XK_Control_L
    case 18:
        return 0xffe9; // MENU: XK_Alt_L
    case 19:
        return 0xff13; // PAUSE: XK_Pause
    case 20:
        return 0xffe5; // CAPITAL: XK_Caps_Lock
    case 27:
        return 0xff1b; // ESCAPE: XK_Escape
    case 32:
        return 0x0020; // SPACE: XK_space
    case 33:
        return 0xff55; // PRIOR: XK_Prior
    case 34:
        return 0xff56; // NEXT: XK_Next
    case 35:
        return 0xff57; // END: XK_End
    case 36:
        return 0xff50; // HOME: XK_Home
    case 37:
        return 0xff51; // LEFT: XK_Left
    case 38:
        return 0xff52; // UP: XK_Up
    case 39:
        return 0xff53; // RIGHT: XK_Right
    case 40:
        return 0xff54; // DOWN: XK_Down
    case 41:
        return 0xff60; // SELECT: XK_Select
    case 43:
        return 0xff62; // EXECUTE: XK_Execute
    case 44:
        return 0xff61; // SNAPSHOT: XK_Print
    case 45:
        return 0xff63; // INSERT: XK_Insert
    case 46:
        return 0xffff; // DELETE: XK_Delete
    case 47:
        return 0xff6a; // HELP: XK_Help
    case 106:
        return 0xffaa; // MULTIPLY: XK_KP_Multiply
    case 107:
        return 0xffab; // ADD: XK_KP_Add
    case 108:
        return 0xffac; // SEPARATOR: XK_KP_Separator
    case 109:
        return 0xffad; // SUBTRACT: XK_KP_Subtract
    case 110:
        return 0xffae; // DECIMAL: XK_KP_Decimal
    case 111:
        return 0xffaf; // DIVIDE: XK_KP_Divide
    case 144:
        return 0xff7f; // NUMLOCK: XK_Num_Lock
    case 145:
        return 0xff14; // SCROLL: XK_Scroll_Lock
    default:
        return 0;
    }
}

bool X11HotKey::Register(const HotKeySetting &setting)
{
    Unregister();
    const uint32_t keysym = KeysymOfVirtualKey(setting.virtualKey);
    if (keysym == 0)
        return false;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return false;
    xcb_keycode_t *keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    m_keycode = keycodes ? keycodes[0] : 0;
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
    if (m_keycode == 0)
        return false; // the keyboard layout has no such key

    m_modifiers = ModifierMask(setting.modifier);
    for (const uint16_t lock : kLockVariants) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, m_modifiers | lock, m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // BadAccess: another client holds the key. Release what we took.
            std::free(error);
            Ungrab();
            return false;
        }
    }
    m_registered = true;
    m_down = false;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void X11HotKey::Ungrab()
{
    for (const uint16_t lock : kLockVariants)
        xcb_ungrab_key(m_connection, m_keycode, m_root, m_modifiers | lock);
    xcb_flush(m_connection);
}

void X11HotKey::Unregister()
{
    if (!m_registered)
        return;
    m_registered = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    Ungrab();
}

bool X11HotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_registered || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->detail != m_keycode || key->event != m_root)
        return false;
    // The release ends the press whatever the modifiers say by then: people (and
    // xdotool) often let go of Ctrl before the key itself.
    if (type == XCB_KEY_RELEASE) {
        const bool ours = m_down;
        m_down = false;
        m_lastRelease = key->time;
        return ours;
    }
    if ((key->state & kModifiersThatCount) != m_modifiers)
        return false;
    // Auto-repeat sends further presses while the key is held; a toggle must not flip on
    // each of them. (With detectable auto-repeat off, X sends a release before each
    // repeated press with the same time stamp; the time check catches that form too.)
    const bool repeat = m_down || key->time == m_lastRelease;
    m_down = true;
    if (!repeat && Pressed)
        Pressed();
    return true;
}
