#pragma once

#include <QByteArray>
#include <QString>

// The audio devices the user chose on the "Audio Setup" page.
struct AudioChoice
{
    QString kind; // "synthetic", or empty for the machine's devices
    QByteArray inputId;
    QByteArray outputId;
};
