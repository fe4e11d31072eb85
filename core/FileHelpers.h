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

// The size of a file in bytes; 0 when it does not exist.
qint64 FileSizeOf(const QString &path);

// Overwrites `destination` with the bytes of `source`. Nothing happens (false) when a
// name is empty or the source does not exist; the destination is replaced only once
// the whole copy has been written.
bool CopyFileContents(const QString &source, const QString &destination);

// Deletes every file in a folder; sub-folders and their files stay.
void DeleteFilesInFolder(const QString &folder);
