#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

namespace {

const QString kPassword = QStringLiteral("secret1");

// A message of about 60 KB that says which it is.
QString BigMessage(int index)
{
    return QStringLiteral("#%1:").arg(index) + QString(60000, QChar(u'a' + index % 26));
}

int IndexOf(const WireMessage &message)
{
    return message.Field(2).section(u':', 0, 0).mid(1).toInt();
}

// Every PrivMsg that reaches client until one with lastIndex has arrived (or the
// time is up), taken, in order.
QList<WireMessage> CollectUntil(TestClient &client, int lastIndex, int timeoutMs = 60000)
{
    QList<WireMessage> collected;
    (void)QTest::qWaitFor(
        [&] {
            collected += client.TakeAll(u"PrivMsg");
            return !collected.isEmpty() && IndexOf(collected.last()) == lastIndex;
        },
        timeoutMs);
    return collected;
}

// Sends count big messages from the logged-in sender to the absent peer; true when
// each was accepted for holding.
bool HoldBigMessages(TestClient &sender, const QString &own, const QString &peer, int count)
{
    for (int i = 0; i < count; ++i)
        sender.Send(u"PrivMsg", {peer, own, BigMessage(i), QStringLiteral("msg%1").arg(i)});
    if (!sender.Sync(60000))
        return false;
    return sender.TakeAll(u"OfflineMsg").size() == count && sender.TakeAll(u"RPrivMsg").isEmpty();
}

} // namespace

// What a hostile or unlucky member can do to others through the server, and what the
// server keeps for them: a backlog of held messages larger than the output limit, a
// link lost while it is delivered, one sender filling another member's box, password
// guessing against a member, and logging in again to refill the message budget.
class TestServerHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldBacklogOverTheOutputLimitArrivesInOrder();
    void linkLostWhileDeliveringLeavesTheRestHeld();
    void oneSenderCannotFillAnotherMembersBox();
    void guessingFromOneAddressLeavesTheOwnerIn_data();
    void guessingFromOneAddressLeavesTheOwnerIn();
    void loggingInAgainDoesNotRefillTheMessageBudget();
};

namespace {

// A server that takes big backlogs: many held messages, sent quickly.
bool StartForBacklogs(ServerProcess &server)
{
    server.SetSetting(QStringLiteral("private/max_held_per_member"), 400);
    server.SetSetting(QStringLiteral("private/max_held_per_sender"), 400);
    server.SetSetting(QStringLiteral("private/messages_per_second"), 1000);
    server.SetSetting(QStringLiteral("private/message_burst"), 1000);
    return server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size() == 2 && server.Start();
}

} // namespace

void TestServerHostile::heldBacklogOverTheOutputLimitArrivesInOrder()
{
    ServerProcess server;
    QVERIFY(StartForBacklogs(server));
    // About 5.4 MB waiting, more than the 4 MiB a connection may have unsent.
    constexpr int count = 90;
    {
        TestClient alice(server.TextPort());
        QVERIFY(alice.LogInWithList("alice", kPassword));
        QVERIFY(HoldBigMessages(alice, "alice", "bob", count));
    }

    TestClient bob(server.TextPort());
    QVERIFY(bob.LogInWithList("bob", kPassword));
    const QList<WireMessage> arrived = CollectUntil(bob, count - 1);
    QCOMPARE(arrived.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(arrived[i].Field(1), QString("alice"));
        QCOMPARE(arrived[i].Field(2), BigMessage(i));
        QCOMPARE(arrived[i].Field(3), QStringLiteral("msg%1").arg(i));
    }
    QVERIFY(bob.Sync());
    QVERIFY(!server.Log().contains("bytes unsent"));
    QVERIFY(server.WaitForLog(QStringLiteral("%1 held private messages delivered").arg(count)));

    // Each was delivered once.
    TestClient again(server.TextPort());
    QVERIFY(again.LogInWithList("bob", kPassword));
    QVERIFY(again.TakeAll(u"PrivMsg").isEmpty());
}

