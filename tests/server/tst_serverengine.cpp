#include "ProcessCpu.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/socket.h>

namespace {

const QString kPassword = QStringLiteral("secret1");

int OpenDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

QString Message(int index)
{
    return QStringLiteral("message %1").arg(index);
}

// Sends count numbered private messages from one logged-in member to another.
void SendNumbered(TestClient &from, const QString &own, const QString &peer, int count)
{
    for (int i = 0; i < count; ++i)
        from.Send(u"PrivMsg", {peer, own, Message(i), QStringLiteral("t%1").arg(i)});
}

// The texts of the private messages that reached client, by sender, until total have
// come.
QHash<QString, QStringList> Collect(TestClient &client, int total)
{
    QHash<QString, QStringList> texts;
    int collected = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (const WireMessage &m : client.TakeAll(u"PrivMsg")) {
                texts[m.Field(1)] << m.Field(2);
                ++collected;
            }
            return collected >= total;
        },
        20000);
    return texts;
}

// Bytes a client would never send: frames that open to nothing.
enum class Flood
{
    EmptyEnvelopeFrames,   // frames of one envelope each, sealed around no text
    ManyEnvelopesInAFrame, // one frame packed with empty envelopes
    BareFrames             // frames of one byte: wire text as it stands, no message
};

QByteArray FloodBytes(Flood kind, qsizetype atLeast)
{
    QByteArray unit;
    switch (kind) {
    case Flood::EmptyEnvelopeFrames:
        unit = FrameText(SealEnvelope(QByteArray()));
        break;
    case Flood::ManyEnvelopesInAFrame: {
        QByteArray envelopes;
        while (envelopes.size() < 512 * 1024)
            envelopes += SealEnvelope(QByteArray());
        unit = FrameText(envelopes);
        break;
    }
    case Flood::BareFrames:
        unit = FrameText(QByteArray("x"));
        break;
    }
    QByteArray bytes;
    while (bytes.size() < atLeast)
        bytes += unit;
    return bytes;
}

} // namespace

// The network core against what hostile or unlucky peers do: floods of frames that
// open to nothing, a member that does not read, more connections than allowed, no
// descriptors left, links to the media ports; and members served by different I/O
// threads keep their order.
class TestServerEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messagesKeepTheirOrderAcrossIoThreads_data();
    void messagesKeepTheirOrderAcrossIoThreads();
    void floodOfEmptyFramesCutsOffTheSenderOnly_data();
    void floodOfEmptyFramesCutsOffTheSenderOnly();
    void slowReaderIsCutOffWithoutHoldingUpOthers();
    void connectionsAreCappedInAllAndPerAddress();
    void loginDeadlineClosesWhoNeverLogsIn();
    void outOfDescriptorsPausesAcceptingWithoutSpinning();
    void mediaPortsKeepNothing();
    void endedInputStillGetsWhatWasUnderWay();
};

void TestServerEngine::messagesKeepTheirOrderAcrossIoThreads_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one I/O thread") << 1;
    QTest::newRow("three I/O threads") << 3;
}

void TestServerEngine::messagesKeepTheirOrderAcrossIoThreads()
{
    QFETCH(int, threads);
    ServerProcess server;
    server.SetSetting(QStringLiteral("server/io_threads"), threads);
    server.SetSetting(QStringLiteral("private/messages_per_second"), 1000);
    server.SetSetting(QStringLiteral("private/message_burst"), 1000);
    QVERIFY(server.ImportAccounts({"alice", "bob", "carol"}, QString(), kPassword).size() == 3);
    QVERIFY(server.Start());
    QVERIFY(server.Log().contains(QStringLiteral("with %1 I/O threads").arg(threads)));

    // Three members, so that with three threads each pair spans two of them.
    TestClient alice(server.TextPort()), bob(server.TextPort()), carol(server.TextPort());
    QVERIFY(alice.LogInWithList("alice", kPassword));
    QVERIFY(bob.LogInWithList("bob", kPassword));
    QVERIFY(carol.LogInWithList("carol", kPassword));

    constexpr int count = 150;
    SendNumbered(alice, "alice", "bob", count);
    SendNumbered(carol, "carol", "bob", count);
    SendNumbered(bob, "bob", "alice", count);
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << Message(i);
    const QHash<QString, QStringList> atBob = Collect(bob, 2 * count);
    QCOMPARE(atBob.value("alice"), expected);
    QCOMPARE(atBob.value("carol"), expected);
    QCOMPARE(Collect(alice, count).value("bob"), expected);
}

