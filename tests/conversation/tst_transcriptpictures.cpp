/*
 * Tests how TranscriptView gets the pictures named in its lines. A picture with a copy under
 * WebPages/Images is shown from that copy at once. Any other picture is queued in ChMemoSrcTable
 * and fetched from a local PictureServer as ChMemoGetTimer fires, and WaitChTimer drops a request
 * that never finishes. Each test builds a Client whose TDM uses prog/ under a temporary root,
 * drives the timers by calling their slots, and checks the image the document holds, the server's
 * request counts and the files written.
 */
#include "PictureServer.h"
#include "TDM.h"
#include "TResForm.h"
#include "TranscriptView.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QMap>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Pictures of the transcript: copies under WebPages/Images at once, the rest fetched one
// at a time from a real web server, kept, and never written outside that folder.
class TestTranscriptPictures : public QObject
{
    Q_OBJECT

private:
    // Members are built in declaration order, so dm exists before res and view, which are built on
    // it; they are destroyed in reverse order.
    struct Client
    {
        explicit Client(const QString &programFolder)
            : dm(programFolder)
            , res(dm)
            , view(dm, res)
        {
            // Shown at a fixed size so that layout and a scroll range exist.
            view.resize(400, 240);
            view.show();
        }
        TDM dm;
        TResForm res;
        TranscriptView view;
    };

    static QSize ShownSize(TranscriptView &view, const QString &source)
    {
        // Returns the size of the image the document holds for that URL; a missing or null image
        // gives an invalid size.
        return view.document()->resource(QTextDocument::ImageResource, QUrl(source)).value<QImage>().size();
    }

    static QString Picture(const QString &source)
    {
        // Wraps an <img> in a line body made of text, the picture and a break.
        return QStringLiteral("look <img src=\"") + source + QStringLiteral("\"><br> ");
    }

    // Works the queue off as its timer would, until it is empty.
    static bool WorkOffQueue(TranscriptView &view)
    {
        // One tick starts the work, then the queue is polled for up to 10 s. The tick runs again
        // whenever the timer is active, and the result is false if ChMemoSrcTable is still not
        // empty by then.
        view.ChMemoGetTimerTimer();
        return QTest::qWaitFor(
            [&] {
                if (view.ChMemoGetTimer->isActive())
                    view.ChMemoGetTimerTimer();
                return view.ChMemoSrcTable.IsEmpty();
            },
            10000);
    }

    // prog/WebPages/Images under the root, inside the program folder that every Client gets.
    QString ImagesFolder() const { return m_root.path() + QStringLiteral("/prog/WebPages/Images/"); }

