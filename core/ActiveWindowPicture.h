#pragma once

#include <QPixmap>

// A picture of the window that has the focus on the desktop (the browser the user was
// looking at when pressing the bookmark key): through X11's _NET_ACTIVE_WINDOW. A null
// picture on any other platform, or when the window manager names no active window.
QPixmap ActiveWindowPicture();
