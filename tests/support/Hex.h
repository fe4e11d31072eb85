/*
 * Turns spaced hex text into bytes and back, so tests can write and print wire bytes readably.
 */
#pragma once

#include <QByteArray>
#include <QString>

// "57 55 85" -> bytes; blanks are ignored.
inline QByteArray Hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

inline QString Spaced(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
