/*
 * Tests how MailText builds a message, how IsMailAddress judges addresses, and how SmtpClient
 * delivers to two local SMTP servers started once from smtp_server.py. One server is open and one
 * requires a login. Each server writes every mail it receives as a numbered JSON file into its own
 * temporary folder. Mailbox reads those files back in order, and cleanup empties both folders
 * after each test function so every check starts from an empty mailbox. Send waits for
 * SendFinished and returns its three arguments: the second is the success flag and the third is
 * the error text.
 */
#include "MailMessage.h"
#include "PythonServer.h"
#include "SmtpClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The mail text, and the SMTP client against a real aiosmtpd server on loopback.
class TestSmtpClient : public QObject
{
    Q_OBJECT

private:
    // A mail as the server recorded it: envelope sender, envelope recipients and the message data
    // exactly as received.
    struct Received
    {
        QString mailFrom;
        QStringList recipients;
        QByteArray data;
    };

    // These folders are declared before the servers, so by language rules they are destroyed after
    // them.
    QTemporaryDir m_plainBox;
    QTemporaryDir m_authBox;
    PythonServer m_plain; // no authentication
    PythonServer m_auth;  // AUTH LOGIN required

    // Leaves user and password empty; tests that need a login set them on the returned account.
    static ServiceAccount Account(quint16 port)
    {
        ServiceAccount account;
        account.host = QStringLiteral("127.0.0.1");
        account.port = port;
        account.tls = ServiceTls::Try; // the test server offers no STARTTLS
        account.sender = QStringLiteral("noreply@parlomex.example");
        return account;
    }

    // The body holds an empty line, a line made of a single dot and a line starting with a dot, so
    // the delivery test can check how dots and blank lines survive transport.
    static MailMessage RecoveryMail()
    {
        MailMessage mail;
        mail.to = QStringLiteral("alice@example.org");
        mail.subject = QStringLiteral("Parlomex Accout Recovery");
        mail.bodyLines = {QStringLiteral("Welcome alice"),
                          QString(),
                          QStringLiteral("          ***** Your Nickname:  alice"),
                          QStringLiteral("."),
                          QStringLiteral(".a line that starts with a dot"),
                          QStringLiteral("Parlomex Administration")};
        return mail;
    }

    // Sorts by the number before the first dot, so "10.json" comes after "2.json", whereas string
    // order would put it first. Files that cannot be opened are skipped, and missing keys give
    // empty values.
    static QList<Received> Mailbox(const QTemporaryDir &box)
    {
        QList<Received> mails;
        QStringList names = QDir(box.path()).entryList({QStringLiteral("*.json")}, QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.section(QLatin1Char('.'), 0, 0).toInt() < b.section(QLatin1Char('.'), 0, 0).toInt();
        });
        for (const QString &name : names) {
            QFile file(box.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
            Received mail;
            mail.mailFrom = record.value(QStringLiteral("mail_from")).toString();
            for (const QJsonValue &to : record.value(QStringLiteral("rcpt_tos")).toArray())
                mail.recipients += to.toString();
            mail.data = record.value(QStringLiteral("data")).toString().toUtf8();
            mails += mail;
        }
        return mails;
    }

    // Removes every file in the folder, not only the JSON records.
    static void EmptyMailbox(const QTemporaryDir &box)
    {
        for (const QString &name : QDir(box.path()).entryList(QDir::Files))
            QFile::remove(box.filePath(name));
    }

    // Sends and returns the arguments of SendFinished.
    static QList<QVariant> Send(SmtpClient &client, const MailMessage &mail)
    {
        // The spy exists before Send starts, so the signal is recorded however soon it fires.
        QSignalSpy finished(&client, &SmtpClient::SendFinished);
        client.Send(mail);
        // After 30 seconds with no signal, this returns an empty list, which fails each caller's
        // check that three arguments arrived.
        if (!finished.wait(30000))
            return {};
        return finished.takeFirst();
    }

private Q_SLOTS:
    // Both servers run for the whole test case. The script's first argument is the mail folder,
    // and the optional user and password make the second server demand a login.
    void initTestCase()
    {
        QVERIFY2(m_plain.Start(QStringLiteral("smtp_server.py"), {m_plainBox.path()}),
                 "aiosmtpd server did not start (package python3-aiosmtpd)");
        QVERIFY2(m_auth.Start(QStringLiteral("smtp_server.py"),
                              {m_authBox.path(), QStringLiteral("mailer"), QStringLiteral("mail-pass")}),
                 "aiosmtpd server did not start (package python3-aiosmtpd)");
    }

    // Runs after every test function, so mail from one test never shows up in another test's
    // Mailbox count.
    void cleanup()
    {
        EmptyMailbox(m_plainBox);
        EmptyMailbox(m_authBox);
    }

