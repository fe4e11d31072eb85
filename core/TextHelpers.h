#pragma once

#include <QString>

// Small text conversions shared by every window.

// The value of a text of 1 to 9 decimal digits; 0 for anything else (never fails).
int DigitsToInt(QStringView text);
