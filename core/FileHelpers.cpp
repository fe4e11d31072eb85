/*
 * Reads and writes the program's CR LF text files, and copies or deletes files. Writes and copies
 * go through QSaveFile, so a destination is replaced only on commit and a failed write leaves the
 * old file in place.
 */
#include "FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::optional<QStringList> ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    // An editor may have put a byte order mark in front; it is no part of line 1.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // An empty file gives no lines, not one empty line.
    if (text.isEmpty())
        return QStringList();
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // "a\r\nb\r\n" splits into a, b and an empty string, and the empty tail is dropped; a lone LF
    // stays inside its line.
    if (text.endsWith(QStringLiteral("\r\n")))
        lines.removeLast();
    return lines;
}

bool WriteTextLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
    return file.commit();
}

qint64 FileSizeOf(const QString &path)
{
    const QFileInfo info(path);
    // A folder gives 0, the same as a missing path.
    return info.isFile() ? info.size() : 0;
}

bool CopyFileContents(const QString &source, const QString &destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Piece by piece: the files copied may be large (received files, pictures).
    QByteArray chunk;
    while (!(chunk = in.read(64 * 1024)).isEmpty()) {
        // Returning before commit discards the partial copy, and the destination stays as it was.
        if (out.write(chunk) != chunk.size())
            return false;
    }
    // A read error also ends the loop with an empty chunk; this check keeps that from counting as
    // a complete copy.
    return in.error() == QFileDevice::NoError && out.commit();
}

void DeleteFilesInFolder(const QString &folder)
{
    QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files)
        dir.remove(name);
}
