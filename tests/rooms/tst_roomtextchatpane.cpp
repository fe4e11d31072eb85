#include "PictureServer.h"
#include "RoomChatPane.h"
#include "TDM.h"
#include "TResForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The room pane's picture rules, against a real web server playing the site: which
// sources are read from Data/Temp, which from WebPages/Images, which are fetched and
// from where, and which get nothing.
class TestRoomTextChatPane : public QObject
{
    Q_OBJECT

private:
    struct Client
    {
        explicit Client(const QString &programFolder, const QString &site) : dm(programFolder), res(dm), pane(dm, res)
        {
            dm.SiteAddress = site;
            pane.resize(400, 240);
            pane.show();
        }
        TDM dm;
        TResForm res;
        RoomChatPane pane;
    };

    static QSize ShownSize(RoomChatPane &pane, const QString &source)
    {
        return pane.document()->resource(QTextDocument::ImageResource, QUrl(source)).value<QImage>().size();
    }

    // Works the queue off as its timer would, until it is empty.
    static bool WorkOffQueue(RoomChatPane &pane)
    {
        pane.ChMemoGetTimerTimer();
        return QTest::qWaitFor(
            [&] {
                if (pane.ChMemoGetTimer->isActive())
                    pane.ChMemoGetTimerTimer();
                return pane.ChMemoSrcTable.IsEmpty();
            },
            10000);
    }

    QString Folder() const { return m_root.path() + QStringLiteral("/prog/"); }

    QTemporaryDir m_root;
    PictureServer m_server;

private Q_SLOTS:
    void init()
    {
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("prog/Data/Temp")));
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("prog/WebPages/Images")));
        // In Data/Temp: a picture and an empty file; in WebPages/Images: a copy.
        QImage small(3, 3, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(Folder() + QStringLiteral("Data/Temp/kept.gif.bmp"), "BMP"));
        QFile(Folder() + QStringLiteral("Data/Temp/empty.gif")).open(QIODevice::WriteOnly);
        QVERIFY(small.save(Folder() + QStringLiteral("WebPages/Images/copy.pcx"), "BMP"));
    }

    void cleanup() { QDir(Folder()).removeRecursively(); }

    void pictureRules_data()
    {
        QTest::addColumn<QString>("source"); // "SITE" stands for the web server's address
        QTest::addColumn<QString>("fetched"); // the path asked of the server; empty: none
        QTest::addColumn<QSize>("shown");     // an invalid size: not the picture

        const QSize served = PictureServer::PictureSize();
        QTest::newRow("Data/Temp by name, wherever the source says")
            << QStringLiteral("file:///elsewhere/kept.gif.bmp") << QString() << QSize(3, 3);
        QTest::newRow("an empty file in Data/Temp is not shown")
            << QStringLiteral("file:///x/empty.gif") << QString() << QSize();
        QTest::newRow("a missing file is not fetched") << QStringLiteral("file:///x/absent.gif") << QString() << QSize();
        QTest::newRow("a file of another kind is not looked for")
            << QStringLiteral("file:///x/kept.png") << QString() << QSize();
        QTest::newRow("a web picture with a copy") << QStringLiteral("http://SITE/a/copy.pcx") << QString() << QSize(3, 3);
        QTest::newRow("a web picture is fetched") << QStringLiteral("http://SITE/pics/wide.png")
                                                  << QStringLiteral("/pics/wide.png") << served;
        QTest::newRow("a web page is not") << QStringLiteral("http://SITE/pics/page.html") << QString() << QSize();
        QTest::newRow("any other source gets the site's none.gif")
            << QStringLiteral("smiles/odd.gif") << QStringLiteral("/images/none.gif") << served;
    }

    void pictureRules()
    {
        QFETCH(QString, source);
        QFETCH(QString, fetched);
        QFETCH(QSize, shown);
        source.replace(QStringLiteral("SITE"), m_server.Host());
        Client client(Folder(), m_server.Host());
        const int before = m_server.ServedAll();
        client.pane.AddChatLine(QStringLiteral("look <img src=\"") + source + QStringLiteral("\">"));
        QCOMPARE(client.pane.ChMemoSrcTable.IsEmpty(), fetched.isEmpty());
        QVERIFY(WorkOffQueue(client.pane));
        QCOMPARE(m_server.ServedAll() - before, fetched.isEmpty() ? 0 : 1);
        if (!fetched.isEmpty())
            QCOMPARE(m_server.Served(fetched), 1);
        const QSize size = ShownSize(client.pane, source);
        if (shown.isValid())
            QCOMPARE(size, shown);
        else
            QVERIFY(size != QSize(3, 3) && size != PictureServer::PictureSize());
    }

    // AddChatLine: smiley codes become the site's smiley pictures and every line ends in
    // "<br> ".
    void chatLines()
    {
        Client client(Folder(), QStringLiteral("example.org"));
        client.pane.AddChatLine(QStringLiteral("hi :)"));
        QCOMPARE(client.pane.Lines().last(),
                 QStringLiteral("hi <img src=\"http://example.org/smiles/01.bmp\"><br> "));
        QVERIFY(QFileInfo::exists(Folder() + QStringLiteral("WebPages/Images/01.bmp")));
        // The smiley is shown from its copy, not fetched.
        QVERIFY(client.pane.ChMemoSrcTable.IsEmpty());
    }
};

QTEST_MAIN(TestRoomTextChatPane)
#include "tst_roomtextchatpane.moc"
