#pragma once

#include <QString>

// The character-set numbers the conversation windows share: Data/ChatCharset.dat for
// the transcripts and Data/SendCharset.dat for the send boxes, each one line of
// decimal digits. Qt renders Unicode whatever the number says; the numbers are kept so
// that the Encoding menus tick what the user chose.
namespace CharsetFiles {

QString ChatPath(const QString &programFolder);
QString SendPath(const QString &programFolder);

// The number on the file's first line; 1 when the file is missing, empty or not a
// number.
int Read(const QString &path);
// Writes the number as the file's only line.
bool Write(const QString &path, int number);

} // namespace CharsetFiles
