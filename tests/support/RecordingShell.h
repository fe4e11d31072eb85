#pragma once

#include "Shell.h"

#include <QList>
#include <QUrl>

// A Shell for tests: the addresses it was asked to open (after the scheme check).
class RecordingShell : public Shell
{
public:
    QList<QUrl> opened;

protected:
    bool Open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};