void TestServerEngine::floodOfEmptyFramesCutsOffTheSenderOnly_data()
{
    QTest::addColumn<Flood>("flood");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("empty envelopes before the handshake") << Flood::EmptyEnvelopeFrames << false;
    QTest::newRow("empty envelopes after login") << Flood::EmptyEnvelopeFrames << true;
    QTest::newRow("one frame of empty envelopes") << Flood::ManyEnvelopesInAFrame << true;
    QTest::newRow("bare frames") << Flood::BareFrames << true;
}

void TestServerEngine::floodOfEmptyFramesCutsOffTheSenderOnly()
{
    QFETCH(Flood, flood);
    QFETCH(bool, loggedIn);
    ServerProcess server;
    server.SetSetting(QStringLiteral("server/io_threads"), 1); // the flood shares the thread
    QVERIFY(server.ImportAccounts({"alice", "bob", "mallory"}, QString(), kPassword).size() == 3);
    QVERIFY(server.Start());
    TestClient alice(server.TextPort()), bob(server.TextPort()), mallory(server.TextPort());
    QVERIFY(alice.LogInWithList("alice", kPassword));
    QVERIFY(bob.LogInWithList("bob", kPassword));
    if (loggedIn)
        QVERIFY(mallory.LogInWithList("mallory", kPassword));
    else
        QVERIFY(mallory.Connect());

    // Several megabytes, far more than the budget of requests allows.
    mallory.SendRaw(FloodBytes(flood, 5 * 1024 * 1024));
    alice.Send(u"PrivMsg", {"bob", "alice", "still here", "t1"});
    const std::optional<WireMessage> arrived = bob.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(2), QString("still here"));

    QVERIFY(mallory.WaitDisconnected());
    QVERIFY(server.WaitForLog("refused: more requests than 50 a second"));
    QVERIFY(alice.Sync());
    QVERIFY(bob.Sync());
}

void TestServerEngine::slowReaderIsCutOffWithoutHoldingUpOthers()
{
    ServerProcess server;
    server.SetSetting(QStringLiteral("server/io_threads"), 1);
    server.SetSetting(QStringLiteral("limits/max_output_bytes"), 256 * 1024);
    server.SetSetting(QStringLiteral("limits/request_burst"), 1000);
    server.SetSetting(QStringLiteral("private/messages_per_second"), 1000);
    server.SetSetting(QStringLiteral("private/message_burst"), 1000);
    QVERIFY(server.ImportAccounts({"alice", "bob", "carol"}, QString(), kPassword).size() == 3);
    QVERIFY(server.Start());
    TestClient alice(server.TextPort()), bob(server.TextPort()), carol(server.TextPort());
    QVERIFY(alice.LogInWithList("alice", kPassword));
    QVERIFY(bob.LogInWithList("bob", kPassword));
    QVERIFY(carol.LogInWithList("carol", kPassword));

    // Carol stops reading: what is sent to her piles up in the system's buffers, then
    // at the server.
    QObject::disconnect(carol.Link.Socket, &QTcpSocket::readyRead, nullptr, nullptr);
    carol.Link.Socket->setReadBufferSize(1024);
    const QString big(60000, QChar(u'z'));
    for (int i = 0; i < 400 && !server.Log().contains("bytes unsent"); ++i) {
        alice.Send(u"PrivMsg", {"carol", "alice", big, QStringLiteral("c%1").arg(i)});
        if (i % 20 == 19)
            QVERIFY(alice.Sync());
    }
    QVERIFY(server.WaitForLog("name=\"carol\" closed: refused: more than 262144 bytes unsent"));

    // Meanwhile the others are served as before.
    alice.Send(u"PrivMsg", {"bob", "alice", "not held up", "t1"});
    const std::optional<WireMessage> arrived = bob.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(2), QString("not held up"));
}

