/*
 * Tests the parsing of start options: ParseServerAddress splits text into a host and an optional
 * port, ParseSiteAddress turns text into the web site's base URL, and ParseStartOptions reads
 * --data-dir, --server and --site from an argument list. Valid rows check the parsed parts, and
 * refused rows only check that nothing is returned. ParseStartOptions must report every refusal
 * through its error string.
 */
#include "StartOptions.h"

#include <QTest>

class TestStartOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0 = none given
        // With no port given, the port stays absent, and the table writes that as 0.
        QTest::newRow("name") << "chat.example.org" << true << "chat.example.org" << 0;
        QTest::newRow("name and port") << "chat.example.org:2000" << true << "chat.example.org" << 2000;
        QTest::newRow("ipv4 and port") << "127.0.0.1:65535" << true << "127.0.0.1" << 65535;
        // The brackets around an IPv6 host are removed from the host that is returned.
        QTest::newRow("bracketed ipv6 and port") << "[::1]:20049" << true << "::1" << 20049;
        QTest::newRow("bracketed ipv6") << "[fe80::1]" << true << "fe80::1" << 0;
        // A bare IPv6 address with several colons is taken as a whole host, not split at its last
        // colon into host and port.
        QTest::newRow("bare ipv6") << "fe80::1" << true << "fe80::1" << 0;
        // Accepted ports lie from 1 to 65535, so both 0 and 65536 are refused.
        QTest::newRow("port zero") << "host:0" << false << "" << 0;
        QTest::newRow("port too large") << "host:65536" << false << "" << 0;
        QTest::newRow("port not a number") << "host:http" << false << "" << 0;
        // A leading plus sign is refused even though a plain number conversion could accept it.
        QTest::newRow("signed port") << "host:+80" << false << "" << 0;
        QTest::newRow("empty port") << "host:" << false << "" << 0;
        QTest::newRow("empty host") << ":2000" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("unclosed bracket") << "[::1:2000" << false << "" << 0;
        QTest::newRow("junk after bracket") << "[::1]x" << false << "" << 0;
    }
    void serverAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<ServerAddress> address = ParseServerAddress(text);
        QCOMPARE(address.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(address->host, host);
        // value_or(0) turns an absent port into 0 so it can be compared with the table's column.
        QCOMPARE(address->port.value_or(0), port);
    }

    // The web site's address: a port of its own, or https behind a proxy; never a
    // scheme the browser would run or a file of this machine.
    void siteAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page"); // the profile page of user 7; empty: refused

        // Text without a scheme becomes an http URL, and the port is kept.
        QTest::newRow("host and web port") << "127.0.0.1:20052" << "http://127.0.0.1:20052/Profile-User-7";
        QTest::newRow("host alone") << "chat.test" << "http://chat.test/Profile-User-7";
        QTest::newRow("https behind a proxy") << "https://chat.test" << "https://chat.test/Profile-User-7";
        // A path after the host is kept as the site's base.
        QTest::newRow("under a path") << "https://chat.test/site/" << "https://chat.test/site/Profile-User-7";
        QTest::newRow("ipv6 and port") << "[::1]:8080" << "http://[::1]:8080/Profile-User-7";
        // Blanks at both ends are trimmed before parsing.
        QTest::newRow("blanks around") << "  chat.test:81 " << "http://chat.test:81/Profile-User-7";
        QTest::newRow("file scheme") << "file:///etc" << "";
        QTest::newRow("javascript") << "javascript://chat.test/%0aalert(1)" << "";
        // A URL carrying a user name and password is refused.
        QTest::newRow("password in it") << "http://u:p@chat.test" << "";
        QTest::newRow("bad port") << "chat.test:99999" << "";
        QTest::newRow("empty") << "" << "";
    }
    void siteAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, page);
        const std::optional<QUrl> site = ParseSiteAddress(text);
        QCOMPARE(site.has_value(), !page.isEmpty());
        if (!site)
            return;
        // Builds the page by removing trailing slashes from the base path and appending
        // "/Profile-User-7". For example, "/site/" becomes "/site/Profile-User-7", and an empty
        // path gives "/Profile-User-7".
        QUrl url = *site;
        QString base = url.path();
        while (base.endsWith(u'/'))
            base.chop(1);
        url.setPath(base + QStringLiteral("/Profile-User-7"));
        QCOMPARE(url.toString(), page);
        // The --site option must yield the same URL as parsing the text directly.
        const std::optional<StartOptions> options = ParseStartOptions({"parlomex", "--site", text});
        QVERIFY(options && options->site == site);
    }

    void commandLine()
    {
        QString error;
        // With only the program name, parsing succeeds, with an empty data folder and no server.
        std::optional<StartOptions> options = ParseStartOptions({"parlomex"}, &error);
        QVERIFY(options);
        QVERIFY(options->dataDir.isEmpty());
        QVERIFY(!options->server);

        options =
            ParseStartOptions({"parlomex", "--data-dir", "/tmp/p", "--server", "10.0.0.2:3000"}, &error);
        QVERIFY(options);
        QCOMPARE(options->dataDir, QString("/tmp/p"));
        QCOMPARE(options->server->host, QString("10.0.0.2"));
        QCOMPARE(options->server->port.value_or(0), 3000);

        // The "--server=value" form is accepted as well as a separate value.
        options = ParseStartOptions({"parlomex", "--server=chat.test"}, &error);
        QVERIFY(options);
        // The server is set, but since no port was given, the port stays absent.
        QVERIFY(!options->server->port);
    }

    void commandLineErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("bad port") << QStringList({"parlomex", "--server", "host:99999"});
        QTest::newRow("missing value") << QStringList({"parlomex", "--data-dir"});
        QTest::newRow("empty folder") << QStringList({"parlomex", "--data-dir="});
        QTest::newRow("unknown option") << QStringList({"parlomex", "--colour", "red"});
        // --site refuses schemes other than http and https.
        QTest::newRow("site of another scheme") << QStringList({"parlomex", "--site", "ftp://chat.test"});
    }
    void commandLineErrors()
    {
        QFETCH(QStringList, arguments);
        QString error;
        QVERIFY(!ParseStartOptions(arguments, &error));
        // Every refused argument list must also leave a message in the error string.
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
