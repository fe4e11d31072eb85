#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The local files are small UTF-8 text files of CR LF lines.

// The lines of a text file (split at CR LF; a last line without CR LF counts; a file
// that ends with CR LF has no empty line after it). Nothing when the file is missing or
// cannot be read.
std::optional<QStringList> ReadTextLines(const QString &path);

// Writes lines, each followed by CR LF. Returns false when the file cannot be written.
bool WriteTextLines(const QString &path, const QStringList &lines);
