/*
 * Reads trimmed decimal fields: blank gives ifEmpty, and text that is not a number or overflows
 * the type gives nothing, so " 42 " is 42 and "4x" is nothing.
 */
#include "FieldNumbers.h"

std::optional<int> FieldInt(const QString &field, std::optional<int> ifEmpty)
{
    const QString text = field.trimmed();
    if (text.isEmpty())
        return ifEmpty;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<quint32> FieldUInt(const QString &field, std::optional<quint32> ifEmpty)
{
    const QString text = field.trimmed();
    if (text.isEmpty())
        return ifEmpty;
    bool ok = false;
    const quint32 value = text.toUInt(&ok);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}
