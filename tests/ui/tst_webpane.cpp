/*
 * Tests WebPane, an HTML view that loads pages over HTTP, against a local HTTP server script
 * serving a temporary directory, with a RecordingShell that records the addresses handed to the
 * desktop. initTestCase writes a banner page and a picture under the site root and starts the
 * server. Each test makes its own pane, calls Navigate and uses WaitLoaded to wait on the
 * LoadFinished signal, whose first argument reports success. The tests cover picture loading,
 * links resolved against the page, the fallback note for pages that cannot be loaded, refusal of
 * local files, and a later navigation replacing an earlier one.
 */
#include "LoopbackPeer.h"
#include "PythonServer.h"
#include "RecordingShell.h"
#include "TestFiles.h"
#include "WebPane.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

// The web pane against a real HTTP server on loopback.
class TestWebPane : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_site;
    PythonServer m_http;

    QUrl Page(const QString &path) const
    {
        // The path is appended unchanged, so it must start with a slash.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_http.Port()).arg(path));
    }

    static bool WaitLoaded(QSignalSpy &spy)
    {
        // Returns true once any LoadFinished has been recorded, and false after ten seconds with
        // none.
        return QTest::qWaitFor([&] { return !spy.isEmpty(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The 8 by 6 size is distinctive, so the size check later shows the image came from this
        // file.
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(QDir().mkpath(m_site.filePath(QStringLiteral("pics"))));
        QVERIFY(picture.save(m_site.filePath(QStringLiteral("pics/banner.png"))));
        // Both links are relative, so they only work if the pane resolves them against the page's
        // own address under pages/.
        WriteAll(m_site.filePath(QStringLiteral("pages/banner.pmx")),
                 "<html><body><p>Summer offer</p><a href=\"../more.html\">more</a>"
                 "<img src=\"../pics/banner.png\"></body></html>");
        QVERIFY(m_http.Start(QStringLiteral("http_server.py"), {m_site.path()}));
    }

    void pageIsShownWithItsPictureAndLinksLeaveThroughTheShell()
    {
        RecordingShell shell;
        WebPane pane(shell);
        pane.resize(400, 200);
        pane.show();
        QSignalSpy loaded(&pane, &WebPane::LoadFinished);
        pane.Navigate(Page(QStringLiteral("/pages/banner.pmx")));
        // Navigate returns before the page arrives, so the pane is still loading right after the
        // call.
        QVERIFY(pane.Loading());
        QVERIFY(WaitLoaded(loaded));
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY(!pane.Loading());
        QVERIFY(pane.toPlainText().contains(QStringLiteral("Summer offer")));

        // The picture follows the page and is stored under the name the page uses.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QVariant v = pane.document()->resource(QTextDocument::ImageResource,
                                                             QUrl(QStringLiteral("../pics/banner.png")));
                // The picture loads after the page text, so the test polls until the resource
                // stored under the page's relative name has the file's size.
                return v.canConvert<QImage>() && v.value<QImage>().size() == QSize(8, 6);
            },
            10000));

        // A click on the link opens the address, resolved against the page, outside.
        const int at = int(pane.toPlainText().indexOf(QStringLiteral("more"))) + 1;
        QTextCursor cursor(pane.document());
        cursor.setPosition(at);
        const QPoint point = pane.cursorRect(cursor).center();
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, point);
        // The relative link from /pages/banner.pmx resolves to /more.html, and the click hands
        // that address to the shell; the pane does not load it.
        QCOMPARE(shell.opened, QList<QUrl>{Page(QStringLiteral("/more.html"))});
    }

    void unavailablePageShowsTheNote_data()
    {
        QTest::addColumn<QString>("address");
        // The prefixes are rewritten below: site: means a path on the running server, and closed:
        // means the port ClosedPort returns.
        QTest::newRow("missing page") << "site:/nothing-here.pmx";
        QTest::newRow("nobody listening") << "closed:/ParlomexBanners.pmx";
        QTest::newRow("local file") << "file:///etc/hostname";
        // An empty string gives an empty QUrl, which must also end in the note.
        QTest::newRow("not an address") << "";
    }

    void unavailablePageShowsTheNote()
    {
        QFETCH(QString, address);
        QUrl url(address);
        if (address.startsWith(QStringLiteral("site:")))
            url = Page(address.mid(5));
        else if (address.startsWith(QStringLiteral("closed:")))
            url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(ClosedPort()).arg(address.mid(7)));
        RecordingShell shell;
        WebPane pane(shell);
        // A page is set first so the test shows the note replaces earlier content and does not
        // leave it in place.
        pane.setHtml(QStringLiteral("<p>old page</p>"));
        QSignalSpy loaded(&pane, &WebPane::LoadFinished);
        pane.Navigate(url);
        QVERIFY(WaitLoaded(loaded));
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(pane.toPlainText(), WebPane::UnavailableText());
        // A failed load must not pass anything to the shell.
        QVERIFY(shell.opened.isEmpty());
    }

    void pageCannotMakeThePaneReadLocalFiles()
    {
        QTemporaryDir local;
        QImage picture(5, 5, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString localPicture = local.filePath(QStringLiteral("secret.png"));
        QVERIFY(picture.save(localPicture));
        // The served page points its image at an absolute file URL on this machine.
        WriteAll(m_site.filePath(QStringLiteral("local.html")),
                 "<p>x</p><img src=\"file://" + localPicture.toUtf8() + "\">");
        RecordingShell shell;
        WebPane pane(shell);
        pane.show();
        QSignalSpy loaded(&pane, &WebPane::LoadFinished);
        pane.Navigate(Page(QStringLiteral("/local.html")));
        QVERIFY(WaitLoaded(loaded));
        // The page itself loads, so the absent picture comes from refusing the local file and not
        // from a failed load.
        QVERIFY(loaded.first().first().toBool());
        const QVariant v =
            pane.document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(localPicture));
        // The document holds either no resource for the file URL or one that is not a usable
        // image.
        QVERIFY(!v.isValid() || v.value<QImage>().isNull());
    }

    void laterNavigationWins()
    {
        RecordingShell shell;
        WebPane pane(shell);
        QSignalSpy loaded(&pane, &WebPane::LoadFinished);
        // The second call is made right away, before the first request can finish.
        pane.Navigate(Page(QStringLiteral("/nothing-here.pmx")));
        pane.Navigate(Page(QStringLiteral("/pages/banner.pmx")));
        QVERIFY(WaitLoaded(loaded));
        // Only one LoadFinished is recorded, and it reports success and the second address.
        QCOMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().first().toBool());
        QCOMPARE(pane.Url(), Page(QStringLiteral("/pages/banner.pmx")));
        QVERIFY(pane.toPlainText().contains(QStringLiteral("Summer offer")));
    }
};

QTEST_MAIN(TestWebPane)
#include "tst_webpane.moc"