void TestServerEngine::connectionsAreCappedInAllAndPerAddress()
{
    ServerProcess server;
    server.SetSetting(QStringLiteral("limits/max_connections"), 3);
    server.SetSetting(QStringLiteral("limits/max_connections_per_address"), 2);
    QVERIFY(server.Start());

    auto connectFrom = [&](const QString &address) {
        auto client = std::make_unique<TestClient>(server.TextPort());
        client->LocalAddress = address;
        return client;
    };
    std::vector<std::unique_ptr<TestClient>> kept;
    auto keep = [&](const QString &address) {
        kept.push_back(connectFrom(address));
        return kept.back()->Connect() && kept.back()->Handshake();
    };
    // A third from one address is closed at once, and so is a fourth in all.
    QVERIFY(keep("127.0.0.2"));
    QVERIFY(keep("127.0.0.2"));
    const std::unique_ptr<TestClient> third = connectFrom("127.0.0.2");
    QVERIFY(third->Connect());
    QVERIFY(third->WaitDisconnected());
    QVERIFY(server.WaitForLog("peer=127.0.0.2:"));
    QVERIFY(server.WaitForLog("refused: 2 connections from that address"));
    QVERIFY(keep("127.0.0.3"));
    const std::unique_ptr<TestClient> fourth = connectFrom("127.0.0.4");
    QVERIFY(fourth->Connect());
    QVERIFY(fourth->WaitDisconnected());
    QVERIFY(server.WaitForLog("refused: 3 connections in all"));

    // One leaves: its place can be taken again.
    kept.front()->Link.Socket->abort();
    QVERIFY(server.WaitForLog("closed: the peer went away"));
    const std::unique_ptr<TestClient> again = connectFrom("127.0.0.2");
    QVERIFY(again->Connect());
    QVERIFY(again->Handshake());
}

void TestServerEngine::loginDeadlineClosesWhoNeverLogsIn()
{
    ServerProcess server;
    server.SetSetting(QStringLiteral("session/keepalive_seconds"), 0.2);
    server.SetSetting(QStringLiteral("session/login_deadline_seconds"), 0.5);
    QVERIFY(server.ImportAccounts({"alice"}, QString(), kPassword).size() == 1);
    QVERIFY(server.Start());

    // Both shake hands; only one logs in. The other is closed at the deadline, while
    // the member, answering the keep-alive, stays.
    TestClient idle(server.TextPort()), alice(server.TextPort());
    QVERIFY(idle.Connect());
    QVERIFY(idle.Handshake());
    QVERIFY(alice.LogInWithList("alice", kPassword));
    QVERIFY(idle.WaitDisconnected());
    QVERIFY(server.WaitForLog("closed: no login within 0.5 s of the handshake"));
    QTest::qWait(600);
    QVERIFY(alice.Connected());
    QVERIFY(alice.Sync());
}

