/*
 * Edits small shared data files by reading the whole file, changing the list of lines in memory
 * and writing everything back. The option file goes through ReadTextLines and WriteTextLines. The
 * favourite file has its own byte-level reader and writer, which turn the separator byte 0xE6 into
 * FavoriteSeparator and back. Favourite files are replaced through QSaveFile, so a failed write
 * leaves the old file as it was.
 */
#include "LocalFiles.h"

#include "FileHelpers.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QSaveFile>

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

namespace {

bool IsContinuation(char byte)
{
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx. For example, 0xA7 & 0xC0 gives 0x80.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QByteArray EncodeFavoriteLine(const QString &line)
{
    const qsizetype at = line.indexOf(FavoriteSeparator);
    if (at < 0)
        return line.toUtf8();
    // Only the first separator becomes the single byte. A later U+00E6 in the room text is written
    // as its UTF-8 pair C3 A6, which the reader never takes for a separator.
    return line.left(at).toUtf8() + '\xE6' + line.mid(at + 1).toUtf8();
}

QString DecodeFavoriteLine(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) != 0xE6)
            continue;
        // A 0xE6 followed by two continuation bytes leads a three-byte UTF-8 character, which is
        // skipped whole. E6 97 A5 is kept as one character, while 'a' E6 'G' splits at the E6.
        const bool utf8Lead = i + 2 < bytes.size() && IsContinuation(bytes[i + 1]) && IsContinuation(bytes[i + 2]);
        if (utf8Lead) {
            i += 2;
            continue;
        }
        return QString::fromUtf8(bytes.left(i)) + FavoriteSeparator + QString::fromUtf8(bytes.mid(i + 1));
    }
    return QString::fromUtf8(bytes);
}

std::optional<QStringList> ReadFavoriteLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    if (bytes.isEmpty())
        return lines;
    QList<QByteArray> raw = bytes.split('\n');
    // A final newline ends the last line rather than starting an empty one, so "0\r\nx\r\n" gives
    // two lines.
    if (bytes.endsWith('\n'))
        raw.removeLast();
    for (QByteArray &line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << DecodeFavoriteLine(line);
    }
    return lines;
}

bool WriteFavoriteLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += EncodeFavoriteLine(line) + "\r\n";
    file.write(bytes);
    return file.commit();
}

FavoriteLine ParseFavoriteLine(const QString &line)
{
    const qsizetype at = line.indexOf(FavoriteSeparator);
    if (at < 0)
        return {};
    return {line.left(at).trimmed(), line.mid(at + 1).trimmed()};
}

bool SetAutoLoginLine(const QString &value, const QString &programFolder)
{
    const QString path = programFolder + LocalFile::Favorite;
    QStringList lines = ReadFavoriteLines(path).value_or(QStringList{});
    if (lines.isEmpty())
        lines << value;
    else
        lines[0] = value;
    return WriteFavoriteLines(path, lines);
}

bool AddFavoriteRoom(const QString &room, const QString &ownName, const QString &programFolder)
{
    const QString path = programFolder + LocalFile::Favorite;
    std::optional<QStringList> lines = ReadFavoriteLines(path);
    if (!lines)
        return false;
    const QString line = (ownName + FavoriteSeparator + room.trimmed()).trimmed();
    // Stored lines are compared trimmed, so a line that only differs by blanks around it still
    // counts as a duplicate.
    for (const QString &existing : *lines) {
        if (existing.trimmed() == line)
            return false;
    }
    // Line 1 is the automatic-login switch; an empty file means "off", and a room line
    // must not take its place.
    if (lines->isEmpty())
        lines->append(QStringLiteral("0"));
    lines->append(line);
    return WriteFavoriteLines(path, *lines);
}
