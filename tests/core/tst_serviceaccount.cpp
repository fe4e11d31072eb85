/*
 * Tests ReadServiceAccount, which reads one named section of Data/services.ini under a program
 * folder into a ServiceAccount. The table covers defaults and edge cases. A missing file or host
 * leaves the account unconfigured. The port defaults by service and TLS mode. An unrecognised tls
 * word still demands TLS, and an out-of-range port turns the service off with port 0. A second
 * test checks that values are trimmed and that a quoted password keeps its separators.
 */
#include "ServiceAccount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Reading the FTP and SMTP accounts from Data/services.ini.
class TestServiceAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheSection_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("tls");

        // ServiceTls travels through the table as an int, so QFETCH needs no registered enum type.
        const auto tls = [](ServiceTls t) { return static_cast<int>(t); };
        // No file leaves port 0, while any file gives the service default, 21 or 25, even when the
        // account is unconfigured.
        QTest::newRow("no file") << QByteArray() << "ftp" << false << 0 << tls(ServiceTls::Try);
        QTest::newRow("section without host")
            << QByteArray("[ftp]\nuser=a\n") << "ftp" << false << 21 << tls(ServiceTls::Try);
        QTest::newRow("ftp default port")
            << QByteArray("[ftp]\nhost=files.example.org\n") << "ftp" << true << 21 << tls(ServiceTls::Try);
        QTest::newRow("smtp default port")
            << QByteArray("[smtp]\nhost=mail.example.org\n") << "smtp" << true << 25 << tls(ServiceTls::Try);
        // Implicit TLS moves the SMTP default port from 25 to 465.
        QTest::newRow("implicit TLS default ports") << QByteArray("[smtp]\nhost=m\ntls=implicit\n") << "smtp"
                                                    << true << 465 << tls(ServiceTls::Implicit);
        QTest::newRow("explicit port and no TLS") << QByteArray("[ftp]\nhost=f\nport=2121\ntls=none\n")
                                                  << "ftp" << true << 2121 << tls(ServiceTls::None);
        QTest::newRow("starttls required") << QByteArray("[smtp]\nhost=m\ntls=STARTTLS\n") << "smtp" << true
                                           << 25 << tls(ServiceTls::Required);
        // 'startls' matches no known word, yet the account still requires TLS rather than only
        // trying it.
        QTest::newRow("misspelt TLS word still protects")
            << QByteArray("[smtp]\nhost=m\ntls=startls\n") << "smtp" << true << 25
            << tls(ServiceTls::Required);
        // 70000 exceeds 65535, and the result equals the no-file case: unconfigured with port 0.
        QTest::newRow("port out of range turns the service off")
            << QByteArray("[ftp]\nhost=f\nport=70000\n") << "ftp" << false << 0 << tls(ServiceTls::Try);
        QTest::newRow("other section only")
            << QByteArray("[smtp]\nhost=m\n") << "ftp" << false << 21 << tls(ServiceTls::Try);
    }

    void readsTheSection()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, section);
        QFETCH(bool, configured);
        QFETCH(int, port);
        QFETCH(int, tls);

        QTemporaryDir folder;
        // A null QByteArray means no file at all, unlike an empty array, which would write an
        // empty file.
        if (!ini.isNull()) {
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Data")));
            QFile file(folder.filePath(QStringLiteral("Data/services.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        const ServiceAccount account = ReadServiceAccount(folder.path(), section);
        QCOMPARE(account.Configured(), configured);
        QCOMPARE(account.port, port);
        QCOMPARE(static_cast<int>(account.tls), tls);
    }

    void readsTheAccountValues()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Data")));
        QFile file(folder.filePath(QStringLiteral("Data/services.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Spaces around the host are trimmed, and the quotes keep ';', '=' and '#' inside the
        // password instead of ending the value.
        file.write("[smtp]\nhost = mail.example.org \nuser=mailer\npassword=\"p;a=ss#1\"\n"
                   "from=noreply@example.org\ncafile=/etc/ssl/own.pem\n");
        file.close();
        const ServiceAccount account = ReadServiceAccount(folder.path(), QStringLiteral("smtp"));
        QCOMPARE(account.host, QStringLiteral("mail.example.org"));
        QCOMPARE(account.user, QStringLiteral("mailer"));
        QCOMPARE(account.password, QStringLiteral("p;a=ss#1"));
        // The from key lands in sender and cafile in caFile.
        QCOMPARE(account.sender, QStringLiteral("noreply@example.org"));
        QCOMPARE(account.caFile, QStringLiteral("/etc/ssl/own.pem"));
    }
};

QTEST_GUILESS_MAIN(TestServiceAccount)
#include "tst_serviceaccount.moc"