    void mailText_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QByteArray>("expectedHeaderLine");
        QTest::addColumn<QByteArray>("expectedBody");

        // Pure ASCII is sent as 7bit, and the empty body line becomes a bare CR LF pair after the
        // first line's CR LF.
        QTest::newRow("plain ASCII lines end in CR LF")
            << QStringLiteral("Parlomex Nick Confirmation")
            << QStringList{QStringLiteral("Welcome bob"), QString()}
            << QByteArray("Subject: Parlomex Nick Confirmation\r\n")
            << QByteArray("Content-Transfer-Encoding: 7bit\r\n\r\nWelcome bob\r\n\r\n");
        // LF, CR LF and a lone CR inside one body line each end a line, so one entry becomes four
        // CR LF lines.
        QTest::newRow("line breaks inside a body line make lines")
            << QStringLiteral("s") << QStringList{QStringLiteral("one\ntwo\r\nthree\rfour")}
            << QByteArray("Subject: s\r\n") << QByteArray("\r\n\r\none\r\ntwo\r\nthree\r\nfour\r\n");
        // The CR LF in the subject is replaced by a single space, so the Bcc text stays inside the
        // Subject header instead of starting a header of its own.
        QTest::newRow("a line break in the subject cannot add a header")
            << QStringLiteral("hello\r\nBcc: victim@example.org") << QStringList{QStringLiteral("x")}
            << QByteArray("Subject: hello Bcc: victim@example.org\r\n") << QByteArray("\r\n\r\nx\r\n");
        // A subject with non-ASCII characters is written as a UTF-8 encoded word in base64.
        QTest::newRow("non-ASCII subject is an encoded word")
            << QStringLiteral("Grüße") << QStringList{QStringLiteral("x")}
            << QByteArray("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n") << QByteArray("\r\n\r\nx\r\n");
        // Each non-ASCII UTF-8 byte is written as =XX, "=" becomes "=3D", the trailing space
        // becomes "=20", and the lone dot line is left as one dot.
        QTest::newRow("non-ASCII body is quoted-printable")
            << QStringLiteral("s") << QStringList{QStringLiteral("Grüße = 1 "), QStringLiteral(".")}
            << QByteArray("Content-Transfer-Encoding: quoted-printable\r\n")
            << QByteArray("\r\n\r\nGr=C3=BC=C3=9Fe =3D 1=20\r\n.\r\n");
        // With 80 'a' and an accented letter, the first line carries 75 'a' plus the soft-break
        // "=", 76 characters in all. The remaining 5 'a' and the letter's two encoded bytes
        // follow.
        QTest::newRow("long quoted-printable lines get soft breaks")
            << QStringLiteral("s") << QStringList{QString(80, QLatin1Char('a')) + QStringLiteral("é")}
            << QByteArray("Content-Transfer-Encoding: quoted-printable\r\n")
            << QByteArray("\r\n\r\n") + QByteArray(75, 'a') + "=\r\naaaaa=C3=A9\r\n";
    }

    void mailText()
    {
        QFETCH(QString, subject);
        QFETCH(QStringList, body);
        QFETCH(QByteArray, expectedHeaderLine);
        QFETCH(QByteArray, expectedBody);
        // Fills the fields in declaration order: recipient, subject, body lines.
        const MailMessage mail{QStringLiteral("bob@example.org"), subject, body};
        // A fixed UTC time makes the Date header exact, with the offset written as +0000.
        const QByteArray text = MailText(mail, QStringLiteral("noreply@parlomex.example"),
                                         QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC));
        QVERIFY2(text.startsWith("Date: Tue, 05 Mar 2024 07:08:09 +0000\r\n"), text.constData());
        QVERIFY(text.contains("\r\nFrom: noreply@parlomex.example\r\nTo: bob@example.org\r\n"));
        QVERIFY2(text.contains("\r\n" + expectedHeaderLine), text.constData());
        QVERIFY2(text.endsWith(expectedBody), text.constData());
        // No bare CR or LF anywhere: SMTP servers refuse them.
        QCOMPARE(text.count('\n'), text.count("\r\n"));
        // Together with the LF count, this shows that every CR and every LF belongs to a CR LF
        // pair.
        QCOMPARE(text.count('\r'), text.count("\r\n"));
    }

    void mailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("alice@example.org") << true;
        QTest::newRow("no at sign") << QStringLiteral("alice.example.org") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("nothing before the at") << QStringLiteral("@example.org") << false;
        // The CR LF and the closing angle bracket inside the text make it invalid, so it can never
        // reach the SMTP command line.
        QTest::newRow("second recipient smuggled in")
            << QStringLiteral("a@b.org>\r\nRCPT TO:<c@d.org") << false;
        QTest::newRow("list") << QStringLiteral("a@b.org,c@d.org") << false;
        QTest::newRow("blank") << QStringLiteral("a b@c.org") << false;
    }

    void mailAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(IsMailAddress(address), valid);
    }

    void mailArrivesWithRecipientSenderSubjectAndBody()
    {
        SmtpClient client(Account(m_plain.Port()));
        QVERIFY(client.IsConfigured());
        const QList<QVariant> result = Send(client, RecoveryMail());
        // The failure message shows the third argument, the client's error text, when the send was
        // not reported as successful.
        QCOMPARE(result.size(), 3);
        QVERIFY2(result.at(1).toBool(), qPrintable(result.at(2).toString()));

        const QList<Received> mails = Mailbox(m_plainBox);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].mailFrom, QStringLiteral("noreply@parlomex.example"));
        QCOMPARE(mails[0].recipients, QStringList{QStringLiteral("alice@example.org")});
        const QByteArray data = mails[0].data;
        // Headers end at the first blank line. Splitting them on LF leaves each line's CR at its
        // end, which is why the expected header lines end in "\r".
        const qsizetype split = data.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QList<QByteArray> headers = data.left(split).split('\n');
        QVERIFY(headers.contains("To: alice@example.org\r"));
        QVERIFY(headers.contains("From: noreply@parlomex.example\r"));
        QVERIFY(headers.contains("Subject: Parlomex Accout Recovery\r"));
        // The lone dot and the leading dot survive: libcurl doubles them on the wire and
        // the server takes them back off. Doubling them ourselves as well would show here.
        QCOMPARE(data.mid(split + 4),
                 QByteArray("Welcome alice\r\n\r\n          ***** Your Nickname:  alice\r\n.\r\n"
                            ".a line that starts with a dot\r\nParlomex Administration\r\n"));
    }

    void loginIsUsedWhenAUserIsSet_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("right password") << QStringLiteral("mail-pass") << true;
        QTest::newRow("wrong password") << QStringLiteral("nope") << false;
    }

    // With a user set, delivery depends on the password. A wrong password must report failure and
    // leave the authenticating server's mailbox empty.
    void loginIsUsedWhenAUserIsSet()
    {
        QFETCH(QString, password);
        QFETCH(bool, delivered);
        ServiceAccount account = Account(m_auth.Port());
        account.user = QStringLiteral("mailer");
        account.password = password;
        SmtpClient client(account);
        const QList<QVariant> result = Send(client, RecoveryMail());
        QCOMPARE(result.size(), 3);
        QCOMPARE(result.at(1).toBool(), delivered);
        QCOMPARE(Mailbox(m_authBox).size(), delivered ? 1 : 0);
    }

    void refusedSendsReportFailureAndSendNothing_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        QTest::newRow("no account") << false << QStringLiteral("alice@example.org")
                                    << QStringLiteral("not configured");
        // The expected error is "not a mail address: " followed by the recipient text unchanged.
        QTest::newRow("recipient with a smuggled command")
            << true << QStringLiteral("alice@example.org>\r\nRCPT TO:<mallory@example.org")
            << QStringLiteral("not a mail address: alice@example.org>\r\nRCPT TO:<mallory@example.org");
    }

    void refusedSendsReportFailureAndSendNothing()
    {
        QFETCH(bool, configured);
        QFETCH(QString, to);
        QFETCH(QString, error);
        // A default ServiceAccount leaves the client unconfigured, which must fail with "not
        // configured" before any connection is made.
        SmtpClient client(configured ? Account(m_plain.Port()) : ServiceAccount());
        MailMessage mail = RecoveryMail();
        mail.to = to;
        const QList<QVariant> result = Send(client, mail);
        QCOMPARE(result.size(), 3);
        QVERIFY(!result.at(1).toBool());
        QCOMPARE(result.at(2).toString(), error);
        // Neither refusal may put anything into the open server's mailbox.
        QVERIFY(Mailbox(m_plainBox).isEmpty());
    }

    void unreachableServerIsReportedAsFailure()
    {
        // A port nobody listens on: take one from a server that has just stopped.
        PythonServer gone;
        // The server needs a mail folder to start, even though nothing is sent to it here.
        QTemporaryDir box;
        QVERIFY(gone.Start(QStringLiteral("smtp_server.py"), {box.path()}));
        const quint16 port = gone.Port();
        gone.Stop();
        SmtpClient client(Account(port));
        const QList<QVariant> result = Send(client, RecoveryMail());
        QCOMPARE(result.size(), 3);
        QVERIFY(!result.at(1).toBool());
        // Only a non-empty error is required, because its wording depends on how the connection
        // failed.
        QVERIFY(!result.at(2).toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_smtpclient.moc"
