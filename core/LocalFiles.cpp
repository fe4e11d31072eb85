#include "LocalFiles.h"

#include "FileHelpers.h"
#include "ProgramFolder.h"

void SetOptionLine(int index, const QString &value, const QString &programFolder)
{
    if (index < 0)
        return;
    const QString path = programFolder + LocalFile::Options;
    QStringList lines = ReadTextLines(path).value_or(QStringList());
    // The value must not be lost when the file has fewer lines than the index needs.
    while (lines.size() <= index)
        lines.append(QString());
    lines[index] = value;
    WriteTextLines(path, lines);
}

bool AddFavoriteRoom(const QString &room, const QString &ownName, const QString &programFolder)
{
    const QString path = programFolder + LocalFile::Favorite;
    std::optional<QStringList> lines = ReadTextLines(path);
    if (!lines)
        return false;
    const QString line = (ownName + FavoriteSeparator + room.trimmed()).trimmed();
    for (const QString &existing : *lines) {
        if (existing.trimmed() == line)
            return false;
    }
    // Line 1 is the automatic-login switch; an empty file means "off", and a room line
    // must not take its place.
    if (lines->isEmpty())
        lines->append(QStringLiteral("0"));
    lines->append(line);
    return WriteTextLines(path, *lines);
}
