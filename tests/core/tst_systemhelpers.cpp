/*
 * Tests the system helpers. WaitProcessing must run queued calls and due timers while it waits.
 * MakeUrlCache must place its disk cache under Data/Cache/ of the given folder, and ClearUrlCache
 * must empty that cache so that a newly made one finds nothing. DetectBrowser reports no browser.
 * Two local helpers do the setup: CachePage stores one page in a QNetworkDiskCache through prepare
 * and insert, and FilesUnder counts the files in a folder tree.
 */
#include "SystemHelpers.h"

#include <QDirIterator>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

void CachePage(QNetworkDiskCache &cache, const QUrl &url, const QByteArray &body)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    // prepare hands back the device that the body is written to, and insert commits it. If prepare
    // returns null, the QVERIFY fails and returns from this helper early.
    QIODevice *device = cache.prepare(meta);
    QVERIFY(device);
    device->write(body);
    cache.insert(device);
}

int FilesUnder(const QString &folder)
{
    int files = 0;
    // QDir::Files with Subdirectories counts files at any depth, so the cache's entries are found
    // in whatever subfolders the disk cache creates.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
    }
    return files;
}

} // namespace

class TestSystemHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitProcessingHandlesEvents()
    {
        bool posted = false;
        bool timer = false;
        QMetaObject::invokeMethod(
            this, [&] { posted = true; }, Qt::QueuedConnection);
        // The queued call and the 5 ms timer are both pending when WaitProcessing starts, and
        // neither can run until it processes events.
        QTimer::singleShot(5, this, [&] { timer = true; });
        WaitProcessing(50);
        QVERIFY(posted);
        QVERIFY(timer); // due before the wait ended
    }

    void waitProcessingOfNothingReturns()
    {
        bool posted = false;
        QMetaObject::invokeMethod(
            this, [&] { posted = true; }, Qt::QueuedConnection);
        // A zero wait must still deliver events already posted. The negative wait below only has
        // to return.
        WaitProcessing(0);
        QVERIFY(posted);
        WaitProcessing(-5);
    }

    void clearUrlCacheEmptiesTheProgramsCache()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        const QUrl page("http://site.test/Profile-User-7");
        {
            // The cache lives in its own scope so that it is destroyed before its folder is
            // counted and cleared.
            std::unique_ptr<QNetworkDiskCache> cache(MakeUrlCache(folder));
            QCOMPARE(cache->cacheDirectory(), folder + "Data/Cache/");
            CachePage(*cache, page, "<html>photo</html>");
            QVERIFY(cache->metaData(page).isValid());
        }
        QVERIFY(FilesUnder(folder + "Data/Cache") > 0);

        ClearUrlCache(folder);

        // A new cache over the same folder shows that the entry is gone from disk, not just from
        // an object in memory.
        std::unique_ptr<QNetworkDiskCache> cache(MakeUrlCache(folder));
        QVERIFY(!cache->metaData(page).isValid());
        QCOMPARE(FilesUnder(folder + "Data/Cache"), 0);
        ClearUrlCache(dir.path() + "/never-used/"); // no cache yet: nothing to do
    }

    void browserKindIsNone()
    {
        // Pages are opened through the desktop; no browser is addressed directly.
        QCOMPARE(DetectBrowser(), QString("None"));
    }
};

QTEST_GUILESS_MAIN(TestSystemHelpers)
#include "tst_systemhelpers.moc"
