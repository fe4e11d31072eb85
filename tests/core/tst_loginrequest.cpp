/*
 * Tests three pieces used around the login. ReadSystemFacts reads facts about the computer from
 * files below a given root. FreshLoginRequest packs those facts and the account into a message
 * that NextWireMessage parses back. Shell::IsAllowed decides which URLs may be handed on.
 */
#include "LoginRequest.h"
#include "Shell.h"
#include "SystemFacts.h"
#include "WireMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The facts the fresh login tells about the computer, the request built from them, and
// the addresses the Shell seam hands on.
class TestLoginRequest : public QObject
{
    Q_OBJECT

private:
    static void Write(const QTemporaryDir &root, const QString &path, const QByteArray &text)
    {
        // Parent folders are made first, so nested paths such as sys/class/dmi/id can be written
        // under the temporary root.
        QDir(root.path()).mkpath(QFileInfo(path).path());
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private Q_SLOTS:
    void factsFromLinuxSources()
    {
        QTemporaryDir root;
        Write(root, "etc/os-release",
              "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
              "GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
        Write(root, "sys/class/dmi/id/bios_vendor", "SeaBIOS\n");
        Write(root, "sys/class/dmi/id/bios_version", "1.16.2\n");
        Write(root, "proc/cpuinfo",
              "processor\t: 0\nmodel name\t: Example CPU @ 2.00GHz\n\nprocessor\t: 1\n"
              "model name\t: Other\n");
        // Only MemTotal counts: 16305484 kB / 1024 = 15923.3, which is shown as 15923 MB.
        Write(root, "proc/meminfo", "MemTotal:       16305484 kB\nMemFree:         1000 kB\n");
        // The default route on the loopback interface, whose address every machine has.
        Write(root, "proc/net/route",
              "Iface\tDestination\tGateway\tFlags\n"
              "eth9\t0000A8C0\t00000000\t0001\n"
              "lo\t00000000\t0100007F\t0003\n");
        // Every source is read relative to the given root. The product id joins ID and VERSION_ID
        // with a hyphen, and the name is PRETTY_NAME without its quotes. The BIOS vendor and
        // version are joined by a blank with their newlines trimmed, and only the first model name
        // counts.
        const SystemFacts facts = ReadSystemFacts(root.path());
        QCOMPARE(facts.productId, QString("debian-12"));
        QCOMPARE(facts.productName, QString("Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(facts.bios, QString("SeaBIOS 1.16.2"));
        QCOMPARE(facts.processor, QString("Example CPU @ 2.00GHz"));
        QCOMPARE(facts.memory, QString("15923 MB RAM"));
        QCOMPARE(facts.address, QString("127.0.0.1"));
    }

    void missingSourcesGiveEmptyFacts()
    {
        QTemporaryDir root;
        const SystemFacts facts = ReadSystemFacts(root.path());
        // With no files at all, each fact is simply empty.
        for (const QString &fact :
             {facts.productId, facts.productName, facts.bios, facts.memory, facts.processor, facts.address})
            QCOMPARE(fact, QString());
    }

    void freshLoginHasThirteenFields()
    {
        SystemFacts facts{"debian-12", "Debian 12", "BIOS 1", "100 MB RAM", "CPU", "10.0.0.5"};
        QByteArray text = FreshLoginRequest("alice", "secret1", "MACHINE", facts, "0.0.1.6");
        WireMessage m;
        QVERIFY(NextWireMessage(text, m));
        QCOMPARE(m.Command, QString("Login"));
        // Fields are numbered from 1: the account and machine name come first, then two fixed
        // strings, the product id twice, the remaining facts in order, and the last argument last.
        const QStringList expected{"alice",     "secret1",   "MACHINE",   "neWss",  "For Logins",
                                   "debian-12", "debian-12", "Debian 12", "BIOS 1", "100 MB RAM",
                                   "CPU",       "10.0.0.5",  "0.0.1.6"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(m.Field(i + 1), expected.at(i));
        // There is no 14th field, so the message carries exactly thirteen.
        QCOMPARE(m.Field(14), QString());
    }

    void shellSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://example.org/page" << true;
        // The scheme is matched without regard to case.
        QTest::newRow("https") << "HTTPS://example.org/" << true;
        QTest::newRow("ftp") << "ftp://example.org/file" << true;
        QTest::newRow("mailto") << "mailto:admin@example.org" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "/usr/bin/xterm" << false;
        // An http URL needs a host to be allowed.
        QTest::newRow("http without host") << "http:///x" << false;
    }

    void shellSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(Shell::IsAllowed(QUrl(url)), allowed);
    }
};

QTEST_GUILESS_MAIN(TestLoginRequest)
#include "tst_loginrequest.moc"
