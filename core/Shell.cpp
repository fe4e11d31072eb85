/*
 * Accepts valid mailto addresses with a path, and http, https or ftp addresses with a host.
 */
#include "Shell.h"

bool Shell::IsAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https" || scheme == u"ftp") && !url.host().isEmpty();
}
