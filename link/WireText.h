#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The one conversion between program text and wire bytes.
//
// Wire fields are UTF-8. The wire message uses the bytes 0x9A and 0x9C as its own
// markers, and UTF-8 may contain them as continuation bytes (a Cyrillic capital K is
// D0 9A), so inside a field 0x9A travels as A9 AE B1 B5 and 0x9C as A7 A4 B0 AC. Four
// continuation bytes in a row never occur in valid UTF-8, so the escapes cannot be
// confused with text, and plain ASCII is unchanged.

// Text -> field bytes, with the marker bytes escaped.
QByteArray TextToWire(QStringView text);

// Field bytes -> text, escapes reversed. Invalid UTF-8 becomes U+FFFD as Qt decodes it.
QString WireToText(QByteArrayView bytes);

// The escape sequences, for code that must recognise them in text (room pictures).
inline constexpr char kEscapedMessageStart[] = "\xA9\xAE\xB1\xB5";
inline constexpr char kEscapedFieldStart[] = "\xA7\xA4\xB0\xAC";
