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
        QTest::newRow("name") << "chat.example.org" << true << "chat.example.org" << 0;
        QTest::newRow("name and port") << "chat.example.org:2000" << true << "chat.example.org" << 2000;
        QTest::newRow("ipv4 and port") << "127.0.0.1:65535" << true << "127.0.0.1" << 65535;
        QTest::newRow("bracketed ipv6 and port") << "[::1]:20049" << true << "::1" << 20049;
        QTest::newRow("bracketed ipv6") << "[fe80::1]" << true << "fe80::1" << 0;
        QTest::newRow("bare ipv6") << "fe80::1" << true << "fe80::1" << 0;
        QTest::newRow("port zero") << "host:0" << false << "" << 0;
        QTest::newRow("port too large") << "host:65536" << false << "" << 0;
        QTest::newRow("port not a number") << "host:http" << false << "" << 0;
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
        QCOMPARE(address->port.value_or(0), port);
    }

    void commandLine()
    {
        QString error;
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

        options = ParseStartOptions({"parlomex", "--server=chat.test"}, &error);
        QVERIFY(options);
        QVERIFY(!options->server->port);
    }

    void commandLineErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("bad port") << QStringList({"parlomex", "--server", "host:99999"});
        QTest::newRow("missing value") << QStringList({"parlomex", "--data-dir"});
        QTest::newRow("empty folder") << QStringList({"parlomex", "--data-dir="});
        QTest::newRow("unknown option") << QStringList({"parlomex", "--colour", "red"});
    }
    void commandLineErrors()
    {
        QFETCH(QStringList, arguments);
        QString error;
        QVERIFY(!ParseStartOptions(arguments, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
