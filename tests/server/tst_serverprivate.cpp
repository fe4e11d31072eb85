/*
 * Checks private messaging between members through a server started once with small limits: 2000
 * characters a message, three messages held per absent recipient, and a burst of six messages with
 * a refill too slow to add any during a test. Each test makes fresh members with NewMembers, logs
 * them in through TestClient and sends PrivMsg, RRPrivMsg, timerPrivatetyping and BuzzMessage
 * requests. It then checks what reaches the peer and what the sender gets back: OfflineMsg notes,
 * RPrivMsg refusals carrying the message id, RNotPrivateMsg refusals and server log lines. Take
 * gathers the leftover messages of several commands, so a test can assert that none of them
 * arrived.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("secret1");
// Written to private/max_message_chars; a text of exactly 2000 characters is delivered, one of
// 2001 is refused.
constexpr int kMaxChars = 2000;
// Written to private/max_held_per_member; heldMessagesAreBoundedPerMember sends exactly this many
// before the refused one.
constexpr int kHeldPerMember = 3;
// Written to private/message_burst. With almost no refill, the sender in sizeAndRateLimits gets
// exactly this many messages through before one is refused.
constexpr int kBurst = 6;

// The messages of those commands that reached the client and were not taken.
QList<WireMessage> Take(TestClient &client, const QStringList &commands)
{
    // The result follows the order of commands, and each command's messages keep their order of
    // arrival.
    QList<WireMessage> taken;
    for (const QString &command : commands)
        taken += client.TakeAll(command);
    return taken;
}

} // namespace

// Private conversations between two members through the server: messages, receipts,
// typing notices, buzzes, messages held for a member who is away, and the limits.
class TestServerPrivate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Writes the private limits into the server's settings before Start.
    void initTestCase();

    void messageReceiptTypingAndBuzzReachThePeer();
    void invisiblePeerGetsTheMessageButLooksAway();
    void heldForAnAbsentMemberUntilItsListIsAsked();
    void heldMessagesAreBoundedPerMember();
    void peerChoosesWhoMayWrite_data();
    void peerChoosesWhoMayWrite();
    void spoofedSenderRefused_data();
    void spoofedSenderRefused();
    void sizeAndRateLimits();
    void unknownPeerAndPhoto();
    void privateWindowBanner();

private:
    // Fresh members for one test: the names given with a number appended.
    QStringList NewMembers(const QStringList &bases);

    // Started once with the limits below and shared by every test function of this class.
    std::unique_ptr<ServerProcess> m_server;
    // Raised on every NewMembers call, so each test gets names no earlier test used.
    int m_round = 0;
};

void TestServerPrivate::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    m_server->SetSetting(QStringLiteral("private/max_message_chars"), kMaxChars);
    m_server->SetSetting(QStringLiteral("private/max_held_per_member"), kHeldPerMember);
    // A refill this slow never adds a token while a test runs: only the burst counts.
    m_server->SetSetting(QStringLiteral("private/messages_per_second"), 0.0001);
    m_server->SetSetting(QStringLiteral("private/message_burst"), kBurst);
    QVERIFY(m_server->Start());
}

QStringList TestServerPrivate::NewMembers(const QStringList &bases)
{
    // Returns an empty list when the import fails, and each test checks for that before using the
    // names.
    return m_server->ImportAccounts(bases, QString::number(++m_round), kPassword);
}

void TestServerPrivate::messageReceiptTypingAndBuzzReachThePeer()
{
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    TestClient a(m_server->TextPort()), b(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(b.LogInWithList(bob, kPassword));

    // Quotes, a pipe and markup must come back unchanged in field 2 of the peer's PrivMsg.
    const QString html =
        "<font face=\"Tahoma\" size=\"3\" color=\"#FF0000\"><b>hi, \"you\" | there</b></font>";
    // The peer's name in any letter case finds the peer.
    a.Send(u"PrivMsg", {bob.toUpper(), alice, html, "msg4242"});
    const std::optional<WireMessage> arrived = b.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(1), alice);
    QCOMPARE(arrived->Field(2), html);
    QCOMPARE(arrived->Field(3), QString("msg4242"));

    // The receipt goes back to the window that sent the message.
    b.Send(u"RRPrivMsg", {alice, "msg4242"});
    // The receipt bob sends names alice as its recipient; alice sees it from bob, with the same
    // message id.
    const std::optional<WireMessage> receipt = a.Next(u"RRPrivMsg");
    QVERIFY(receipt);
    QCOMPARE(receipt->Field(1), bob);
    QCOMPARE(receipt->Field(2), QString("msg4242"));

    // The typing notice goes out with an empty third field; the relayed text in field 4 carries
    // the sender's name.
    a.Send(u"timerPrivatetyping", {bob, alice, "", "msg4242"});
    const std::optional<WireMessage> typing = b.Next(u"RtimerPrivatetyping");
    QVERIFY(typing);
    QVERIFY(typing->Field(4).contains(alice));

    // The buzz is sent like the typing notice; the peer's copy needs some text in field 3.
    a.Send(u"BuzzMessage", {bob, alice, "", "msg4242"});
    const std::optional<WireMessage> buzz = b.Next(u"RBuzzMessage");
    QVERIFY(buzz);
    QVERIFY(!buzz->Field(3).isEmpty());

    // The peer is online and shown so: no note about an absent peer, no refusal.
    QVERIFY(a.Sync());
    // None of the three answers a sender gets for an absent, refusing or failed peer may be
    // waiting.
    QVERIFY(Take(a, {"OfflineMsg", "RNotPrivateMsg", "RPrivMsg"}).isEmpty());
}

void TestServerPrivate::invisiblePeerGetsTheMessageButLooksAway()
{
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    TestClient a(m_server->TextPort()), b(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(b.LogInWithList(bob, kPassword));
    // The same three requests as the presence tests' "invisible" step, in one write.
    b.SendText(BuildWireMessage(u"addDntDistrubStatus", {bob, "1"}) +
               BuildWireMessage(u"makeOfflineStatus", {bob}) +
               BuildWireMessage(u"SET_STATUS", {bob, "INVISIBLE"}));
    QVERIFY(b.Sync());

    // An invisible peer still gets the message live.
    a.Send(u"PrivMsg", {bob, alice, "psst", "msg1"});
    const std::optional<WireMessage> arrived = b.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(2), QString("psst"));
    // The sender is told what everyone sees: the peer is away.
    const std::optional<WireMessage> note = a.Next(u"OfflineMsg");
    // The note names the peer, just as a note for an offline peer would.
    QVERIFY(note);
    QCOMPARE(note->Field(1), bob);
}

void TestServerPrivate::heldForAnAbsentMemberUntilItsListIsAsked()
{
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    TestClient a(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    // bob has never logged in, so both messages are held, and each gets its own OfflineMsg note.
    a.Send(u"PrivMsg", {bob, alice, "first <b>one</b>", "msg7"});
    a.Send(u"PrivMsg", {bob, alice, "second", "msg8"});
    for (int i = 0; i < 2; ++i) {
        const std::optional<WireMessage> note = a.Next(u"OfflineMsg");
        QVERIFY(note);
        QCOMPARE(note->Field(1), bob);
    }

    {
        TestClient b(m_server->TextPort());
        // LogIn alone sends no list request, unlike LogInWithList.
        QVERIFY(b.LogIn(bob, kPassword));
        // Nothing before the client has its main window and asks for its list.
        QVERIFY(b.Sync());
        // The held messages wait for the list request, not for the login itself.
        QVERIFY(b.TakeAll(u"PrivMsg").isEmpty());
        // Then they come in the order they were sent, with sender, text and id as sent.
        b.SendText(BuildWireMessage(u"GetAllOnLine", {bob}) + BuildWireMessage(u"GetCList", {bob}));
        QVERIFY(b.Sync());
        const QList<WireMessage> held = b.TakeAll(u"PrivMsg");
        QCOMPARE(held.size(), 2);
        QCOMPARE(held[0].Field(1), alice);
        QCOMPARE(held[0].Field(2), QString("first <b>one</b>"));
        QCOMPARE(held[0].Field(3), QString("msg7"));
        QCOMPARE(held[1].Field(2), QString("second"));
        QCOMPARE(held[1].Field(3), QString("msg8"));
    }

    // Delivered once: the next login finds nothing waiting.
    TestClient again(m_server->TextPort());
    // Held messages are removed once delivered, so the next login finds none.
    QVERIFY(again.LogInWithList(bob, kPassword));
    QVERIFY(again.TakeAll(u"PrivMsg").isEmpty());
}

void TestServerPrivate::heldMessagesAreBoundedPerMember()
{
    const QStringList names = NewMembers({"alice", "bob", "carol"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1], carol = names[2];
    TestClient a(m_server->TextPort()), c(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(c.LogInWithList(carol, kPassword));
    // These fill bob's holding up to the bound, and each one is noted to alice.
    for (int i = 0; i < kHeldPerMember; ++i)
        a.Send(u"PrivMsg", {bob, alice, QString::number(i), "msgA"});
    QVERIFY(a.Sync());
    QCOMPARE(a.TakeAll(u"OfflineMsg").size(), kHeldPerMember);

    // The bound is the recipient's, whoever sends: the next is refused, and the sender
    // reads why in the window that sent it.
    c.Send(u"PrivMsg", {bob, carol, "one too many", "msgC"});
    // The refusal comes back as RPrivMsg, with the refused message's id in field 3.
    const std::optional<WireMessage> refused = c.Next(u"RPrivMsg");
    QVERIFY(refused);
    QCOMPARE(refused->Field(3), QString("msgC"));
    // Field 29 holds the text shown to the sender, and it names the recipient.
    QVERIFY(refused->Field(29).contains(bob));
    QVERIFY(c.TakeAll(u"OfflineMsg").isEmpty());
    QVERIFY(m_server->Log().contains("messages waiting"));

    // The ones kept are the first ones.
    TestClient b(m_server->TextPort());
    // The fourth message, carol's, was never held, so bob gets only the first three.
    QVERIFY(b.LogInWithList(bob, kPassword));
    const QList<WireMessage> held = b.TakeAll(u"PrivMsg");
    QCOMPARE(held.size(), kHeldPerMember);
    for (int i = 0; i < kHeldPerMember; ++i)
        QCOMPARE(held[i].Field(2), QString::number(i));
}

void TestServerPrivate::peerChoosesWhoMayWrite_data()
{
    QTest::addColumn<QString>("level"); // the peer's privacy choice; empty: never chosen
    QTest::addColumn<bool>("listsSender");
    QTest::addColumn<bool>("blocksSender");
    QTest::addColumn<bool>("peerOnline");
    QTest::addColumn<bool>("accepted");
    // The level is sent exactly as written in the row; the rows say which cases refuse: level "2"
    // when the sender is not listed, and any block.
    QTest::newRow("all users") << "0" << false << false << true << true;
    QTest::newRow("list for invitations and files") << "1" << false << false << true << true;
    QTest::newRow("list only, not listed") << "2" << false << false << true << false;
    QTest::newRow("list only, not listed, away") << "2" << false << false << false << false;
    QTest::newRow("list only, listed") << "2" << true << false << true << true;
    QTest::newRow("blocked") << "" << false << true << true << false;
    QTest::newRow("blocked though listed") << "" << true << true << true << false;
    QTest::newRow("blocked, away") << "" << false << true << false << false;
}

void TestServerPrivate::peerChoosesWhoMayWrite()
{
    QFETCH(QString, level);
    QFETCH(bool, listsSender);
    QFETCH(bool, blocksSender);
    QFETCH(bool, peerOnline);
    QFETCH(bool, accepted);
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    if (listsSender)
        QVERIFY(m_server->AddContact(bob, alice));
    {
        // This first session only records bob's choices, and it ends at the closing brace, so bob
        // is offline until the next login.
        TestClient b(m_server->TextPort());
        QVERIFY(b.LogInWithList(bob, kPassword));
        if (!level.isEmpty())
            b.Send(u"privarcyOption", {bob, level});
        if (blocksSender)
            b.Send(u"RAddBlockUsers", {bob, alice});
        QVERIFY(b.Sync());
    }

    TestClient b(m_server->TextPort()), a(m_server->TextPort());
    // b exists in every row, but when the peer is away it logs in only after alice's requests have
    // been handled.
    if (peerOnline)
        QVERIFY(b.LogInWithList(bob, kPassword));
    QVERIFY(a.LogInWithList(alice, kPassword));
    a.Send(u"PrivMsg", {bob, alice, "may I?", "msg1"});
    a.Send(u"timerPrivatetyping", {bob, alice, "", "msg1"});
    a.Send(u"BuzzMessage", {bob, alice, "", "msg1"});
    // The receipt carries an id alice never received; it is checked below only for whether it
    // reaches bob.
    a.Send(u"RRPrivMsg", {bob, "msg9"});
    QVERIFY(a.Sync());
    const QList<WireMessage> refused = a.TakeAll(u"RNotPrivateMsg");
    // Four requests, but at most one RNotPrivateMsg comes back for a refused peer.
    QCOMPARE(refused.size(), accepted ? 0 : 1);
    if (!accepted)
        QCOMPARE(refused[0].Field(1), bob);
    // An accepted message for an absent peer is held, which gives exactly one OfflineMsg note.
    QCOMPARE(a.TakeAll(u"OfflineMsg").size(), accepted && !peerOnline ? 1 : 0);

    if (!peerOnline)
        QVERIFY(b.LogInWithList(bob, kPassword)); // anything held comes now
    QVERIFY(b.Sync());
    const int expected = accepted ? 1 : 0;
    QCOMPARE(b.TakeAll(u"PrivMsg").size(), expected);
    // Only PrivMsg is held. Typing, buzz and receipt reach the peer only while it is online: for
    // an accepted row with the peer away, that gives one PrivMsg and none of the others.
    QCOMPARE(b.TakeAll(u"RtimerPrivatetyping").size(), peerOnline ? expected : 0);
    QCOMPARE(b.TakeAll(u"RBuzzMessage").size(), peerOnline ? expected : 0);
    QCOMPARE(b.TakeAll(u"RRPrivMsg").size(), peerOnline ? expected : 0);
}

void TestServerPrivate::spoofedSenderRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("relayed");
    QTest::newRow("message") << "PrivMsg"
                             << "PrivMsg";
    QTest::newRow("typing") << "timerPrivatetyping"
                            << "RtimerPrivatetyping";
    QTest::newRow("buzz") << "BuzzMessage"
                          << "RBuzzMessage";
}

void TestServerPrivate::spoofedSenderRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, relayed);
    const QStringList names = NewMembers({"alice", "bob", "carol"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1], carol = names[2];
    TestClient a(m_server->TextPort()), b(m_server->TextPort()), c(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(b.LogInWithList(bob, kPassword));
    QVERIFY(c.LogInWithList(carol, kPassword)); // the one whose name is borrowed is online

    // The sender field borrows carol's name while carol is online, so the refusal here depends
    // only on the borrowed sender name.
    a.Send(command, {bob, carol, "from carol, honestly", "msg1"});
    QVERIFY(a.Sync());
    QVERIFY(b.Sync());
    QVERIFY(b.TakeAll(relayed).isEmpty());
    // The log line carries the command and the borrowed name, for example refused: BuzzMessage
    // names "carol3".
    QVERIFY(m_server->Log().contains(QStringLiteral("refused: %1 names \"%2\"").arg(command, carol)));

    // The same request under the member's own name goes through.
    a.Send(command, {bob, alice, "from alice", "msg1"});
    // Relayed requests name the real sender in field 1.
    const std::optional<WireMessage> arrived = b.Next(relayed);
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(1), alice);
}

void TestServerPrivate::sizeAndRateLimits()
{
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    TestClient a(m_server->TextPort()), b(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(b.LogInWithList(bob, kPassword));

    // Exactly kMaxChars characters, the longest text still allowed.
    const QString longest(kMaxChars, QChar(u'x'));
    a.Send(u"PrivMsg", {bob, alice, longest, "msg1"});
    const std::optional<WireMessage> arrived = b.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(2), longest);

    // One character more is refused with an RPrivMsg carrying the id msg2.
    a.Send(u"PrivMsg", {bob, alice, longest + u'x', "msg2"});
    const std::optional<WireMessage> tooLong = a.Next(u"RPrivMsg");
    QVERIFY(tooLong);
    QCOMPARE(tooLong->Field(3), QString("msg2"));
    QVERIFY(tooLong->Field(29).contains(QString::number(kMaxChars)));
    // The log line gives the refused length, here 2001.
    QVERIFY(m_server->Log().contains(QStringLiteral("refused: PrivMsg of %1 characters").arg(kMaxChars + 1)));

    // The refused message took no share of the rate; the burst has kBurst - 1 left.
    for (int i = 0; i < kBurst; ++i)
        a.Send(u"PrivMsg", {bob, alice, QString::number(i), "msg3"});
    // Worked numbers: the burst of six, less one for the delivered long text, leaves five; the
    // refused text took none. So texts "0" to "4" go through and "5" is refused.
    QVERIFY(a.Sync());
    QVERIFY(b.Sync());
    const QList<WireMessage> delivered = b.TakeAll(u"PrivMsg");
    // Five of the six messages sent are delivered.
    QCOMPARE(delivered.size(), kBurst - 1);
    // The last delivered text is "4", one below the refused "5".
    QCOMPARE(delivered.last().Field(2), QString::number(kBurst - 2));
    const QList<WireMessage> refused = a.TakeAll(u"RPrivMsg");
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused[0].Field(3), QString("msg3"));
    QVERIFY(m_server->Log().contains("refused: PrivMsg faster than the private message rate"));
}

void TestServerPrivate::unknownPeerAndPhoto()
{
    const QStringList names = NewMembers({"alice"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0];
    TestClient a(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));

    // The peer's name is alice's with a prefix, a name no account in this test has.
    a.Send(u"PrivMsg", {"nobody" + alice, alice, "hello?", "msg5"});
    const std::optional<WireMessage> refused = a.Next(u"RPrivMsg");
    QVERIFY(refused);
    QCOMPARE(refused->Field(3), QString("msg5"));
    QVERIFY(refused->Field(29).contains("nobody" + alice));
    // An unknown peer is refused at once, never held, so no OfflineMsg follows.
    QVERIFY(a.TakeAll(u"OfflineMsg").isEmpty());

    // A member without a photo, and one that does not exist, both answer with an
    // empty name, which the client takes as no photo; each answer names the member
    // asked for, so that it reaches that member's window.
    const QStringList asked = {alice, "nobody" + alice};
    // Both photo requests go out before either answer is read.
    for (const QString &member : asked)
        a.Send(u"GetPMUSERPhoto", {member});
    // The answers are read in the order asked, and each must name the member it was asked for.
    for (const QString &member : asked) {
        const std::optional<WireMessage> photo = a.Next(u"RGetPMUSERPhoto");
        QVERIFY(photo);
        QCOMPARE(photo->Field(1), QString());
        QCOMPARE(photo->Field(2), member);
    }
}

void TestServerPrivate::privateWindowBanner()
{
    const QStringList names = NewMembers({"alice"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0];
    // Adds a banner with a 20-second setting before the client logs in.
    QCOMPARE(m_server->Admin({"banner", "add", "Private banner", "--seconds", "20"}).ExitCode, 0);
    TestClient a(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));

    // The window's banner key goes out empty: the first banner comes back.
    a.Send(u"GetBanner", {"", "Pirvate Message Wiindow", "Private Window"});
    // The answer to a GetBanner request of this kind comes back as prvMesageBanner.
    const std::optional<WireMessage> banner = a.Next(u"prvMesageBanner");
    QVERIFY(banner);
    QCOMPARE(banner->Field(1), QString("Private banner"));
    QVERIFY(!banner->Field(2).isEmpty());
    // Field 4 carries the seconds given to the banner add command.
    QCOMPARE(banner->Field(4), QString("20"));
    // This request must not be answered with an addBuddyBanner as well.
    QVERIFY(a.TakeAll(u"addBuddyBanner").isEmpty());
}

QTEST_GUILESS_MAIN(TestServerPrivate)
#include "tst_serverprivate.moc"
