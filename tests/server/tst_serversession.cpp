/*
 * Drives a running server through real clients on its text port to check the session rules of a
 * connection: handshake and version, login answers, which requests are held or refused before
 * handshake and login, duplicate logins, member-name checks, and the time, size, rate and output
 * limits. initTestCase builds one shared server with three accounts and two contacts, records
 * alice's id and starts it. Tests that need other settings start their own ServerProcess and call
 * SetSetting before Start. Each test opens its own TestClient connections and judges the result
 * from the replies received, the messages left after Sync, disconnection and lines in the server
 * log.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

// The session with parlomexd: handshake, version, login, keep-alive, and the limits a
// connection must keep.
class TestServerSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void handshake_data();
    void handshake();
    void login_data();
    void login();
    void requestsBeforeHandshakeAreHeld_data();
    void requestsBeforeHandshakeAreHeld();
    void requestsBeforeLoginAreRefused();
    void secondLoginClosesTheFirst();
    void spoofedMemberNameIsRefused_data();
    void spoofedMemberNameIsRefused();

    // Except frameSizeLimit, these tests start their own server so that changed timeouts and
    // limits do not reach the shared one.
    void silentConnectionsAreClosed();
    void repeatedFailuresAreSlowedThenRefused();
    void frameSizeLimit_data();
    void frameSizeLimit();
    void requestRateLimit();
    void slowReaderIsDropped();

private:
    // Shared server, created and started in initTestCase and owned by the test object so that it
    // lasts across all test functions.
    std::unique_ptr<ServerProcess> m_server;
    // Alice's account id as the admin listing shows it, compared with login field 19 and with
    // field 3 of RGetUserIdDColor.
    QString m_aliceId;
};

void TestServerSession::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    // Only alice gets these options; login() reads country 44, level 2 and age 30 back as fields
    // 4, 5 and 6.
    QVERIFY(m_server->AddAccount("alice", "secret1",
                                 {"--level", "2", "--country", "44", "--sex", "F", "--age", "30"}));
    QVERIFY(m_server->AddAccount("bob", "secret2"));
    QVERIFY(m_server->AddAccount("carol", "secret3"));
    // Contacts are one-way as the tests use them: bob's list holds alice, which the watcher and
    // spoof tests see, and alice's holds carol, which login() sees as CLOffLine.
    QVERIFY(m_server->AddContact("bob", "alice"));
    QVERIFY(m_server->AddContact("alice", "carol"));
    const QString list = m_server->Admin({"account", "list"}).Out;
    // The id is the first tab-separated column of the first line of the listing, so alice, added
    // first, must be listed first.
    m_aliceId = list.section('\n', 0, 0).section('\t', 0, 0);
    // Accounts and contacts are added before Start.
    QVERIFY(m_server->Start());
}

void TestServerSession::handshake_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the client's text") << "$5041524C" << true;
    QTest::newRow("another text") << "$00000000" << false;
    // Differs from the accepted text only in the case of its last letter, so the comparison must
    // be exact.
    QTest::newRow("letter case matters") << "$5041524c" << false;
    QTest::newRow("empty") << "" << false;
}

void TestServerSession::handshake()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    TestClient client(m_server->TextPort());
    QVERIFY(client.Connect());
    client.Send(u"CLIENT_SHAKE_HAND", {text});
    const std::optional<WireMessage> answer = client.Next(u"R_CLIENT_SHAKE_HAND");
    QVERIFY(answer);
    // A refused handshake still gets an R_CLIENT_SHAKE_HAND, but without the server's text in
    // field 1; the server then closes the connection and logs why.
    if (!accepted) {
        QVERIFY(answer->Field(1) != TestClient::kServerHandshake);
        QVERIFY(client.WaitDisconnected());
        QVERIFY(m_server->WaitForLog("refused: wrong handshake"));
        return;
    }
    QCOMPARE(answer->Field(1), QString(TestClient::kServerHandshake));
    // The version is the configured one, whatever the client says it is.
    client.Send(u"CLIENT_GETVER", {"0.0.0.1"});
    const std::optional<WireMessage> version = client.Next(u"R_CLIENT_GETVER");
    QVERIFY(version);
    QCOMPARE(version->Field(1), QString("0.0.1.6"));
    QVERIFY(client.Sync());
}

void TestServerSession::login_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QStringList>("answer"); // fields 1 and 2 of RLogin

    QTest::newRow("fresh") << TestClient::FreshLogin("alice", "secret1") << QStringList{"OK", "alice"};
    QTest::newRow("automatic re-login")
        << TestClient::AutomaticLogin("alice", "secret1") << QStringList{"OK", "alice"};
    // Lookup ignores letter case, and field 2 gives the stored spelling back, "ALICE" in and
    // "alice" out.
    QTest::newRow("name in other letter case")
        << TestClient::FreshLogin("ALICE", "secret1") << QStringList{"OK", "alice"};
    QTest::newRow("unknown name") << TestClient::FreshLogin("nobody", "secret1") << QStringList{"NO", "NAME"};
    QTest::newRow("wrong password") << TestClient::FreshLogin("alice", "secret2")
                                    << QStringList{"NO", "PASS"};
}

void TestServerSession::login()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, answer);

    TestClient client(m_server->TextPort());
    QVERIFY(client.Connect());
    QVERIFY(client.Handshake());
    client.SendText(request);
    const std::optional<WireMessage> reply = client.Next(u"RLogin");
    QVERIFY(reply);
    QCOMPARE(reply->Field(1), answer.at(0));
    QCOMPARE(reply->Field(2), answer.at(1));
    // After a refused login the connection stays open; GetCList yields no CLOffLine, which shows
    // the session was not marked logged in.
    if (answer.at(0) != "OK") {
        // Still connected, and still not logged in.
        client.Send(u"GetCList", {"alice"});
        QVERIFY(client.Sync());
        QCOMPARE(client.TakeAll(u"CLOffLine").size(), 0);
        return;
    }

    // Every field the client reads.
    QCOMPARE(reply->Field(3), QString("secret1")); // kept for the automatic re-login
    QCOMPARE(reply->Field(4), QString("44"));
    QCOMPARE(reply->Field(5), QString("2"));
    QCOMPARE(reply->Field(6), QString("30"));
    QCOMPARE(reply->Field(7), QString("0000"));
    QCOMPARE(reply->Field(8), QString::number(0x0000A9)); // the colour of level 2
    // Fields 9 and 10 must equal the voice and video ports of this ServerProcess.
    QCOMPARE(reply->Field(9), QString::number(m_server->VoicePort()));
    QCOMPARE(reply->Field(10), QString::number(m_server->VideoPort()));
    QCOMPARE(reply->Field(13), QString("Blocked Users"));
    QCOMPARE(reply->Field(19), m_aliceId);

    const std::optional<WireMessage> count = client.Next(u"RGetUsersOnlineCount");
    QVERIFY(count);
    // At least 1, because this client has just logged in itself.
    QVERIFY(count->Field(1).toInt() >= 1);

    client.Send(u"GetUserIdDColor", {"alice"});
    const std::optional<WireMessage> details = client.Next(u"RGetUserIdDColor");
    QVERIFY(details);
    QCOMPARE(details->Field(1), QString("alice"));
    // The colour here must equal the one in login field 8, and field 4 is empty.
    QCOMPARE(details->Field(2), reply->Field(8));
    QCOMPARE(details->Field(3), m_aliceId);
    QCOMPARE(details->Field(4), QString());

    // Logged in: the contact list is served.
    client.Send(u"GetCList", {"alice"});
    const std::optional<WireMessage> contact = client.Next(u"CLOffLine");
    QVERIFY(contact);
    // Carol, alice's only contact, is reported offline because no client of hers is logged in at
    // this point.
    QCOMPARE(contact->Field(1), QString("carol"));
}

void TestServerSession::requestsBeforeHandshakeAreHeld_data()
{
    QTest::addColumn<QString>("handshake");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right handshake") << "$5041524C" << true;
    QTest::newRow("wrong handshake") << "$12345678" << false;
}

void TestServerSession::requestsBeforeHandshakeAreHeld()
{
    QFETCH(QString, handshake);
    QFETCH(bool, accepted);

    // As the client does on a reconnection: the automatic re-login travels first.
    TestClient client(m_server->TextPort());
    QVERIFY(client.Connect());
    // The login goes out before the handshake, so the server must hold it until the handshake is
    // judged.
    client.SendText(TestClient::AutomaticLogin("bob", "secret2"));
    client.Send(u"CLIENT_SHAKE_HAND", {handshake});
    client.Send(u"CLIENT_GETVER", {TestClient::kVersion});

    if (!accepted) {
        QVERIFY(client.WaitDisconnected());
        // With a wrong handshake the held login and version requests are dropped: only the
        // handshake answer arrives before the disconnect.
        QCOMPARE(client.Pending(), QStringList{"R_CLIENT_SHAKE_HAND"});
        return;
    }
    QVERIFY(client.Sync());
    // Handled once the handshake was right, in the order they were sent.
    QCOMPARE(client.Pending().mid(0, 4),
             (QStringList{"R_CLIENT_SHAKE_HAND", "RLogin", "RGetUsersOnlineCount", "R_CLIENT_GETVER"}));
    QCOMPARE(client.Next(u"RLogin")->Field(1), QString("OK"));
}

void TestServerSession::requestsBeforeLoginAreRefused()
{
    TestClient client(m_server->TextPort());
    QVERIFY(client.Connect());
    QVERIFY(client.Handshake());
    // Clear drops what the handshake left, so Pending below holds only what these requests caused.
    client.Clear();
    client.Send(u"GetCList", {"alice"});
    client.Send(u"GetBInfo", {"alice"});
    client.Send(u"makeOnlineStatus", {"alice"});
    client.Send(u"p", {""}); // the keep-alive answer is accepted before login
    QVERIFY(client.Sync());
    // None of the three member requests gets an answer; only the R_CLIENT_GETVER that Sync waits
    // for is left.
    QCOMPARE(client.Pending(), QStringList{"R_CLIENT_GETVER"});
    QVERIFY(m_server->WaitForLog("refused: GetCList before login"));
    QVERIFY(m_server->WaitForLog("refused: makeOnlineStatus before login"));
    // The keep-alive answer "p" must not be logged as refused.
    QVERIFY(!m_server->Log().contains("refused: p before login"));
}

void TestServerSession::secondLoginClosesTheFirst()
{
    TestClient watcher(m_server->TextPort());
    QVERIFY(watcher.LogInWithList("bob", "secret2"));
    TestClient first(m_server->TextPort());
    QCOMPARE(first.LogIn("alice", "secret1")->Field(1), QString("OK"));
    QVERIFY(watcher.Sync());
    // The watcher's view lists bob himself first, then alice.
    QCOMPARE(watcher.View.OnlineNames(), (QStringList{"bob", "alice"}));

    TestClient second(m_server->TextPort());
    QCOMPARE(second.LogIn("alice", "secret1")->Field(1), QString("OK"));
    // The older connection is told AlreadyLogin and closed, while the newer one keeps the session.
    QVERIFY(first.Next(u"AlreadyLogin"));
    QVERIFY(first.WaitDisconnected());
    QVERIFY(second.Sync());

    // The member never looked offline to those who list it.
    QVERIFY(watcher.Sync());
    // No OffLine reached the watcher during the swap, and its view still shows alice online.
    QCOMPARE(watcher.TakeAll(u"OffLine").size(), 0);
    QCOMPARE(watcher.View.OnlineNames(), (QStringList{"bob", "alice"}));
}

void TestServerSession::spoofedMemberNameIsRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("GetCList") << BuildWireMessage(u"GetCList", {"bob"});
    QTest::newRow("AddCList") << BuildWireMessage(u"AddCList", {"bob", "carol"});
    QTest::newRow("DelCList") << BuildWireMessage(u"DelCList", {"bob", "alice"});
    QTest::newRow("changeMeMessage") << BuildWireMessage(u"changeMeMessage", {"bob", "[gone]", ""});
    QTest::newRow("SET_STATUS") << BuildWireMessage(u"SET_STATUS", {"bob", "AWAY"});
    QTest::newRow("makeOfflineStatus") << BuildWireMessage(u"makeOfflineStatus", {"bob"});
    // An empty name is refused like a wrong one, so the log check below accepts either message.
    QTest::newRow("empty name") << BuildWireMessage(u"makeOfflineStatus", {""});
}

void TestServerSession::spoofedMemberNameIsRefused()
{
    QFETCH(QByteArray, request);

    TestClient bob(m_server->TextPort());
    QVERIFY(bob.LogInWithList("bob", "secret2"));
    TestClient carol(m_server->TextPort());
    QVERIFY(carol.LogInWithList("carol", "secret3"));
    // Copy of bob's view, to compare with after carol's request.
    const ContactView before = bob.View;

    // Carol names bob in a request that must carry her own name.
    carol.Clear();
    carol.SendText(request);
    QVERIFY(carol.Sync());
    // The request is refused silently: carol gets nothing but the reply Sync waits for.
    QCOMPARE(carol.Pending(), QStringList{"R_CLIENT_GETVER"});
    QVERIFY(m_server->WaitForLog("names \"bob\", not the member logged in here") ||
            m_server->WaitForLog("names \"\", not the member logged in here"));

    // Bob saw nothing change, and his stored list is as it was.
    QVERIFY(bob.Sync());
    QCOMPARE(bob.View.OnlineNames(), before.OnlineNames());
    QCOMPARE(bob.View.Offline, before.Offline);
    bob.Clear();
    // Both list requests go in one write; their CLOnLine and CLOffLine names together must be
    // alice alone, so AddCList added no carol and DelCList removed no alice.
    bob.SendText(BuildWireMessage(u"GetAllOnLine", {"bob"}) + BuildWireMessage(u"GetCList", {"bob"}));
    QVERIFY(bob.Sync());
    QStringList listed;
    for (const WireMessage &m : bob.TakeAll(u"CLOnLine") + bob.TakeAll(u"CLOffLine"))
        listed << m.Field(1);
    QCOMPARE(listed, QStringList{"alice"});
}

void TestServerSession::silentConnectionsAreClosed()
{
    ServerProcess server;
    // Keep-alive every 0.5 s; a client silent for three periods is closed after about 1.5 s, as is
    // a connection with no handshake within 1.5 s.
    server.SetSetting("session/keepalive_seconds", 0.5);
    server.SetSetting("handshake/timeout_seconds", 1.5);
    QVERIFY(server.AddAccount("alice", "secret1"));
    QVERIFY(server.AddAccount("bob", "secret2"));
    QVERIFY(server.Start());

    TestClient answering(server.TextPort());
    QCOMPARE(answering.LogIn("alice", "secret1")->Field(1), QString("OK"));
    TestClient silent(server.TextPort());
    // This client ignores keep-alives, so only it should reach the silence limit.
    silent.AnswerKeepAlive = false;
    QCOMPARE(silent.LogIn("bob", "secret2")->Field(1), QString("OK"));
    TestClient noHandshake(server.TextPort());
    QVERIFY(noHandshake.Connect());

    QVERIFY(noHandshake.WaitDisconnected());
    QVERIFY(server.WaitForLog("refused: no handshake in time"));
    QVERIFY(silent.WaitDisconnected());
    // At least two keep-alives arrive before the third silent period ends and the connection is
    // closed.
    QVERIFY(silent.KeepAlivesSeen >= 2);
    QVERIFY(server.WaitForLog("closed: silent for three keep-alive periods"));

    // The member that answered every keep-alive is still served.
    QVERIFY(answering.KeepAlivesSeen >= 3);
    QVERIFY(answering.Sync());
}

void TestServerSession::repeatedFailuresAreSlowedThenRefused()
{
    ServerProcess server;
    // Slowing starts at 2 failures and refusal at 3; a 1 ms delay keeps the slowed attempt quick.
    server.SetSetting("logins/slow_after_failures", 2);
    server.SetSetting("logins/slow_delay_ms", 1);
    server.SetSetting("logins/refuse_after_failures", 3);
    QVERIFY(server.AddAccount("alice", "secret1"));
    QVERIFY(server.AddAccount("bob", "secret2"));
    QVERIFY(server.Start());

    TestClient client(server.TextPort());
    for (int attempt = 1; attempt <= 3; ++attempt)
        QCOMPARE(client.LogIn("alice", "wrong-password")->Field(2), QString("PASS"));
    QVERIFY(server.WaitForLog("login as \"alice\" slowed"));
    QVERIFY(server.WaitForLog("further logins refused"));

    // Now even the right password is refused for a while...
    const std::optional<WireMessage> refused = client.LogIn("alice", "secret1");
    QCOMPARE(refused->Field(1), QString("NO"));
    QCOMPARE(refused->Field(2), QString("WAIT"));
    QVERIFY(server.WaitForLog("refused: login as \"alice\" after repeated failures"));
    // ...while another member from the same address logs in.
    QCOMPARE(client.LogIn("bob", "secret2")->Field(1), QString("OK"));
}

void TestServerSession::frameSizeLimit_data()
{
    QTest::addColumn<int>("bodyLength");
    QTest::addColumn<bool>("closed");
    // 1024 * 1024 = 1048576 bytes, the figure in the refusal log line.
    QTest::newRow("a body of the limit") << 1024 * 1024 << false;
    QTest::newRow("one byte over") << 1024 * 1024 + 1 << true;
}

void TestServerSession::frameSizeLimit()
{
    QFETCH(int, bodyLength);
    QFETCH(bool, closed);

    TestClient bystander(m_server->TextPort());
    QCOMPARE(bystander.LogIn("carol", "secret3")->Field(1), QString("OK"));

    TestClient client(m_server->TextPort());
    QVERIFY(client.Connect());
    QVERIFY(client.Handshake());
    // Header is byte 0xB1 followed by the body length in seven decimal digits, e.g. 1048577 gives
    // "1048577" and 1024 would give "0001024".
    const QByteArray header = '\xB1' + QByteArray::number(bodyLength).rightJustified(7, '0');
    // Over the limit the header alone is enough; the body is never waited for.
    client.SendRaw(closed ? header : header + QByteArray(bodyLength, 'z'));
    if (closed) {
        QVERIFY(client.WaitDisconnected());
        QVERIFY(m_server->WaitForLog("refused: a frame over 1048576 bytes"));
    } else {
        QVERIFY(client.Sync());
    }
    // The other member's session is untouched in both rows.
    QVERIFY(bystander.Sync());
}

void TestServerSession::requestRateLimit()
{
    ServerProcess server;
    // One request a second with a burst of 20: the 40 keep-alive answers in one write go over the
    // burst, so the connection is closed. No account is needed, as "p" is accepted before login.
    server.SetSetting("limits/requests_per_second", 1);
    server.SetSetting("limits/request_burst", 20);
    QVERIFY(server.Start());

    TestClient client(server.TextPort());
    QVERIFY(client.Connect());
    QVERIFY(client.Handshake());
    QByteArray flood;
    for (int i = 0; i < 40; ++i)
        flood += BuildWireMessage(u"p", {""});
    client.SendText(flood);
    QVERIFY(client.WaitDisconnected());
    QVERIFY(server.WaitForLog("refused: more requests than 1 a second"));
}

void TestServerSession::slowReaderIsDropped()
{
    ServerProcess server;
    // Output capped at 65536 unsent bytes; the rate limits are raised so that the request flood is
    // never cut off by them first.
    server.SetSetting("limits/max_output_bytes", 65536);
    server.SetSetting("limits/requests_per_second", 1000000);
    server.SetSetting("limits/request_burst", 1000000);
    QVERIFY(server.AddAccount("alice", "secret1"));
    QVERIFY(server.AddAccount("bob", "secret2"));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(server.Admin({"ticker", "add", QString(250, QChar('a' + i))}).ExitCode, 0);
    QVERIFY(server.Start());

    TestClient reader(server.TextPort());
    QCOMPARE(reader.LogIn("alice", "secret1")->Field(1), QString("OK"));
    TestClient stalled(server.TextPort());
    QCOMPARE(stalled.LogIn("bob", "secret2")->Field(1), QString("OK"));
    // From here on the stalled client takes nothing off its socket.
    stalled.Link.Socket->setReadBufferSize(1);
    stalled.Link.Socket->blockSignals(true);

    QByteArray requests;
    for (int i = 0; i < 100; ++i)
        requests += BuildWireMessage(u"GetBInfo", {"bob"});
    const QByteArray batch = SealRequest(requests);
    const QString dropped = "refused: more than 65536 bytes unsent";
    // Up to 2000 rounds, each writing the batch, waiting up to 1 s for it to leave and 5 ms for
    // the log line; the loop ends as soon as the drop is logged.
    for (int round = 0; round < 2000 && !server.Log().contains(dropped); ++round) {
        stalled.Link.Socket->write(batch);
        stalled.Link.Socket->waitForBytesWritten(1000);
        (void)QTest::qWaitFor([&] { return server.Log().contains(dropped); }, 5);
    }
    QVERIFY(server.Log().contains(dropped));
    // The reading member is still served after the stalled one is dropped.
    QVERIFY(reader.Sync());
}

QTEST_GUILESS_MAIN(TestServerSession)
#include "tst_serversession.moc"