void TestServerEngine::outOfDescriptorsPausesAcceptingWithoutSpinning()
{
    ServerProcess server;
    server.SetSetting(QStringLiteral("server/io_threads"), 1);
    server.SetSetting(QStringLiteral("passwords/threads"), 1);
    server.SetOpenFileLimit(64);
    QVERIFY(server.Start());
    const qint64 pid = server.Pid();
    const int free = 64 - OpenDescriptors(pid);
    QVERIFY2(free > 0 && free < 64, qPrintable(QString::number(free)));

    // More connections than descriptors are left: the last ones wait in the backlog.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < free + 5; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), server.TextPort());
    }
    QVERIFY(server.WaitForLog("text port: out of descriptors", 10000));

    // Waiting for a descriptor costs next to nothing: a server that retried at once
    // would use the whole second.
    const double before = ProcessCpuSeconds(pid);
    QTest::qWait(1000);
    const double used = ProcessCpuSeconds(pid) - before;
    QVERIFY2(before >= 0 && used >= 0 && used < 0.2, qPrintable(QStringLiteral("%1 s").arg(used)));
    QCOMPARE(server.Log().count("out of descriptors"), 1);

    // Once the connections leave, the server accepts again.
    sockets.clear();
    QVERIFY(server.WaitForLog("text port: accepting again", 10000));
    TestClient client(server.TextPort());
    QVERIFY(client.Connect());
    QVERIFY(client.Handshake());
}

void TestServerEngine::mediaPortsKeepNothing()
{
    ServerProcess server;
    QVERIFY(server.Start());
    // Both media ports take blobs, and "room" read as a blob's length is far over
    // their limits.
    for (const quint16 port : {server.VideoPort(), server.VoicePort()}) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(socket.waitForConnected(5000));
        const QString refusal =
            QStringLiteral("peer=127.0.0.1:%1 refused: a blob of 1836019570 bytes").arg(socket.localPort());
        socket.write("room name");
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
        QVERIFY(server.WaitForLog(refusal));
    }
}

// A member that ends its input (a half-close) and reads on gets what the server had for
// it at that moment; here a room line held to be gathered with others, which the hold
// would keep for a minute. Then the server closes and the member has left the room.
void TestServerEngine::endedInputStillGetsWhatWasUnderWay()
{
    ServerProcess server;
    server.SetSetting(QStringLiteral("server/io_threads"), 1);
    server.SetSetting(QStringLiteral("rooms/fanout_hold_ms"), 60000);
    QVERIFY(server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size() == 2);
    QCOMPARE(server.Admin({"category", "add", "Hall"}).ExitCode, 0);
    QCOMPARE(server.Admin({"subcategory", "add", "Hall", "Hall rooms"}).ExitCode, 0);
    QCOMPARE(server.Admin({"room", "add", "hall", "--subcategory", "Hall rooms"}).ExitCode, 0);
    QVERIFY(server.Start());
    TestClient alice(server.TextPort()), bob(server.TextPort());
    for (auto [client, name] : {std::pair{&alice, "alice"}, std::pair{&bob, "bob"}}) {
        QVERIFY(client->LogInWithList(name, kPassword));
        client->Send(u"JoinCatRoom", {name, "1", "hall", {}, "0", {}});
        QVERIFY(client->Next(u"RJoinRoom"));
    }
    for (TestClient *client : {&alice, &bob}) {
        QVERIFY(client->Sync());
        client->Clear();
    }

    alice.Send(u"ChatMsg", {"hall", "alice", "last words"});
    // An answer takes the held line with it: once alice has both, the server has
    // handled the line and holds bob's copy.
    QVERIFY(alice.Sync());
    QCOMPARE(alice.Pending(), QStringList({"ChatMsg", "R_CLIENT_GETVER"}));
    alice.Clear();
    QVERIFY(bob.Link.Socket->flush() || bob.Link.Socket->bytesToWrite() == 0);
    QCOMPARE(::shutdown(int(bob.Link.Socket->socketDescriptor()), SHUT_WR), 0);

    const std::optional<WireMessage> line = bob.Next(u"ChatMsg");
    QVERIFY(line);
    QCOMPARE(line->Field(3), QString("last words"));
    QVERIFY(bob.WaitDisconnected());
    const std::optional<WireMessage> left = alice.Next(u"ChatOffLine");
    QVERIFY(left);
    QCOMPARE(left->Field(1), QString("bob"));
    QCOMPARE(left->Field(3), QString("Disconnected"));
}

QTEST_MAIN(TestServerEngine)
#include "tst_serverengine.moc"
