#pragma once

#include "Shell.h"

// The desktop's default handlers (the browser, the mail program).
class DesktopShell : public Shell
{
protected:
    bool Open(const QUrl &url) override;
};
