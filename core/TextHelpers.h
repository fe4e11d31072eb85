#pragma once

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Small text conversions shared by every window. Lengths count characters (code points).

// The value of a text of 1 to 9 decimal digits; 0 for anything else (never fails).
int DigitsToInt(QStringView text);

// The text cut after `count` characters; a character outside the basic plane is never
// split.
QString CutToCharacters(const QString &text, int count);

// The moment as 14 digits: year, month, day, hour, minute, second.
QString TimestampText(const QDateTime &moment = QDateTime::currentDateTime());

// Every occurrence of the pattern replaced, left to right; an inserted replacement is
// never scanned again. An empty pattern leaves the text unchanged.
QString ReplaceAll(const QString &pattern, const QString &replacement, const QString &text);

// The last part of a path; "\" counts as a separator as "/" does.
QString FileNameOfPath(const QString &path);

// The colour of "#RRGGBB"; nothing when the text is not "#" and six hexadecimal digits.
std::optional<QColor> HtmlColorToColor(const QString &text);

// The name of a Windows virtual-key code ("F12", "NUMPAD0", "A"); empty when it has none.
QString VirtualKeyName(int code);

// The text without the characters U+00AE and U+00A9 (at most 1000 of each).
QString StripMarkerSigns(const QString &text);

// The text without its first 100 "<" and first 100 ">"; then a trailing CR LF followed
// by one blank is cut off, and after that a trailing CR LF. Callers escape any bracket
// left over.
QString StripAngleBrackets(const QString &text);

// Every character other than 0-9, a-z and A-Z replaced by "_"; names windows after rooms
// and peers.
QString SafeName(const QString &text);

// A byte count for people: "1024B", "1.00kB", "1024.00kB", "2.50MB", "1.00GB", with the
// locale's decimal separator and no group separators.
QString SizeText(quint64 bytes, const QLocale &locale = QLocale::system());
