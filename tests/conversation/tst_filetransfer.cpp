#include "ContactModel.h"
#include "ContactTree.h"
#include "ContactTreeView.h"
#include "ConversationRegistry.h"
#include "ConversationWindows.h"
#include "FileOfferLinks.h"
#include "MainFormClient.h"
#include "ServerProcess.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TMsgForm.h"
#include "TSFileClient.h"
#include "TSFileMessages.h"
#include "TSFileServer.h"
#include "TestClient.h"
#include "TestFiles.h"
#include "TextHelpers.h"
#include "TranscriptView.h"
#include "WireMessage.h"

#include <QAction>
#include <numeric>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// The whole client logged in as one member, with its conversation windows writing
// arriving files into a folder of the test.
struct Member
{
    Client client;
    QTemporaryDir received;
    std::unique_ptr<ConversationWindows> windows;

    explicit Member(quint16 port) : client(port) {}

    bool LogIn(const QString &name, const QString &password)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, password);
        if (!client.WaitLoggedIn())
            return false;
        windows = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                        *client.window, [](const QString &) { return false; });
        windows->SetReceivedFilesFolder(ReceivedFolder());
        return true;
    }

    QString ReceivedFolder() const { return received.path() + QStringLiteral("/Received Files"); }
    TMsgForm *WindowOf(const QString &peer) { return windows->Registry().WindowOfPeer(peer); }
};

int LinesContaining(const TMsgForm *window, const QString &text)
{
    int count = 0;
    for (const QString &line : window->ChMemo->Lines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

// Clicks the link whose text is `caption` in the window's transcript, as the user does.
bool ClickLink(TMsgForm *window, const QString &caption)
{
    TranscriptView *view = window->ChMemo;
    const QTextCursor found = view->document()->find(caption);
    if (found.isNull())
        return false;
    QTextCursor cursor(view->document());
    cursor.setPosition(found.selectionStart() + 2);
    view->ensureCursorVisible();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(cursor).center());
    return true;
}

// A file of that many bytes that repeat nowhere, written piece by piece.
QByteArray WriteRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 n = qMin<qint64>(left, piece.size());
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
        file.write(piece.constData(), n);
        hash.addData(QByteArrayView(piece.constData(), n));
        left -= n;
    }
    return hash.result();
}

