#pragma once

#include <QString>

#include <optional>

// Strict readings of numeric fields: a field that must be a number and is not makes the
// handler abandon the rest of the frame body. An empty field reads as `ifEmpty`.
std::optional<int> FieldInt(const QString &field, std::optional<int> ifEmpty = std::nullopt);
std::optional<quint32> FieldUInt(const QString &field, std::optional<quint32> ifEmpty = std::nullopt);
