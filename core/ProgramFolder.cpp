/*
 * Decides which folder holds the program's local files, and seeds a new one. ChooseProgramFolder
 * is a pure choice from its three inputs, and ProgramFolder feeds it the real paths.
 * PrepareProgramFolder creates the chosen folder and copies in the defaults when it has no Data
 * folder.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString AsFolder(const QString &path)
{
    // For example, "conf/../x" with /home/u as the working folder gives "/home/u/x/".
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Copies by content: files from the resource system are read-only, and a copy that
// kept their permissions could not be changed by the user later.
bool CopyMissingFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Creates parent folders, such as Data/Sound, for nested defaults.
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return false;
    // QSaveFile writes beside the destination and renames on commit, so an interrupted copy leaves
    // no half-written file.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(in.readAll());
    return out.commit();
}

} // namespace

QString ChooseProgramFolder(const QString &dataDir, const QString &executableFolder, const QString &dataHome)
{
    if (!dataDir.isEmpty())
        return AsFolder(dataDir);
    if (!executableFolder.isEmpty()) {
        const QDir exe(executableFolder);
        const QFileInfo exeInfo(executableFolder);
        if (exeInfo.isDir() && exeInfo.isWritable() &&
            (QFileInfo(exe.filePath(LocalFile::InitIp)).isFile() ||
             QFileInfo(exe.filePath(Folder::Data)).isDir()))
            return AsFolder(executableFolder);
    }
    return AsFolder(dataHome + QStringLiteral("/parlomex"));
}

QString ProgramFolder(const QString &dataDir)
{
    // Without an application object, applicationDirPath cannot be asked; the empty text skips the
    // portable case.
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return ChooseProgramFolder(dataDir, exe,
                               QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

bool PrepareProgramFolder(const QString &folder, const QString &defaultsRoot)
{
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral(".")))
        return false;
    // An existing Data folder means the folder is already seeded: no default is copied, not even
    // one deleted since.
    if (QFileInfo(root.filePath(Folder::Data)).exists())
        return true;

    const QDir defaults(defaultsRoot);
    QDirIterator it(defaultsRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString destination = root.filePath(defaults.relativeFilePath(source));
        // A failed copy is not reported; only creating the folder decides the result.
        if (!QFileInfo::exists(destination))
            CopyMissingFile(source, destination);
    }
    return true;
}