    QTemporaryDir m_root;
    // Counts requests by path with Served and in total with ServedAll.
    PictureServer m_server;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        // Every Client is given prog/ as its program folder.
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("prog")));
    }

    void fetchedPictureIsShownAndServedFromItsCopyLater()
    {
        const QString source = m_server.Base() + QStringLiteral("/pics/tall.bmp");
        {
            Client client(m_root.path() + QStringLiteral("/prog/"));
            TranscriptView &view = client.view;
            // Thirty lines give the pane a scroll range, so growth at the picture's height can be
            // seen.
            for (int i = 0; i < 30; ++i)
                view.AddConversationLine(QStringLiteral("bob"), QStringLiteral("line %1").arg(i));
            view.AddLine(Picture(source));
            // A picture without a copy is queued as one record, and the get timer is started.
            QCOMPARE(view.ChMemoSrcTable.RecordCount(), 1);
            QVERIFY(view.ChMemoGetTimer->isActive());
            const int before = view.verticalScrollBar()->maximum();

            QVERIFY(WorkOffQueue(view));
            QCOMPARE(m_server.Served(QStringLiteral("/pics/tall.bmp")), 1);
            QCOMPARE(ShownSize(view, source), PictureServer::PictureSize());
            QVERIFY(QFileInfo::exists(ImagesFolder() + QStringLiteral("tall.bmp")));
            // WaitChTimer stops once the answer has come.
            QVERIFY(!view.WaitChTimer->isActive());
            // Laid out again at its own height, still scrolled to the end.
            QVERIFY(view.verticalScrollBar()->maximum() > before);
            QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

            // The same picture in a second pane comes from the copy, without a request.
            TranscriptView second(client.dm, client.res);
            // Built on the same dm and res. It is declared after client inside the block, so it is
            // destroyed before them.
            second.show();
            second.AddLine(Picture(source));
            QVERIFY(second.ChMemoSrcTable.IsEmpty());
            QCOMPARE(ShownSize(second, source), PictureServer::PictureSize());
            QCOMPARE(m_server.Served(QStringLiteral("/pics/tall.bmp")), 1);
        }
    }

    void pictureThatDoesNotComeKeepsThePlaceholder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("not found") << m_server.Base() + QStringLiteral("/missing/x.gif");
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1/x.jpg");
        QTest::newRow("more than a picture can be") << m_server.Base() + QStringLiteral("/huge/x.bmp");
    }

    void pictureThatDoesNotComeKeepsThePlaceholder()
    {
        QFETCH(QString, source);
        Client client(m_root.path() + QStringLiteral("/prog/"));
        client.view.AddLine(Picture(source));
        // A placeholder of valid size is shown at once, before any request is made.
        const QSize placeholder = ShownSize(client.view, source);
        QVERIFY(placeholder.isValid());
        QVERIFY(WorkOffQueue(client.view));
        QCOMPARE(ShownSize(client.view, source), placeholder);
        QVERIFY(!client.view.WaitChTimer->isActive());
        // No file named x.* was kept.
        QVERIFY(QDir(ImagesFolder()).entryList(QDir::Files).filter(QStringLiteral("x.")).isEmpty());
    }

    void waitTimerGivesUpOnASilentServer()
    {
        Client client(m_root.path() + QStringLiteral("/prog/"));
        TranscriptView &view = client.view;
        const QString silent = m_server.Base() + QStringLiteral("/silent/a.gif");
        const QString page = m_server.Base() + QStringLiteral("/page/b.gif");
        const QString good = m_server.Base() + QStringLiteral("/pics/c.gif");
        view.AddLine(Picture(silent) + Picture(page) + Picture(good));
        // Three pictures in one line give three queued records, which are fetched one at a time.
        QCOMPARE(view.ChMemoSrcTable.RecordCount(), 3);

        view.ChMemoGetTimerTimer();
        // A request that has started arms WaitChTimer.
        QVERIFY(view.WaitChTimer->isActive());
        QVERIFY(QTest::qWaitFor([&] { return m_server.Served(QStringLiteral("/silent/a.gif")) == 1; }, 5000));
        view.WaitChTimerTimer(); // ten seconds later
        // Calling the wait slot drops the stalled record, so the count goes from 3 to 2, and the
        // get timer is restarted.
        QCOMPARE(view.ChMemoSrcTable.RecordCount(), 2);
        QVERIFY(view.ChMemoGetTimer->isActive());

        // A page where a picture was asked for is no picture: the wait timer drops it.
        view.ChMemoGetTimerTimer();
        QVERIFY(QTest::qWaitFor([&] { return m_server.Served(QStringLiteral("/page/b.gif")) == 1; }, 5000));
        view.WaitChTimerTimer();
        QCOMPARE(view.ChMemoSrcTable.RecordCount(), 1);

        QVERIFY(WorkOffQueue(view));
        QCOMPARE(ShownSize(view, good), PictureServer::PictureSize());
        // The dropped sources keep whatever was shown before, and neither reaches the picture
        // size.
        QVERIFY(ShownSize(view, silent) != PictureServer::PictureSize());
        QVERIFY(ShownSize(view, page) != PictureServer::PictureSize());
    }

    void namesFromTheNetworkStayInsideTheImagesFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kept");
        // Each path carries separators, dot segments or a query. The expected name is kept flat in
        // Images with those characters replaced, and an empty expected name means no file is kept.
        QTest::newRow("encoded dot segments") << QStringLiteral("/x/..%2F..%2Fevil.bmp") << QStringLiteral(".._2F.._2Fevil.bmp");
        QTest::newRow("backslashes") << QStringLiteral("/x/..\\..\\evil.bmp") << QStringLiteral(".._5C.._5Cevil.bmp");
        QTest::newRow("a name of dots and a query") << QStringLiteral("/x/..?.bmp") << QStringLiteral(".._.bmp");
        QTest::newRow("nothing after the slash") << QStringLiteral("/bmp/") << QString();
    }

    void namesFromTheNetworkStayInsideTheImagesFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, kept);
        const QString source = m_server.Base() + path;
        Client client(m_root.path() + QStringLiteral("/prog/"));
        client.view.AddLine(Picture(source));
        QCOMPARE(client.view.ChMemoSrcTable.RecordCount(), 1);
        QVERIFY(WorkOffQueue(client.view));
        // The picture shows under its source URL even when no file is kept.
        QCOMPARE(ShownSize(client.view, source), PictureServer::PictureSize());

        // Nothing beside the program folder, nothing outside WebPages/Images but what
        // the program keeps there itself.
        QCOMPARE(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("prog")});
        // Walks every file under the root, hidden ones included; any file whose path holds 'evil'
        // must lie under Images.
        QDirIterator files(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!file.contains(u"evil") || file.startsWith(ImagesFolder()), qPrintable(file));
        }
        const QStringList images = QDir(ImagesFolder()).entryList(QDir::Files | QDir::Hidden);
        if (kept.isEmpty())
            QVERIFY(images.isEmpty());
        else
            QCOMPARE(images, QStringList{kept});
    }

    void localFilesAreNotReadOnTheLinesSay()
    {
        // A picture file beside the program folder, named by a line: the pane does not
        // read it; only a copy of that name under WebPages/Images is shown.
        const QString outside = m_root.path() + QStringLiteral("/secret.bmp");
        // A 50x50 red picture outside prog/, so a shown size of 50x50 would mean the file had been
        // read.
        QImage secret(50, 50, QImage::Format_RGB32);
        secret.fill(Qt::red);
        QVERIFY(secret.save(outside, "BMP"));
        const QString source = QUrl::fromLocalFile(outside).toString();
        QVERIFY(source.startsWith(QStringLiteral("file:///")));

        Client client(m_root.path() + QStringLiteral("/prog/"));
        const int requests = m_server.ServedAll();
        client.view.AddLine(Picture(source));
        // A file URL is still queued, but no request ever reaches the server.
        QCOMPARE(client.view.ChMemoSrcTable.RecordCount(), 1);
        QVERIFY(WorkOffQueue(client.view));
        QVERIFY(ShownSize(client.view, source).isValid());
        QVERIFY(ShownSize(client.view, source) != QSize(50, 50));
        QCOMPARE(m_server.ServedAll(), requests);

        // A 12x9 copy with the same name is placed in Images; ShowTranscript reloads the pane and
        // must show that copy.
        QImage copy(12, 9, QImage::Format_RGB32);
        copy.fill(Qt::blue);
        QVERIFY(QDir().mkpath(ImagesFolder()));
        QVERIFY(copy.save(ImagesFolder() + QStringLiteral("secret.bmp"), "BMP"));
        client.view.ShowTranscript();
        QVERIFY(WorkOffQueue(client.view));
        QCOMPARE(ShownSize(client.view, source), QSize(12, 9));
    }

    void relativeSourceGetsTheSitesPlaceholderPicture()
    {
        Client client(m_root.path() + QStringLiteral("/prog/"));
        // With SiteAddress set, a relative source is queued under the site's /images/none.gif.
        client.dm.SiteAddress = m_server.Host();
        client.view.AddLine(Picture(QStringLiteral("smile.gif")));
        QCOMPARE(client.view.ChMemoSrcTable.Text(u"URL"), m_server.Base() + QStringLiteral("/images/none.gif"));
        QVERIFY(WorkOffQueue(client.view));
        QCOMPARE(m_server.Served(QStringLiteral("/images/none.gif")), 1);
        // The fetched picture is shown under the relative name.
        QCOMPARE(ShownSize(client.view, QStringLiteral("smile.gif")), PictureServer::PictureSize());
    }
};

QTEST_MAIN(TestTranscriptPictures)
#include "tst_transcriptpictures.moc"
