/*
 * Builds each character-set file's path from the program folder and reads or writes its number as
 * one text line, with 1 as the fallback.
 */
#include "CharsetFiles.h"

#include "FileHelpers.h"
#include "ProgramFolder.h"

#include <QStringList>

namespace CharsetFiles {

QString ChatPath(const QString &programFolder)
{
    return programFolder + LocalFile::ChatCharset;
}

QString SendPath(const QString &programFolder)
{
    return programFolder + LocalFile::SendCharset;
}

int Read(const QString &path)
{
    const std::optional<QStringList> lines = ReadTextLines(path);
    if (!lines || lines->isEmpty())
        return 1;
    bool ok = false;
    // The trim lets a line with surrounding spaces or a carriage return still parse; anything else
    // leaves ok false and gives 1.
    const int number = lines->first().trimmed().toInt(&ok);
    return ok ? number : 1;
}

bool Write(const QString &path, int number)
{
    return WriteTextLines(path, {QString::number(number)});
}

} // namespace CharsetFiles