void TestServerHostile::linkLostWhileDeliveringLeavesTheRestHeld()
{
    ServerProcess server;
    QVERIFY(StartForBacklogs(server));
    // About 18 MB: more than the server writes ahead and the system buffers between
    // the two ends can hold.
    constexpr int count = 300;
    {
        TestClient alice(server.TextPort());
        QVERIFY(alice.LogInWithList("alice", kPassword));
        QVERIFY(HoldBigMessages(alice, "alice", "bob", count));
    }

    QList<WireMessage> first;
    {
        TestClient bob(server.TextPort());
        QVERIFY(bob.LogIn("bob", kPassword));
        bob.Send(u"GetCList", {"bob"});
        const std::optional<WireMessage> one = bob.Next(u"PrivMsg");
        QVERIFY(one);
        first << *one << bob.TakeAll(u"PrivMsg");
        bob.Link.Socket->abort(); // the link is lost with most of the backlog unread
    }
    QVERIFY(server.WaitForLog("closed: the peer went away"));
    QVERIFY(!server.Log().contains("held private messages delivered"));
    for (int i = 0; i < first.size(); ++i)
        QCOMPARE(IndexOf(first[i]), i);

    // The next login gets the rest, in order, from where the lost link's written output
    // ended: nothing twice, nothing after a gap.
    TestClient bob(server.TextPort());
    QVERIFY(bob.LogInWithList("bob", kPassword));
    const QList<WireMessage> rest = CollectUntil(bob, count - 1);
    QVERIFY(!rest.isEmpty());
    QCOMPARE(IndexOf(rest.last()), count - 1);
    const int resumedAt = IndexOf(rest.first());
    QVERIFY2(resumedAt >= first.size(), "a message arrived twice");
    QVERIFY2(resumedAt < count / 2, "most of the backlog was lost with the link");
    for (int i = 0; i < rest.size(); ++i) {
        QCOMPARE(IndexOf(rest[i]), resumedAt + i);
        QCOMPARE(rest[i].Field(2), BigMessage(resumedAt + i));
    }
    QVERIFY(server.WaitForLog(QStringLiteral("%1 held private messages delivered").arg(rest.size())));
}

