/*
 * Tests TDM, the object built over a program folder. Its constructor creates missing folders and
 * default files, reads the option, font, language, favourites, echo-preset and address files into
 * public fields, opens the local tables, and sets up the main client and the photo-service client.
 * init gives each test a new empty subfolder, so each TDM starts from nothing unless the test
 * writes files first. Tests write inputs with WriteAll, construct TDM, then compare fields and use
 * ReadAll to check which files were created or left untouched.
 */
#include "DataTables.h"
#include "FileHelpers.h"
#include "FtpClient.h"
#include "LocalTable.h"
#include "ProgramFolder.h"
#include "PythonServer.h"
#include "TComClient.h"
#include "TDM.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Needed so the serverAddress data table can hold an optional command-line address as a column.
Q_DECLARE_METATYPE(std::optional<ServerAddress>)

class TestTDM : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder; // a fresh, empty program folder per test

private Q_SLOTS:
    void init()
    {
        // The counter is shared across tests and yields p1/, p2/, and so on under the one
        // temporary directory, so no test sees files left by an earlier one.
        static int n = 0;
        m_folder = m_dir.path() + "/p" + QString::number(++n) + "/";
        QVERIFY(QDir().mkpath(m_folder));
    }

    void freshStartCreatesFoldersAndFiles()
    {
        TDM dm(m_folder);
        for (const char *folder : {"Data", "WebPages", "WebPages/Images", "Data/Sound", "Data/Lang"})
            QVERIFY2(QFileInfo(m_folder + folder).isDir(), folder);
        QCOMPARE(ReadAll(m_folder + "Data/opt.dat"), QByteArray("\r\n1\r\n"));
        QCOMPARE(ReadAll(m_folder + "Data/font.dat"),
                 QByteArray("english\r\n1\r\nTahoma\r\n6\r\n6\r\n7\r\n8\r\n"));
        QCOMPARE(ReadAll(m_folder + "Data/favorite.dat"), QByteArray("1\r\n"));
        const QByteArray page = "<HTML><BODY bgcolor=\"#ffffff\" topmargin=\"0\">\r\n";
        QCOMPARE(ReadAll(m_folder + "Data/msg.html"), page);
        QCOMPARE(ReadAll(m_folder + "Data/chat.html"), page);
        QVERIFY(!QFile::exists(m_folder + "init_ip.ini"));
        QVERIFY(!QFile::exists(m_folder + "Data/user.dat"));

        QCOMPARE(dm.ClientVersion, QString("0.0.1.6"));
        QVERIFY(dm.OwnName.isEmpty());
        QVERIFY(!dm.LoggedIn);
        QCOMPARE(dm.SiteAddress, QString("127.0.0.1"));
        QCOMPARE(dm.ConnectAddress, QString("127.0.0.1"));
        QCOMPARE(dm.ServerPort, quint16(20049));
        QCOMPARE(dm.EchoPresetName, QString("Reverb.Distance Echo"));
        QCOMPARE(dm.LastAccountNumber, 0);
        QCOMPARE(dm.SavePassword, 0); // the new file says 1 from the next start on
        QCOMPARE(dm.Language, QString("english"));
        QCOMPARE(dm.Charset, 1);
        QCOMPARE(dm.FontName, QString("Tahoma"));
        QCOMPARE(dm.AutoLogin, QString("1"));
        QCOMPARE(dm.PageColourText, QString("#ffffff"));
        QCOMPARE(dm.BrowserKind, QString("None"));
        // There are 1024 text slots even without a language file; Text(1024) lies outside them and
        // gives an empty string.
        QCOMPARE(dm.InterfaceTexts.size(), 1024);
        QVERIFY(!dm.Restrictions.textBarred && !dm.Restrictions.mediaBarred);

        QVERIFY(dm.AccountTable.IsOpen());
        QVERIFY(dm.AccountTable.IsEmpty());
        QVERIFY(!dm.CountryTable.IsOpen()); // opened only by its file
        for (LocalTable *table : {&dm.AUserTable, &dm.PUserTable, &dm.MsgFormTable, &dm.ChatFormTable,
                                  &dm.InfoTable, &dm.RoomTable})
            QVERIFY(table->IsOpen() && table->IsEmpty());

        // The constructor points MainClient at the resolved host and port but does not connect it.
        QCOMPARE(dm.MainClient->Host(), QString("127.0.0.1"));
        QCOMPARE(dm.MainClient->Port(), quint16(20049));
        QVERIFY(!dm.MainClient->Active());
    }

    void freshFolderSeededFromTheInstalledDefaults()
    {
        // PrepareProgramFolder copies the installed defaults (sounds, language texts, country
        // table) into the folder before TDM reads it.
        QVERIFY(PrepareProgramFolder(m_folder));
        TDM dm(m_folder);
        QVERIFY(QFile::exists(m_folder + "Data/Sound/buzz.wav"));
        QVERIFY(!dm.Text(74).isEmpty()); // the online group's caption
        QVERIFY(dm.CountryTable.IsOpen());
        QVERIFY(dm.CountryTable.RecordCount() > 200);
        // The same table answers both ways, code to name and name back to code.
        QCOMPARE(CountryNameOfCode(dm.CountryTable, "276"), QString("Germany"));
        QCOMPARE(CountryCodeOfName(dm.CountryTable, "Germany").toInt(), 276);
    }

    void existingFilesAreReadAndKept()
    {
        // In opt.dat the first line gives LastAccountNumber and the second gives SavePassword, as
        // the 2 and the 1 checked below show.
        WriteAll(m_folder + "Data/opt.dat", "2\r\n1\r\n");
        // The font.dat lines are language, charset, font name, then the four font numbers.
        const QByteArray font = "german\r\n178\r\nDejaVu Sans\r\n1\r\n2\r\n3\r\n4\r\n";
        WriteAll(m_folder + "Data/font.dat", font);
        WriteAll(m_folder + "Data/Lang/german.txt", "Hallo\r\nTschüss\r\n");
        // A leading 0 turns AutoLogin off. The rest of the file must survive byte for byte.
        const QByteArray favorites = "0\r\nann\xc3\xa6General(Lobby)\r\n";
        WriteAll(m_folder + "Data/favorite.dat", favorites);
        WriteAll(m_folder + "Data/EchoPreset.dat", "Reverb.Hall\r\n");

        LocalTable countries = MakeCountryTable();
        countries.Open();
        countries.AppendRecord({"276", "Germany"});
        QVERIFY(SaveTableFile(countries, m_folder + "Data/country.dat"));
        // Each account has six fields. The last field of bob's record, BlockedUsers, holds ann.
        LocalTable accounts = MakeAccountTable();
        accounts.Open();
        accounts.AppendRecord({"ann", "", "276", "F", "30", ""});
        accounts.AppendRecord({"bob", "", "4", "M", "41", "ann"});
        QVERIFY(SaveTableFile(accounts, m_folder + "Data/user.dat"));

        TDM dm(m_folder);
        QCOMPARE(dm.LastAccountNumber, 2);
        QCOMPARE(dm.SavePassword, 1);
        QCOMPARE(dm.Language, QString("german"));
        QCOMPARE(dm.CharsetText, QString("178"));
        QCOMPARE(dm.Charset, 178);
        QCOMPARE(dm.FontName, QString("DejaVu Sans"));
        QCOMPARE(dm.FontNumbers, (std::array<int, 4>{1, 2, 3, 4}));
        // Text indexes count lines of the language file from 0, so index 1 is the second line.
        // 1024 and -1 are out of range and give empty text.
        QCOMPARE(dm.Text(1), QString::fromUtf8("Tschüss"));
        QCOMPARE(dm.Text(1024), QString());
        QCOMPARE(dm.Text(-1), QString());
        QCOMPARE(dm.AutoLogin, QString("0"));
        QCOMPARE(dm.EchoPresetName, QString("Reverb.Hall"));
        QCOMPARE(CountryNameOfCode(dm.CountryTable, "276"), QString("Germany"));
        QCOMPARE(dm.AccountTable.RecordCount(), 2);
        QCOMPARE(dm.AccountTable.TextAt(1, u"BlockedUsers"), QString("ann"));
        QCOMPARE(dm.AccountTable.Fields().size(), 6);

        // Existing files are read, never overwritten with defaults.
        QCOMPARE(ReadAll(m_folder + "Data/opt.dat"), QByteArray("2\r\n1\r\n"));
        QCOMPARE(ReadAll(m_folder + "Data/font.dat"), font);
        QCOMPARE(ReadAll(m_folder + "Data/favorite.dat"), favorites);
    }

    void serverAddress_data()
    {
        QTest::addColumn<QByteArray>("initIp"); // "-" = no file
        QTest::addColumn<std::optional<ServerAddress>>("server");
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("port");
        // none means no address was given on the command line.
        const std::optional<ServerAddress> none;
        QTest::newRow("no file") << QByteArray("-") << none << "127.0.0.1" << 20049;
        QTest::newRow("empty file: no address") << QByteArray() << none << "" << 20049;
        QTest::newRow("empty first line") << QByteArray("\r\nx\r\n") << none << "" << 20049;
        QTest::newRow("host") << QByteArray("chat.test\r\n") << none << "chat.test" << 20049;
        QTest::newRow("host and port") << QByteArray("chat.test:2100\r\n") << none << "chat.test" << 2100;
        QTest::newRow("blanks around") << QByteArray(" 10.0.0.1 \r\n") << none << "10.0.0.1" << 20049;
        QTest::newRow("only the first line")
            << QByteArray("a.test\r\nb.test\r\n") << none << "a.test" << 20049;
        // A port that is not a number leaves the whole text chat.test:http as the host, and the
        // port stays 20049.
        QTest::newRow("bad port kept as written")
            << QByteArray("chat.test:http") << none << "chat.test:http" << 20049;
        // A command-line address replaces the file's address completely; without a port it takes
        // 20049, not the file's 2100.
        QTest::newRow("command line wins")
            << QByteArray("chat.test:2100\r\n")
            << std::optional<ServerAddress>(ServerAddress{"10.1.1.1", 3000}) << "10.1.1.1" << 3000;
        QTest::newRow("command line without port")
            << QByteArray("chat.test:2100\r\n") << std::optional<ServerAddress>(ServerAddress{"10.1.1.1", {}})
            << "10.1.1.1" << 20049;
    }
    void serverAddress()
    {
        QFETCH(QByteArray, initIp);
        QFETCH(std::optional<ServerAddress>, server);
        QFETCH(QString, site);
        QFETCH(int, port);
        // The "-" row writes no file at all, which is different from the empty-file row.
        if (initIp != "-")
            WriteAll(m_folder + "init_ip.ini", initIp);
        TDM dm(m_folder, server);
        QCOMPARE(dm.SiteAddress, site);
        QCOMPARE(dm.ConnectAddress, site);
        QCOMPARE(int(dm.ServerPort), port);
        QCOMPARE(dm.MainClient->Host(), site);
        QCOMPARE(int(dm.MainClient->Port()), port);
        QCOMPARE(dm.ConnectAttempts, 0);
    }

    // Line 2 of init_ip.ini names the web site when it is not http://HOST (the server's
    // web port, or https in front); the pages follow it, the server link does not.
    void sitePages_data()
    {
        QTest::addColumn<QByteArray>("initIp");
        QTest::addColumn<QString>("page");
        QTest::newRow("one line: the host") << QByteArray("chat.test:2100\r\n") << "http://chat.test/Support.pmx";
        QTest::newRow("web port") << QByteArray("chat.test:2100\r\nchat.test:20052\r\n")
                                  << "http://chat.test:20052/Support.pmx";
        QTest::newRow("https") << QByteArray("chat.test\r\nhttps://www.chat.test/\r\n")
                               << "https://www.chat.test/Support.pmx";
        // A second line that is neither http nor https is ignored, and pages fall back to http on
        // the first line's host.
        QTest::newRow("unusable second line") << QByteArray("chat.test\r\nftp://x.test\r\n")
                                              << "http://chat.test/Support.pmx";
    }
    void sitePages()
    {
        QFETCH(QByteArray, initIp);
        QFETCH(QString, page);
        WriteAll(m_folder + "init_ip.ini", initIp);
        TDM dm(m_folder);
        QCOMPARE(dm.SitePage(QStringLiteral("/Support.pmx")).toString(), page);
        QCOMPARE(dm.MainClient->Host(), QStringLiteral("chat.test"));
    }

    void shortOrOddFontFile()
    {
        // Only two lines: a language that has no text file and a charset that is not a number.
        WriteAll(m_folder + "Data/font.dat", "klingon\r\nDEFAULT\r\n");
        WriteAll(m_folder + "Data/Lang/english.txt", "Hello\r\n");
        TDM dm(m_folder);
        QCOMPARE(dm.Language, QString("english")); // no file for the language named
        QCOMPARE(dm.Text(0), QString("Hello"));
        QCOMPARE(dm.CharsetText, QString("DEFAULT"));
        QCOMPARE(dm.Charset, 1); // not a number
        QCOMPARE(dm.FontName, QString("Tahoma"));
        // The missing lines take the same defaults a fresh start writes: Tahoma and 6, 6, 7, 8.
        QCOMPARE(dm.FontNumbers, (std::array<int, 4>{6, 6, 7, 8}));
        QCOMPARE(ReadAll(m_folder + "Data/font.dat"), QByteArray("klingon\r\nDEFAULT\r\n")); // not rewritten
    }

    void emptyFilesMeanOff()
    {
        // Empty files count as present but blank. AutoLogin and both opt.dat numbers come out off,
        // and the echo preset keeps its default name.
        WriteAll(m_folder + "Data/favorite.dat", "");
        WriteAll(m_folder + "Data/opt.dat", "");
        WriteAll(m_folder + "Data/EchoPreset.dat", "");
        TDM dm(m_folder);
        QCOMPARE(dm.AutoLogin, QString("0"));
        QCOMPARE(dm.LastAccountNumber, 0);
        QCOMPARE(dm.SavePassword, 0);
        QCOMPARE(dm.EchoPresetName, QString("Reverb.Distance Echo"));
        QCOMPARE(ReadAll(m_folder + "Data/favorite.dat"), QByteArray()); // left as it is
    }

    void saveFontSettingsSwitchesTheLanguage()
    {
        WriteAll(m_folder + "Data/Lang/english.txt", "Hello\r\n");
        WriteAll(m_folder + "Data/Lang/german.txt", "Hallo\r\n");
        TDM dm(m_folder);
        QCOMPARE(dm.Text(0), QString("Hello"));
        // SaveFontSettings writes font.dat from the fields, including the charset 1 kept from the
        // fresh file, and reloads the texts of the new language.
        dm.Language = "german";
        dm.FontName = "Noto Sans";
        dm.FontNumbers = {9, 9, 10, 11};
        dm.SaveFontSettings();
        QCOMPARE(dm.Text(0), QString("Hallo"));
        QCOMPARE(ReadAll(m_folder + "Data/font.dat"),
                 QByteArray("german\r\n1\r\nNoto Sans\r\n9\r\n9\r\n10\r\n11\r\n"));
    }

    void cleanUpDeletesTemporaryPictures()
    {
        {
            // The files are written while TDM lives and checked after its destructor has run.
            TDM dm(m_folder);
            WriteAll(m_folder + "Data/Temp/20240101120000.gif", "GIF89a");
            WriteAll(m_folder + "Data/Temp/keep/inner.txt", "x");
            WriteAll(m_folder + "WebPages/Images/01.bmp", "BM");
            WriteAll(m_folder + "WebPages/Images/5.bmp", "BM");
            WriteAll(m_folder + "WebPages/index.html", "<html>");
        }
        // Only files directly inside Data/Temp and WebPages/Images are deleted. A file in a
        // subfolder, the web page and the settings remain.
        QCOMPARE(QDir(m_folder + "Data/Temp").entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(m_folder + "WebPages/Images").entryList(QDir::Files), QStringList());
        QVERIFY(QFile::exists(m_folder + "Data/Temp/keep/inner.txt"));
        QVERIFY(QFile::exists(m_folder + "WebPages/index.html"));
        QVERIFY(QFile::exists(m_folder + "Data/opt.dat"));
    }

    void secondStartKeepsWhatTheFirstWrote()
    {
        {
            // The account is saved through the table TDM opened and to the file name TDM reads at
            // start.
            TDM dm(m_folder);
            dm.AccountTable.AppendRecord({"ann", "", "276", "F", "30", ""});
            QVERIFY(SaveTableFile(dm.AccountTable, m_folder + "Data/user.dat"));
        }
        TDM dm(m_folder);
        QCOMPARE(dm.SavePassword, 1); // from the opt.dat the first start created
        QCOMPARE(dm.AccountTable.RecordCount(), 1);
        QCOMPARE(dm.AccountTable.Text(u"Name"), QString("ann"));
    }

    // The photo service: logged in at start without holding up the start, and quietly
    // off without an account.
    void photoServiceAtStart()
    {
        {
            // Without a services file the Ftp client still exists but holds no account.
            TDM dm(m_folder);
            QVERIFY(dm.Ftp);
            QVERIFY(!dm.Ftp->IsConfigured());
            QVERIFY(!dm.Ftp->IsConnected());
        }

        QTemporaryDir serverRoot;
        PythonServer server;
        // A local FTP server is started from a Python script over a temporary root. Its port is
        // only known after Start, which is why services.ini is written afterwards.
        QVERIFY2(server.Start(
                     QStringLiteral("ftp_server.py"),
                     {serverRoot.path(), QStringLiteral("photos@example.org"), QStringLiteral("pw-1234")}),
                 "pyftpdlib server did not start");
        // The [ftp] section gives host, port, user, password and tls, which TDM reads at start.
        WriteAll(m_folder + "Data/services.ini",
                 "[ftp]\nhost=127.0.0.1\nport=" + QByteArray::number(server.Port()) +
                     "\nuser=photos@example.org\npassword=pw-1234\ntls=none\n");
        TDM dm(m_folder);
        QVERIFY(dm.Ftp->IsConfigured());
        QVERIFY(!dm.Ftp->IsConnected()); // the start did not wait for the login
        // The spy is attached after construction; this works only because the login finishes
        // later, through the event loop.
        QSignalSpy finished(dm.Ftp, &FtpClient::ConnectFinished);
        // wait runs the event loop for up to 30 seconds until ConnectFinished arrives.
        QVERIFY(finished.wait(30000));
        QVERIFY(dm.Ftp->IsConnected());
    }
};

QTEST_GUILESS_MAIN(TestTDM)
#include "tst_tdm.moc"
