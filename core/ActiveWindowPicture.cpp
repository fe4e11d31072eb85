/*
 * Grabs the desktop window that has the focus as a pixmap. It reads the _NET_ACTIVE_WINDOW
 * property from the root window through Qt's XCB connection and passes the window id it finds to
 * QScreen::grabWindow. A null QPixmap comes back when there is no X11 connection, no primary
 * screen, no such atom or no active window.
 */
#include "ActiveWindowPicture.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    // The 1 (only_if_exists) stops the lookup from creating the atom when the server lacks it; the
    // reply is malloc'ed by xcb and must be released with free.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

} // namespace

QPixmap ActiveWindowPicture()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!connection || !screen)
        return {};
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    // The property can be missing, empty or shorter than a window id, so only a full-sized value
    // is copied out.
    if (reply && xcb_get_property_value_length(reply) >= int(sizeof(xcb_window_t)))
        std::memcpy(&window, xcb_get_property_value(reply), sizeof(window));
    std::free(reply);
    if (window == XCB_WINDOW_NONE)
        return {};
    return screen->grabWindow(WId(window));
}