void TestServerHostile::oneSenderCannotFillAnotherMembersBox()
{
    ServerProcess server;
    server.SetSetting("private/max_held_per_member", 5);
    server.SetSetting("private/max_held_per_sender", 3);
    QVERIFY(server.ImportAccounts({"alice", "bob", "mallory"}, QString(), kPassword).size() == 3);
    QVERIFY(server.Start());

    TestClient mallory(server.TextPort()), alice(server.TextPort());
    QVERIFY(mallory.LogInWithList("mallory", kPassword));
    QVERIFY(alice.LogInWithList("alice", kPassword));
    for (int i = 0; i < 5; ++i)
        mallory.Send(u"PrivMsg", {"bob", "mallory", QStringLiteral("spam %1").arg(i), QStringLiteral("m%1").arg(i)});
    QVERIFY(mallory.Sync());
    QCOMPARE(mallory.TakeAll(u"OfflineMsg").size(), 3);
    // The sender learns, in the window that sent it, that the rest did not go.
    const QList<WireMessage> refused = mallory.TakeAll(u"RPrivMsg");
    QCOMPARE(refused.size(), 2);
    QCOMPARE(refused[0].Field(3), QString("m3"));
    QCOMPARE(refused[1].Field(3), QString("m4"));
    QVERIFY(refused[0].Field(29).contains("3 of your messages waiting"));
    QVERIFY(server.Log().contains("refused: bob already has 3 messages from this member waiting"));

    // Another sender still has room.
    alice.Send(u"PrivMsg", {"bob", "alice", "hello bob", "a1"});
    QVERIFY(alice.Next(u"OfflineMsg"));
    QVERIFY(alice.TakeAll(u"RPrivMsg").isEmpty());

    TestClient bob(server.TextPort());
    QVERIFY(bob.LogInWithList("bob", kPassword));
    const QList<WireMessage> held = bob.TakeAll(u"PrivMsg");
    QCOMPARE(held.size(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(held[i].Field(2), QStringLiteral("spam %1").arg(i));
    QCOMPARE(held[3].Field(1), QString("alice"));
    QCOMPARE(held[3].Field(2), QString("hello bob"));
}

void TestServerHostile::guessingFromOneAddressLeavesTheOwnerIn_data()
{
    QTest::addColumn<QStringList>("guessed"); // the names tried with wrong passwords from 127.0.0.2
    QTest::addColumn<QString>("logged");      // what the refusal of alice there logs
    QTest::addColumn<bool>("othersThere");    // bob still logs in from 127.0.0.2
    QTest::newRow("one member's password")
        << QStringList{"alice", "alice", "alice"} << "of this name from this address" << true;
    QTest::newRow("many names") << QStringList{"x1", "x2", "x3", "x4", "x5"} << "from this address" << false;
}

void TestServerHostile::guessingFromOneAddressLeavesTheOwnerIn()
{
    QFETCH(QStringList, guessed);
    QFETCH(QString, logged);
    QFETCH(bool, othersThere);
    ServerProcess server;
    server.SetSetting("logins/slow_after_failures", 2);
    server.SetSetting("logins/slow_delay_ms", 1);
    server.SetSetting("logins/refuse_after_failures", 3);
    server.SetSetting("logins/address_refuse_after_failures", 5);
    QVERIFY(server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size() == 2);
    QVERIFY(server.Start());

    TestClient attacker(server.TextPort());
    attacker.LocalAddress = "127.0.0.2";
    for (const QString &name : guessed) {
        const std::optional<WireMessage> answer = attacker.LogIn(name, "wrong-password");
        QVERIFY(answer);
        QCOMPARE(answer->Field(1), QString("NO"));
    }
    QVERIFY(server.WaitForLog("further logins refused for 900 s"));
    QVERIFY(server.Log().contains("peer=127.0.0.2:"));

    // The right password from there is refused for a while...
    const std::optional<WireMessage> there = attacker.LogIn("alice", kPassword);
    QVERIFY(there);
    QCOMPARE(there->Field(2), QString("WAIT"));

    // ...while the owner, from another address, logs in.
    TestClient owner(server.TextPort());
    owner.LocalAddress = "127.0.0.3";
    const std::optional<WireMessage> accepted = owner.LogIn("alice", kPassword);
    QVERIFY(accepted);
    QCOMPARE(accepted->Field(1), QString("OK"));
    QVERIFY(server.WaitForLog("refused: login as \"alice\" after repeated failures " + logged));

    // The owner's success does not lift the refusal at the guessing address.
    TestClient again(server.TextPort());
    again.LocalAddress = "127.0.0.2";
    QCOMPARE(again.LogIn("alice", kPassword)->Field(2), QString("WAIT"));
    TestClient other(server.TextPort());
    other.LocalAddress = "127.0.0.2";
    QCOMPARE(other.LogIn("bob", kPassword)->Field(1), QString(othersThere ? "OK" : "NO"));
}

void TestServerHostile::loggingInAgainDoesNotRefillTheMessageBudget()
{
    constexpr int burst = 4;
    ServerProcess server;
    // A refill this slow adds nothing while the test runs: only the burst counts.
    server.SetSetting("private/messages_per_second", 0.0001);
    server.SetSetting("private/message_burst", burst);
    QVERIFY(server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size() == 2);
    QVERIFY(server.Start());
    TestClient bob(server.TextPort());
    QVERIFY(bob.LogInWithList("bob", kPassword));

    for (int round = 0; round < 3; ++round) {
        TestClient alice(server.TextPort());
        QVERIFY(alice.LogInWithList("alice", kPassword));
        const int sends = round == 0 ? burst + 1 : 1;
        for (int i = 0; i < sends; ++i)
            alice.Send(u"PrivMsg", {"bob", "alice", QStringLiteral("r%1 m%2").arg(round).arg(i), "w1"});
        QVERIFY(alice.Sync());
        // The budget spent on the first connection stays spent on the later ones.
        const QList<WireMessage> refused = alice.TakeAll(u"RPrivMsg");
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0].Field(29).contains("too fast"));
        alice.Link.SetActive(false);
        QVERIFY(alice.WaitDisconnected());
    }
    QVERIFY(bob.Sync());
    const QList<WireMessage> delivered = bob.TakeAll(u"PrivMsg");
    QCOMPARE(delivered.size(), burst);
    QCOMPARE(delivered.last().Field(2), QStringLiteral("r0 m%1").arg(burst - 1));
}

QTEST_GUILESS_MAIN(TestServerHostile)
#include "tst_serverhostile.moc"
