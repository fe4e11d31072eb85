#pragma once

#include <QColor>

// What the user chose for the look of the next private message.
struct MessageStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int size = 2; // HTML font size 1 to 5
    QColor colour = QColor(Qt::black);
};
