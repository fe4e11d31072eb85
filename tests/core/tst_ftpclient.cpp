/*
 * Runs the FTP client against a pyftpdlib server that initTestCase starts on loopback, serving a
 * temporary root folder with one account. Each test builds its own FtpClient from Account(),
 * triggers one operation and waits for the matching finished signal through QSignalSpy. It then
 * compares the files on both sides, and cleanup empties the local and server folders after every
 * test. Downloads report four arguments, of which the local path, a success flag and an error text
 * are checked; uploads report success and text at positions 1 and 2. SafeFileName is checked on
 * its own, without the server.
 */
#include "FtpClient.h"
#include "PythonServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The FTP client against a real pyftpdlib server on loopback.
class TestFtpClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_serverRoot;
    QTemporaryDir m_local;
    PythonServer m_server;

    // Points at the test server's port with the user and password the server was started with. Any
    // other password makes login fail.
    ServiceAccount Account(const QString &password = QStringLiteral("photo-pass")) const
    {
        ServiceAccount account;
        account.host = QStringLiteral("127.0.0.1");
        account.port = m_server.Port();
        account.user = QStringLiteral("photos@example.org");
        account.password = password;
        account.tls = ServiceTls::Try; // the test server has no TLS: plain after AUTH TLS is refused
        return account;
    }

    static QByteArray RandomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The generator is seeded with the size, so equal sizes give equal bytes on every run and
        // a failure repeats.
        QRandomGenerator generator(size);
        for (char &c : bytes)
            c = static_cast<char>(generator.bounded(256));
        return bytes;
    }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty bytes, which never equal the non-empty data the tests
        // expect.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs a download and returns the arguments of DownloadFinished.
    static QList<QVariant> Download(FtpClient &client, const QString &name, const QString &folder)
    {
        // The spy exists before Download is called, so an early emit is not missed.
        QSignalSpy finished(&client, &FtpClient::DownloadFinished);
        client.Download(name, folder);
        // After 30 seconds an empty list is returned, and the callers' check for four arguments
        // then fails.
        if (!finished.wait(30000))
            return {};
        return finished.takeFirst();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_serverRoot.isValid());
        // The script takes the root folder, user and password in that order. The failure message
        // names the package to install if the server will not start.
        QVERIFY2(m_server.Start(QStringLiteral("ftp_server.py"),
                                {m_serverRoot.path(), QStringLiteral("photos@example.org"),
                                 QStringLiteral("photo-pass")}),
                 "pyftpdlib server did not start (package python3-pyftpdlib)");
    }

    void cleanup()
    {
        // Only files are removed, so the next test starts with both folders free of leftovers such
        // as a partial local file.
        for (const QString &name : QDir(m_local.path()).entryList(QDir::Files))
            QFile::remove(m_local.filePath(name));
        for (const QString &name : QDir(m_serverRoot.path()).entryList(QDir::Files))
            QFile::remove(m_serverRoot.filePath(name));
    }

    void loginReportsTheOutcome_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("connected");
        QTest::newRow("right password") << QStringLiteral("photo-pass") << true;
        QTest::newRow("wrong password") << QStringLiteral("wrong") << false;
    }

    void loginReportsTheOutcome()
    {
        QFETCH(QString, password);
        QFETCH(bool, connected);
        FtpClient client(Account(password));
        QSignalSpy finished(&client, &FtpClient::ConnectFinished);
        client.Connect();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toBool(), connected);
        QCOMPARE(client.IsConnected(), connected);
        // The message argument is empty exactly when login succeeded.
        QCOMPARE(finished.first().at(1).toString().isEmpty(), connected);
    }

    void withoutAccountEverythingIsQuietlyOff()
    {
        FtpClient client{ServiceAccount()};
        QVERIFY(!client.IsConfigured());
        QSignalSpy connected(&client, &FtpClient::ConnectFinished);
        QSignalSpy downloaded(&client, &FtpClient::DownloadFinished);
        client.Connect();
        client.Download(QStringLiteral("1.jpg"), m_local.path());
        // Without an account, Connect reports "not configured" once and Download still finishes,
        // with false as its success flag and nothing written. Waiting for the download is enough,
        // because by then the connect signal must already have come once.
        QVERIFY(downloaded.wait(5000));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(1).toString(), QStringLiteral("not configured"));
        QVERIFY(!downloaded.first().at(2).toBool());
        QVERIFY(QDir(m_local.path()).isEmpty());
    }

    void uploadStoresTheFileUnderTheRemoteName()
    {
        const QByteArray photo = RandomBytes(300 * 1024);
        const QString localPath = m_local.filePath(QStringLiteral("my holiday.photo.jpg"));
        WriteFile(localPath, photo);
        // A stale remote file under the target name must be replaced, not appended to. Only the
        // remote name given to Upload decides where the file goes, not the local name.
        WriteFile(m_serverRoot.filePath(QStringLiteral("42.photo.jpg")),
                  "an older photo, replaced not appended");

        FtpClient client(Account());
        QSignalSpy finished(&client, &FtpClient::UploadFinished);
        client.Upload(localPath, QStringLiteral("42.photo.jpg"));
        QVERIFY(finished.wait(30000));
        QVERIFY2(finished.first().at(1).toBool(), qPrintable(finished.first().at(2).toString()));
        QCOMPARE(ReadFile(m_serverRoot.filePath(QStringLiteral("42.photo.jpg"))), photo);
    }

    void uploadOfAMissingLocalFileFails()
    {
        FtpClient client(Account());
        QSignalSpy finished(&client, &FtpClient::UploadFinished);
        client.Upload(m_local.filePath(QStringLiteral("absent.jpg")), QStringLiteral("7.jpg"));
        QVERIFY(finished.wait(30000));
        QVERIFY(!finished.first().at(1).toBool());
        // A failed upload must not leave a remote file behind.
        QVERIFY(!QFile::exists(m_serverRoot.filePath(QStringLiteral("7.jpg"))));
    }

    void downloadFetchesTheWholeFile()
    {
        // An odd size just past 200 KiB, so a length that is no round multiple is covered.
        const QByteArray photo = RandomBytes(200 * 1024 + 17);
        WriteFile(m_serverRoot.filePath(QStringLiteral("9.png")), photo);
        FtpClient client(Account());
        const QList<QVariant> result = Download(client, QStringLiteral("9.png"), m_local.path());
        QCOMPARE(result.size(), 4);
        QVERIFY2(result.at(2).toBool(), qPrintable(result.at(3).toString()));
        QCOMPARE(result.at(1).toString(), m_local.filePath(QStringLiteral("9.png")));
        QCOMPARE(ReadFile(m_local.filePath(QStringLiteral("9.png"))), photo);
    }

    void downloadCompletesAPartialLocalFile()
    {
        const QByteArray photo = RandomBytes(150 * 1024);
        WriteFile(m_serverRoot.filePath(QStringLiteral("5.jpg")), photo);
        // The local piece differs from the remote bytes on purpose: if the client fetched
        // the whole file again, the piece would be overwritten and the test would see it.
        const QByteArray piece(64 * 1024, 'x');
        WriteFile(m_local.filePath(QStringLiteral("5.jpg")), piece);

        FtpClient client(Account());
        const QList<QVariant> result = Download(client, QStringLiteral("5.jpg"), m_local.path());
        QCOMPARE(result.size(), 4);
        QVERIFY2(result.at(2).toBool(), qPrintable(result.at(3).toString()));
        // With 153600 remote bytes and a 65536-byte local piece, only the last 88064 bytes may be
        // fetched and appended after the piece.
        QCOMPARE(ReadFile(m_local.filePath(QStringLiteral("5.jpg"))), piece + photo.mid(piece.size()));
    }

    void downloadOfACompleteOrLongerLocalFileEndsWithTheRemoteBytes_data()
    {
        QTest::addColumn<int>("localSize");
        QTest::newRow("already complete") << 0;
        QTest::newRow("longer than the remote file") << 5000;
    }

    void downloadOfACompleteOrLongerLocalFileEndsWithTheRemoteBytes()
    {
        QFETCH(int, localSize);
        const QByteArray photo = RandomBytes(4000);
        WriteFile(m_serverRoot.filePath(QStringLiteral("3.gif")), photo);
        // Size 0 stands for a local copy equal to the remote file. A size of 5000 makes the local
        // file 1000 bytes longer than the 4000 remote ones, and those extra bytes must be gone
        // afterwards.
        WriteFile(m_local.filePath(QStringLiteral("3.gif")), localSize == 0 ? photo : RandomBytes(localSize));

        FtpClient client(Account());
        const QList<QVariant> result = Download(client, QStringLiteral("3.gif"), m_local.path());
        QCOMPARE(result.size(), 4);
        QVERIFY2(result.at(2).toBool(), qPrintable(result.at(3).toString()));
        QCOMPARE(ReadFile(m_local.filePath(QStringLiteral("3.gif"))), photo);
    }

    void downloadOfAMissingRemoteFileFailsAndLeavesNoLocalFile()
    {
        FtpClient client(Account());
        const QList<QVariant> result = Download(client, QStringLiteral("nobody.jpg"), m_local.path());
        QCOMPARE(result.size(), 4);
        QVERIFY(!result.at(2).toBool());
        // A failed download must leave no local file under the requested name.
        QVERIFY(!QFile::exists(m_local.filePath(QStringLiteral("nobody.jpg"))));
    }

    void namesFromTheNetworkStayInsideTheFolder()
    {
        // A photo name sent by a peer tries to climb out of the local folder.
        WriteFile(m_serverRoot.filePath(QStringLiteral("evil.jpg")), "picture");
        QTemporaryDir outer;
        const QString inner = outer.filePath(QStringLiteral("Images"));
        QVERIFY(QDir().mkpath(inner));
        FtpClient client(Account());
        // The "../" is stripped, so the file lands in Images and not in the folder above.
        const QList<QVariant> result = Download(client, QStringLiteral("../evil.jpg"), inner);
        QCOMPARE(result.size(), 4);
        QVERIFY2(result.at(2).toBool(), qPrintable(result.at(3).toString()));
        QCOMPARE(ReadFile(QDir(inner).filePath(QStringLiteral("evil.jpg"))), QByteArray("picture"));
        QVERIFY(!QFile::exists(outer.filePath(QStringLiteral("evil.jpg"))));
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("12.jpg") << QStringLiteral("12.jpg");
        // Only the part after the last slash or backslash is kept, whether it climbs or is
        // absolute.
        QTest::newRow("slash folders") << QStringLiteral("a/b/c.png") << QStringLiteral("c.png");
        QTest::newRow("backslash climb") << QStringLiteral("..\\..\\x.jpg") << QStringLiteral("x.jpg");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd");
        QTest::newRow("empty") << QString() << QString();
        // Names that leave nothing usable become empty rather than cut: "..", a trailing slash, or
        // a name holding a line break.
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("ends in a slash") << QStringLiteral("photos/") << QString();
        QTest::newRow("line break") << QStringLiteral("a.jpg\r\nDELE b.jpg") << QString();
    }

    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(FtpClient::SafeFileName(name), safe);
    }
};

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
