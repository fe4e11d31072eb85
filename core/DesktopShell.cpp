/*
 * Passes URLs to QDesktopServices, which reports whether a handler opened them.
 */
#include "DesktopShell.h"

#include <QDesktopServices>

bool DesktopShell::Open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
