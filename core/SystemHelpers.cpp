/*
 * Small helpers for waiting while events run, for the program's web cache folder and for the
 * browser kind.
 */
#include "SystemHelpers.h"

#include "ProgramFolder.h"

#include <QEventLoop>
#include <QNetworkDiskCache>
#include <QTimer>

void WaitProcessing(int milliseconds)
{
    QEventLoop loop;
    // Negative times count as 0; the timer is tied to the loop, so it ends only this loop.
    QTimer::singleShot(qMax(0, milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
}

QNetworkDiskCache *MakeUrlCache(const QString &programFolder, QObject *parent)
{
    auto *cache = new QNetworkDiskCache(parent);
    cache->setCacheDirectory(programFolder + Folder::Cache);
    return cache;
}

void ClearUrlCache(const QString &programFolder)
{
    // A separate cache object over the same folder removes the entries written by any other.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(programFolder + Folder::Cache);
    cache.clear();
}

QString DetectBrowser()
{
    return QStringLiteral("None");
}