QByteArray HashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Runs the event loop until the condition holds (false after the time-out). The
// transfer's throughput is reported: QTest::qWaitFor sleeps 10 ms between its turns,
// which would hold each chunk's answer back.
bool RunUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// Every file below a folder, relative to it.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// File transfer between two whole clients through parlomexd: the offer, both answers,
// the direct connection, the lines and status texts of both windows, where the file
// lands.
class TestFileTransfer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerProcess> m_server;
    quint16 Port() const { return m_server->TextPort(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        for (const QString &name : {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("mallory")})
            QVERIFY(m_server->AddAccount(name, QStringLiteral("secret-") + name));
        QVERIFY(m_server->AddContact(QStringLiteral("alice"), QStringLiteral("bob")));
        QVERIFY(m_server->AddContact(QStringLiteral("bob"), QStringLiteral("alice")));
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // alice sends bob a file from the contact menu's "Send a file"; bob's window opens
    // with the offer, bob saves it into a folder of his choice, and it arrives there
    // byte for byte, in chunks of 32,768 bytes. The empty file completes too.
    void fileArrivesWhole_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("chunks");
        QTest::newRow("70,000 bytes") << qint64(70000) << QList<qint64>{32768, 32768, 4464};
        QTest::newRow("65,536 bytes") << qint64(65536) << QList<qint64>{32768, 32768};
        QTest::newRow("empty") << qint64(0) << QList<qint64>{};
        QTest::newRow("64 MiB") << qint64(64) * 1024 * 1024 << QList<qint64>{};
    }

    void fileArrivesWhole()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, chunks);
        Member alice(Port()), bob(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        QVERIFY(bob.LogIn(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        QTemporaryDir files;
        const QString source = files.path() + QStringLiteral("/report ® Ю.bin");
        const QByteArray hash = WriteRandomFile(source, size);
        QVERIFY(!hash.isEmpty());
        const QString chosen = files.path() + QStringLiteral("/chosen/");
        QVERIFY(QDir().mkpath(chosen));

        // "Send a file" on bob's row opens the conversation and its file dialog.
        QVERIFY(QTest::qWaitFor([&] { return alice.client.TreeTexts(QStringLiteral("AIM")).contains(u"bob"); }));
        QVERIFY(alice.client.window->VTS->SendFileAction()->isEnabled());
        alice.client.dialogs.fileNames << source;
        Q_EMIT alice.client.window->VTS->SendFileRequested(QStringLiteral("bob"));
        TMsgForm *sending = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(sending);
        QVERIFY(sending->isVisible());
        QVERIFY(alice.client.dialogs.fileNames.isEmpty());
        QList<qint64> sent;
        sending->FileClient->OnPacketSend = [&](int, qint64 total, qint64) {
            sent << total - std::accumulate(sent.begin(), sent.end(), qint64(0));
        };

        // The offer opens bob's window in its normal state.
        QVERIFY(QTest::qWaitFor([&] { return bob.WindowOf(QStringLiteral("alice")) != nullptr; }));
        TMsgForm *receiving = bob.WindowOf(QStringLiteral("alice"));
        QVERIFY(receiving->isVisible());
        QVERIFY(!receiving->isMinimized());
        QCOMPARE(receiving->StatusBar->text(), QStringLiteral("Incoming file transfer."));
        const QString link = FileOfferLinks::SaveLink(QStringLiteral("alice"), QStringLiteral("report ® Ю.bin"));
        const QString shown = receiving->ChMemo->PlainText();
        QVERIFY2(shown.contains(QStringLiteral("alice: Incoming file transfer. File report ® Ю.bin (%1).")
                                    .arg(SizeText(quint64(size)))) &&
                     shown.contains(QStringLiteral(".\nYou can Save as... or Cancel")),
                 qPrintable(shown));
        QCOMPARE(LinesContaining(receiving, link), 1);

        // "Save as..." proposes the offered name in the received-files folder; bob keeps
        // the name and picks another folder.
        bob.client.dialogs.fileNames << chosen;
        QVERIFY(ClickLink(receiving, QStringLiteral("Save as...")));
        QCOMPARE(bob.client.dialogs.fileStarts.value(0), bob.ReceivedFolder() + QStringLiteral("/report ® Ю.bin"));
        QCOMPARE(receiving->FileTransfer().target, chosen + QStringLiteral("report ® Ю.bin"));
        QCOMPARE(LinesContaining(receiving, QStringLiteral("SAVEFILE#")), 0);
        QVERIFY(receiving->FileServer->Listening() || QFileInfo::exists(chosen + QStringLiteral("report ® Ю.bin")));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(RunUntil([&] { return LinesContaining(sending, QStringLiteral("File transfered sucessfully.")) == 1; },
                         120000));
        QVERIFY(QTest::qWaitFor(
            [&] { return LinesContaining(receiving, QStringLiteral("File transfered sucessfully.")) == 1; }, 10000));
        if (size >= 1024 * 1024)
            qInfo("file transfer: %.1f MB/s (%lld bytes from acceptance to the sender's confirmation)",
                  double(size) / 1e6 / (double(clock.nsecsElapsed()) / 1e9), size);

        const QString landed = chosen + QStringLiteral("report ® Ю.bin");
        QCOMPARE(FilesBelow(chosen), QStringList{QStringLiteral("report ® Ю.bin")});
        QCOMPARE(QFileInfo(landed).size(), size);
        QCOMPARE(HashOf(landed), hash);
        // Nothing is left behind in the received-files folder.
        QCOMPARE(FilesBelow(bob.ReceivedFolder()), QStringList());
        if (!chunks.isEmpty())
            QCOMPARE(sent, chunks);
        else if (size > 0)
            QCOMPARE(sent.size(), int((size + 32767) / 32768));

        // The sender's status line is one blank, the receiver's empty; both gauges hidden
        // and the listener closed.
        QVERIFY(sending->StatusBar->text() == QStringLiteral(" "));
        QVERIFY(receiving->StatusBar->text().isEmpty());
        QVERIFY(!sending->FileGauge->isVisible());
        QVERIFY(!receiving->FileGauge->isVisible());
        QVERIFY(!receiving->FileServer->Listening());
        QVERIFY(!sending->FileClient->Busy());
    }

    // bob refuses: "Cancel" sends the refusal with the name from the link, the offer
    // line goes, and alice's window says so in its transcript and status line.
    void refusedOffer()
    {
        Member alice(Port()), bob(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        QVERIFY(bob.LogIn(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        QTemporaryDir files;
        const QString source = files.path() + QStringLiteral("/a.txt");
        WriteAll(source, "hello");
        TMsgForm *sending = alice.windows->OpenConversationWith(QStringLiteral("bob"), 0, true);
        QVERIFY(sending);
        alice.client.dialogs.fileNames << source;
        sending->FileAction(QStringLiteral("&Send A File"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return bob.WindowOf(QStringLiteral("alice")) != nullptr; }));
        TMsgForm *receiving = bob.WindowOf(QStringLiteral("alice"));
        QVERIFY(QTest::qWaitFor([&] { return LinesContaining(receiving, QStringLiteral("CANCELFILE#alice")) == 1; }));

        QVERIFY(ClickLink(receiving, QStringLiteral("Cancel")));
        QCOMPARE(LinesContaining(receiving, QStringLiteral("CANCELFILE#")), 0);
        QVERIFY(!receiving->FileServer->Listening());
        QVERIFY(QTest::qWaitFor(
            [&] { return LinesContaining(sending, QStringLiteral("File transfer canseled by user.")) == 1; }));
        QVERIFY(sending->ChMemo->Lines().last().contains(QStringLiteral("<b>bob</b>")));
        QCOMPARE(sending->StatusBar->text(), QStringLiteral("File transfer canseled by user."));
        QVERIFY(!sending->FileClient->Busy());
        QVERIFY(bob.client.dialogs.fileStarts.isEmpty());
    }

    // A sender that names a file "../../evil.txt", in the offer and on the direct
    // connection: the offer shows the base name, the save dialog proposes it, and the
    // file lands under that name in the folder bob chose, nowhere else.
    void nameWithFoldersLandsAsItsBaseName()
    {
        Member bob(Port());
        QVERIFY(bob.LogIn(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        TestClient mallory(Port());
        QVERIFY(mallory.LogInWithList(QStringLiteral("mallory"), QStringLiteral("secret-mallory")));
        const QString hostile = QStringLiteral("../../evil.txt");
        mallory.Send(u"PrivFile", {QStringLiteral("bob"), QStringLiteral("mallory"), hostile, QStringLiteral("4B")});
        QVERIFY(QTest::qWaitFor([&] { return bob.WindowOf(QStringLiteral("mallory")) != nullptr; }));
        TMsgForm *receiving = bob.WindowOf(QStringLiteral("mallory"));
        QVERIFY2(receiving->ChMemo->PlainText().contains(QStringLiteral("File evil.txt (4B).")),
                 qPrintable(receiving->ChMemo->PlainText()));

        QTemporaryDir root;
        const QString chosen = root.path() + QStringLiteral("/a/b/chosen/");
        QVERIFY(QDir().mkpath(chosen));
        bob.client.dialogs.fileNames << chosen;
        QVERIFY(ClickLink(receiving, QStringLiteral("Save as...")));
        QCOMPARE(bob.client.dialogs.fileStarts.value(0), bob.ReceivedFolder() + QStringLiteral("/evil.txt"));
        const std::optional<WireMessage> answer = mallory.Next(u"RPrivFile");
        QVERIFY(answer);
        QCOMPARE(answer->Field(2), QStringLiteral("OK"));

        QTcpSocket sender;
        sender.connectToHost(answer->Field(3), quint16(answer->Field(4).toUInt()));
        QVERIFY(sender.waitForConnected(5000));
        sender.write(FileControl::Build(u"Begin") + FileControl::Build(u"From", {QString()}) +
                     FileControl::Build(u"File", {hostile, QStringLiteral("4")}));
        QVERIFY(QTest::qWaitFor([&] { return sender.bytesAvailable() > 0; }));
        QCOMPARE(sender.readAll(), FileControl::Build(u"SRReady"));
        sender.write("evil");
        QVERIFY(QTest::qWaitFor([&] { return sender.bytesAvailable() > 0; }));
        QCOMPARE(sender.readAll(), FileControl::Build(u"EndOK"));

        QVERIFY(QTest::qWaitFor(
            [&] { return LinesContaining(receiving, QStringLiteral("File transfered sucessfully.")) == 1; }));
        QCOMPARE(FilesBelow(root.path()), QStringList{QStringLiteral("a/b/chosen/evil.txt")});
        QCOMPARE(ReadAll(chosen + QStringLiteral("evil.txt")), QByteArray("evil"));
        QCOMPARE(FilesBelow(bob.received.path()), QStringList());
    }
};

QTEST_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
