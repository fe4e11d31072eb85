/*
 * Decides where received files land. SafeBaseName reduces a name that came from the network to a
 * plain base name, and FreePath finds a path in a folder that is not yet taken. Place moves a
 * finished file to the chosen target or, when that fails, to a free path under the folder.
 */
#include "TSFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ReceivedFiles {

namespace {
constexpr qsizetype kMaxNameLength = 200;
}

QString DefaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/parlomex/Received Files");
}

QString SafeBaseName(const QString &name)
{
    // Both searches give -1 when neither separator is there, so mid(0) keeps the whole name.
    const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString base = name.mid(cut + 1);
    base.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.isNull(); });
    base = base.trimmed();
    if (base.isEmpty() || base == u"." || base == u"..")
        return QStringLiteral("received file");
    if (base.size() > kMaxNameLength) {
        const qsizetype dot = base.lastIndexOf(u'.');
        // An extension is kept only when the dot is not first and the extension has at most 16
        // characters with the dot. For example, a 250-character name ending ".txt" becomes its
        // first 196 characters plus ".txt".
        const QString extension = dot > 0 && base.size() - dot <= 16 ? base.mid(dot) : QString();
        base = base.left(kMaxNameLength - extension.size()) + extension;
    }
    return base;
}

QString FreePath(const QString &folder, const QString &name)
{
    QString path = folder + u'/' + name;
    if (!QFileInfo::exists(path))
        return path;
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot is no extension: ".profile" becomes ".profile (2)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The loop counts up from 2 until no file exists at the path, and it ends only by returning.
    for (int n = 2;; ++n) {
        path = folder + u'/' + stem + QStringLiteral(" (%1)").arg(n) + extension;
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString Place(const QString &receivedPath, const QString &target, const QString &folder, const QString &name)
{
    // QFile::rename refuses an existing target: the user's file there is never replaced.
    if (!target.isEmpty() && QFile::rename(receivedPath, target))
        return target;
    QDir().mkpath(folder);
    const QString kept = FreePath(folder, name);
    if (QFile::rename(receivedPath, kept))
        return kept;
    return QString();
}

} // namespace ReceivedFiles
