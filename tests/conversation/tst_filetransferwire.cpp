#include "FileOfferLinks.h"
#include "TSFileClient.h"
#include "TSFileMessages.h"
#include "TSFileServer.h"
#include "TestFiles.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// A file's bytes that repeat nowhere near each other.
QByteArray Content(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

// Reads control messages off a raw socket until one arrives.
std::optional<FileControl::Message> NextMessage(QTcpSocket &socket, FileControl::Reader &reader)
{
    std::optional<FileControl::Message> message;
    (void)QTest::qWaitFor([&] {
        reader.Feed(socket.readAll());
        message = reader.Next();
        return message.has_value() || socket.state() != QAbstractSocket::ConnectedState;
    });
    return message;
}

} // namespace

// The direct connection of a file transfer, each component against a raw peer on
// loopback that speaks the exchange byte by byte: the control messages and their
// escapes, the chunks and their answers, and what each side does with a peer that
// breaks the exchange.
class TestFileTransferWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlMessagesOnTheWire_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("Begin") << "Begin" << QStringList() << Bytes({0xAE, 'B', 'e', 'g', 'i', 'n', 0xA9});
        QTest::newRow("From, empty") << "From" << QStringList{""} << Bytes({0xAE, 'F', 'r', 'o', 'm', 0xA9, 0xA9});
        QTest::newRow("File") << "File" << QStringList{"a.txt", "70000"}
                              << QByteArray("\xAE" "File\xA9" "a.txt\xA9" "70000\xA9");
        // Yu (D0 AE), registered (C2 AE) and copyright (C2 A9) hold the marker bytes.
        QTest::newRow("markers inside a name")
            << "File" << QStringList{QStringLiteral("Ю®©"), "1"}
            << Bytes({0xAE, 'F', 'i', 'l', 'e', 0xA9, 0xD0, 0xB2, 0xB3, 0xB4, 0xB6, 0xC2, 0xB2, 0xB3, 0xB4, 0xB6, 0xC2,
                      0xB7, 0xB8, 0xBA, 0xBB, 0xA9, '1', 0xA9});
    }

    // Each message is built to the byte, and read back whole however the stream breaks
    // (here after every byte), with its trailing empty field.
    void controlMessagesOnTheWire()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, wire);
        QCOMPARE(FileControl::Build(command, fields), wire);

        FileControl::Reader reader;
        reader.Feed("noise before any message");
        std::optional<FileControl::Message> message;
        for (qsizetype i = 0; i < wire.size(); ++i) {
            QVERIFY2(!message, "a message came before its last byte");
            reader.Feed(wire.sliced(i, 1));
            message = reader.Next();
        }
        QVERIFY(message);
        QCOMPARE(message->Command, command);
        QCOMPARE(message->Fields, fields + QStringList{QString()});
        QVERIFY(reader.TakeRest().isEmpty());
    }

    // An offer's link carries any sender and file name through the transcript's HTML and
    // the click's URL back to the same two names, and the link text the window removes
    // is in the offer line; the shown text is the name itself, with no markup from it.
    void offerLinksCarryAnyName_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "bob" << "report.pdf";
        QTest::newRow("quotes, markup, separators")
            << "bob" << QStringLiteral("a b@c#d%e\"f'<b>g</b>&amp;.txt");
        QTest::newRow("sender with @ and #") << "x@y#z" << "B).txt";
        QTest::newRow("beyond ASCII") << QStringLiteral("Юля") << QStringLiteral("отчёт ®.doc");
    }

    void offerLinksCarryAnyName()
    {
        QFETCH(QString, sender);
        QFETCH(QString, fileName);
        const QString line = FileOfferLinks::OfferLine(sender, fileName, QStringLiteral("68.36kB"));
        QCOMPARE(line.count(QStringLiteral("<a href=")), 2);
        QVERIFY(line.toUpper().contains(FileOfferLinks::SaveLink(sender, fileName).toUpper()));
        QVERIFY(line.toUpper().contains(FileOfferLinks::CancelLink(sender).toUpper()));
        if (fileName == u"report.pdf")
            QVERIFY(line.contains(QStringLiteral("href=\"SAVEFILE#bob@report.pdf\"")));

        QTextDocument document;
        document.setHtml(line);
        QCOMPARE(document.toPlainText(),
                 QStringLiteral("Incoming file transfer. File %1 (68.36kB).\nYou can Save as... or Cancel").arg(fileName));
        QStringList hrefs;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor() && !hrefs.contains(it.fragment().charFormat().anchorHref()))
                    hrefs << it.fragment().charFormat().anchorHref();
        QCOMPARE(hrefs.size(), 2);
        // As the transcript reports a click: the href made a URL.
        const std::optional<FileOfferLinks::SaveOffer> save =
            FileOfferLinks::ParseSave(QUrl(hrefs[0]).toString(QUrl::FullyEncoded));
        QVERIFY(save);
        QCOMPARE(save->sender, sender);
        QCOMPARE(save->fileName, fileName);
        QCOMPARE(FileOfferLinks::ParseCancel(QUrl(hrefs[1]).toString(QUrl::FullyEncoded)), std::optional<QString>(sender));
        QVERIFY(!FileOfferLinks::ParseSave(QUrl(hrefs[1]).toString(QUrl::FullyEncoded)));
    }

    // The receiver answers SRReady after File, POK whenever more than 32,767 bytes came
    // since its last answer, EndOK once the file is whole (at once for an empty file),
    // writes exactly the file's bytes into its folder and stops listening once a
    // sender is in.
    void receiverAnswersEachChunk_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("70,000 bytes") << qint64(70000) << QStringList{"SRReady", "POK", "POK", "EndOK"};
        QTest::newRow("65,536 bytes") << qint64(65536) << QStringList{"SRReady", "POK", "EndOK"};
        QTest::newRow("32,767 bytes") << qint64(32767) << QStringList{"SRReady", "EndOK"};
        QTest::newRow("empty") << qint64(0) << QStringList{"EndOK"};
    }

    void receiverAnswersEachChunk()
    {
        QFETCH(qint64, size);
        QFETCH(QStringList, answers);
        QTemporaryDir dir;
        TSFileServer receiver;
        receiver.Folder = dir.path() + QStringLiteral("/in");
        QString path, name, from;
        receiver.OnGetFile = [&](const QString &p, const QString &n, const QString &f) { path = p, name = n, from = f; };
        QString error;
        receiver.OnTCPError = [&](const QString &e) { error = e; };
        QVERIFY(receiver.Listen(QHostAddress::LocalHost));
        QVERIFY(receiver.Port() != 0);

        QTcpSocket sender;
        sender.connectToHost(QHostAddress::LocalHost, receiver.Port());
        QVERIFY(sender.waitForConnected(5000));
        QVERIFY(QTest::qWaitFor([&] { return !receiver.Listening(); }));
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, receiver.Port());
        QVERIFY(!second.waitForConnected(5000));

        sender.write(FileControl::Build(u"Begin") + FileControl::Build(u"From", {QStringLiteral("ann")}) +
                     FileControl::Build(u"File", {QStringLiteral("../up/report.bin"), QString::number(size)}));
        const QByteArray content = Content(size);
        FileControl::Reader reader;
        QStringList heard;
        qint64 sent = 0;
        while (heard.size() < answers.size()) {
            const std::optional<FileControl::Message> answer = NextMessage(sender, reader);
            QVERIFY2(answer, qPrintable(heard.join(u' ')));
            heard << answer->Command;
            if (answer->Command == u"SRReady" || answer->Command == u"POK") {
                const qint64 n = qMin<qint64>(32768, size - sent);
                // Bytes beyond the file's end are no part of it.
                sender.write(content.sliced(sent, n) + (sent + n == size ? QByteArray("beyond") : QByteArray()));
                sent += n;
            }
        }
        QCOMPARE(heard, answers);
        QVERIFY(QTest::qWaitFor([&] { return !path.isEmpty(); }));
        QVERIFY(error.isEmpty());
        QCOMPARE(name, QStringLiteral("report.bin"));
        QCOMPARE(from, QStringLiteral("ann"));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(receiver.Folder).absoluteFilePath());
        QCOMPARE(ReadAll(path), content);
    }

    // A sender that breaks the exchange: a size that is no number, or a connection
    // that ends halfway through the file. The receiver reports the error and keeps no
    // part of a file.
    void receiverAbortsABrokenExchange_data()
    {
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<qint64>("sendBytes");
        QTest::newRow("size not a number") << "12x" << qint64(0);
        QTest::newRow("negative size") << "-5" << qint64(0);
        QTest::newRow("ends halfway") << "70000" << qint64(30000);
    }

    void receiverAbortsABrokenExchange()
    {
        QFETCH(QString, sizeText);
        QFETCH(qint64, sendBytes);
        QTemporaryDir dir;
        TSFileServer receiver;
        receiver.Folder = dir.path();
        bool completed = false;
        QString error;
        receiver.OnGetFile = [&](const QString &, const QString &, const QString &) { completed = true; };
        receiver.OnTCPError = [&](const QString &e) { error = e; };
        QVERIFY(receiver.Listen(QHostAddress::LocalHost));
        QTcpSocket sender;
        sender.connectToHost(QHostAddress::LocalHost, receiver.Port());
        QVERIFY(sender.waitForConnected(5000));
        sender.write(FileControl::Build(u"Begin") + FileControl::Build(u"From", {QString()}) +
                     FileControl::Build(u"File", {QStringLiteral("a.bin"), sizeText}));
        if (sendBytes > 0) {
            FileControl::Reader reader;
            const std::optional<FileControl::Message> ready = NextMessage(sender, reader);
            QVERIFY(ready);
            QCOMPARE(ready->Command, QStringLiteral("SRReady"));
            sender.write(Content(sendBytes));
            QVERIFY(QTest::qWaitFor([&] { return !QDir(dir.path()).isEmpty(QDir::Files); }));
            sender.disconnectFromHost();
        }
        QVERIFY(QTest::qWaitFor([&] { return !error.isEmpty(); }));
        QVERIFY(!completed);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The sender announces the file with an empty From, sends one chunk of at most
    // 32,768 bytes per SRReady or POK and nothing more until the next answer, and
    // reports the file sent on EndOK, closing the connection.
    void senderWaitsForEachAnswer()
    {
        QTemporaryDir dir;
        const QByteArray content = Content(70000);
        const QString source = dir.path() + QStringLiteral("/report ® Ю.bin");
        WriteAll(source, content);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        TSFileClient sender;
        int sentReports = 0;
        QList<int> percents;
        QString error;
        sender.OnSend = [&] { ++sentReports; };
        sender.OnTCPError = [&](const QString &e) { error = e; };
        sender.OnPacketSend = [&](int percent, qint64, qint64) { percents << percent; };
        sender.Address = QStringLiteral("127.0.0.1");
        sender.Port = listener.serverPort();
        sender.FileName = source;
        QVERIFY(sender.SendFile());
        QVERIFY(sender.FileName.isEmpty());
        QVERIFY(listener.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> receiving(listener.nextPendingConnection());

        const QByteArray announce = FileControl::Build(u"Begin") + FileControl::Build(u"From", {QString()}) +
                                    FileControl::Build(u"File", {QStringLiteral("report ® Ю.bin"), QStringLiteral("70000")});
        QByteArray got;
        QVERIFY(QTest::qWaitFor([&] {
            got += receiving->readAll();
            return got.size() >= announce.size();
        }));
        QCOMPARE(got, announce);

        QByteArray file;
        for (const qint64 expected : {32768, 65536, 70000}) {
            receiving->write(FileControl::Build(file.isEmpty() ? u"SRReady" : u"POK"));
            QVERIFY(QTest::qWaitFor([&] {
                file += receiving->readAll();
                return file.size() >= expected;
            }));
            // One chunk per answer: the next one waits for it.
            QCOMPARE(file.size(), expected);
        }
        QCOMPARE(file, content);
        QCOMPARE(percents, (QList<int>{47, 94, 100}));
        QCOMPARE(sentReports, 0);
        receiving->write(FileControl::Build(u"EndOK"));
        QVERIFY(QTest::qWaitFor([&] { return sentReports == 1; }));
        QVERIFY(receiving->state() == QAbstractSocket::UnconnectedState ||
                QTest::qWaitFor([&] { return receiving->state() == QAbstractSocket::UnconnectedState; }));
        QVERIFY(error.isEmpty());
        QVERIFY(!sender.Busy());
    }

    // A sender is not told the file arrived when the receiver confirms it early, nor
    // when nobody listens; and without a readable file nothing starts.
    void senderReportsFailures()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + QStringLiteral("/a.bin");
        WriteAll(source, Content(70000));
        TSFileClient sender;
        int sentReports = 0, errors = 0;
        sender.OnSend = [&] { ++sentReports; };
        sender.OnTCPError = [&](const QString &) { ++errors; };
        sender.Address = QStringLiteral("127.0.0.1");

        sender.FileName = dir.path() + QStringLiteral("/missing.bin");
        QVERIFY(!sender.SendFile());

        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        sender.Port = listener.serverPort();
        sender.FileName = source;
        QVERIFY(sender.SendFile());
        QVERIFY(listener.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> receiving(listener.nextPendingConnection());
        receiving->write(FileControl::Build(u"SRReady") + FileControl::Build(u"EndOK"));
        QVERIFY(QTest::qWaitFor([&] { return errors == 1; }));
        QCOMPARE(sentReports, 0);

        const quint16 closed = listener.serverPort();
        listener.close();
        sender.Port = closed;
        sender.FileName = source;
        QVERIFY(sender.SendFile());
        QVERIFY(QTest::qWaitFor([&] { return errors == 2; }));
        QCOMPARE(sentReports, 0);
        QVERIFY(!sender.Busy());
    }
};

QTEST_GUILESS_MAIN(TestFileTransferWire)
#include "tst_filetransferwire.moc"
