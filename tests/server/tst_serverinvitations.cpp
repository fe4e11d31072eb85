/*
 * Drives a running server over text connections to check room invitations, the list of online
 * contacts and whispers. initTestCase seeds the directory and adds three rooms before starting the
 * server once for all tests: an open room, one locked with a word, and one in another subcategory.
 * Each test makes its own accounts through Fresh, logs them in through NewMember and puts them in
 * rooms through Join. It then reads what each connection received, awaiting Sync on both sides and
 * clearing earlier traffic so only the replies to the step under test are counted.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

// Every account in this file is created and logged in with this one password, so NewMember needs
// only a name.
const QString kPassword = QStringLiteral("secret1");

} // namespace

// Room invitations, the list of online contacts to invite and whispers, through the
// real parlomexd: what reaches the invited member or the recipient, and what the
// server refuses (blocks, privacy, a sender that is not the connection's member, a
// room the sender is not in).
class TestServerInvitations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void invitationReachesTheInvitedMember_data();
    void invitationReachesTheInvitedMember();
    void invitationRefusals_data();
    void invitationRefusals();
    void onlineListNamesOnlyContactsShownOnline();
    void whisperToAMemberWhoListsTheSender();
    void whisperToAMemberWhoDoesNotListTheSender();
    void whisperRefusals_data();
    void whisperRefusals();

private:
    std::unique_ptr<TestClient> NewMember(const QString &base, const QStringList &listedBy = {});
    QString Fresh(const QString &base);
    bool Join(TestClient &client, const QString &room, const QString &lockWord = QString());

    // Started once in initTestCase and shared by every test, so each test works with new accounts
    // rather than a reset server.
    std::unique_ptr<ServerProcess> m_server;
    // Raised by each Fresh call, so no two calls pass the same number to ImportAccounts.
    int m_round = 0;
};

void TestServerInvitations::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    // The directory and rooms are set up through the admin command before Start, so all three
    // rooms exist when the first test connects; Shut Den is locked with the word sesame, and Far
    // Den sits in another subcategory, which whisperRefusals uses for members with no room in
    // common.
    QCOMPARE(m_server->Admin({"directory", "seed", PARLOMEX_SEED_FILE}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"room", "add", "Open Den", "--subcategory", "Chad"}).ExitCode, 0);
    QCOMPARE(
        m_server->Admin({"room", "add", "Shut Den", "--subcategory", "Chad", "--lock", "sesame"}).ExitCode,
        0);
    QCOMPARE(m_server->Admin({"room", "add", "Far Den", "--subcategory", "Ghana"}).ExitCode, 0);
    QVERIFY(m_server->Start());
}

QString TestServerInvitations::Fresh(const QString &base)
{
    // Imports one account from base with the next round number and the shared password; value(0)
    // yields the first name returned, or an empty string when none came back.
    return m_server->ImportAccounts({base}, QString::number(++m_round), kPassword).value(0);
}

std::unique_ptr<TestClient> TestServerInvitations::NewMember(const QString &name, const QStringList &listedBy)
{
    // Each owner's contact is added before the login because the list is read at login; any
    // failure returns nullptr, and the caller's QVERIFY stops the test.
    for (const QString &owner : listedBy)
        if (!m_server->AddContact(owner, name))
            return nullptr;
    auto client = std::make_unique<TestClient>(m_server->TextPort());
    if (!client->LogInWithList(name, kPassword))
        return nullptr;
    // Drops what the login brought in, so later Next and TakeAll calls see only the test's own
    // traffic.
    client->Clear();
    return client;
}

bool TestServerInvitations::Join(TestClient &client, const QString &room, const QString &lockWord)
{
    // The fields are the member's own name, the category, the room, the lock word (empty for an
    // open room) and a trailing zero.
    client.Send(u"JoinRoom",
                {client.View.OwnName, QStringLiteral("Africa"), room, lockWord, QStringLiteral("0")});
    // Waits up to two seconds for the join reply; the queue is cleared whether or not it came, so
    // a failed join leaves nothing behind to mislead the next check.
    const bool joined = client.Next(u"RJoinRoom", 2000).has_value();
    client.Clear();
    return joined;
}

void TestServerInvitations::invitationReachesTheInvitedMember_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("lockWord");
    QTest::addColumn<QString>("lockFlag");
    QTest::newRow("open room") << "Open Den"
                               << ""
                               << "0";
    // The host joins Shut Den with sesame, yet the guest must see only "1" in field 5.
    QTest::newRow("locked room: the flag, never the word") << "Shut Den"
                                                           << "sesame"
                                                           << "1";
}

void TestServerInvitations::invitationReachesTheInvitedMember()
{
    QFETCH(QString, room);
    QFETCH(QString, lockWord);
    QFETCH(QString, lockFlag);
    const QString host = Fresh("host"), guest = Fresh("guest");
    auto h = NewMember(host), g = NewMember(guest);
    QVERIFY(h && g);
    QVERIFY(Join(*h, room, lockWord));

    // Fields are invited member, sender, category and room; the guest must get them back in the
    // same order, with the lock flag added as field 5.
    h->Send(u"Invite", {guest, host, "Africa", room});
    const std::optional<WireMessage> invite = g->Next(u"Invite");
    QVERIFY(invite);
    QCOMPARE(invite->Field(1), guest);
    QCOMPARE(invite->Field(2), host);
    QCOMPARE(invite->Field(3), QString("Africa"));
    QCOMPARE(invite->Field(4), room);
    QCOMPARE(invite->Field(5), lockFlag);
}

void TestServerInvitations::invitationRefusals_data()
{
    QTest::addColumn<QString>("level");  // the guest's privacy level
    QTest::addColumn<bool>("listsHost"); // the guest lists the host
    QTest::addColumn<bool>("blocksHost");
    QTest::addColumn<bool>("hostInRoom");
    QTest::addColumn<bool>("spoofed"); // field 2 names someone else
    QTest::addColumn<bool>("arrives");
    // Reading the rows: at level 0 an unlisted host gets through, level 1 refuses an unlisted
    // host, listed hosts get through at levels 1 and 2, a block wins over a listing, and the host
    // must be in the room and be the sender it names.
    QTest::newRow("level 0") << "0" << false << false << true << false << true;
    QTest::newRow("level 1, not listed") << "1" << false << false << true << false << false;
    QTest::newRow("level 1, listed") << "1" << true << false << true << false << true;
    QTest::newRow("level 2, listed") << "2" << true << false << true << false << true;
    QTest::newRow("blocks the host, though listed") << "0" << true << true << true << false << false;
    QTest::newRow("host not in the room") << "0" << false << false << false << false << false;
    QTest::newRow("sender named is not the connection's") << "0" << false << false << true << true << false;
}

void TestServerInvitations::invitationRefusals()
{
    QFETCH(QString, level);
    QFETCH(bool, listsHost);
    QFETCH(bool, blocksHost);
    QFETCH(bool, hostInRoom);
    QFETCH(bool, spoofed);
    QFETCH(bool, arrives);
    const QString host = Fresh("host"), guest = Fresh("guest"), other = Fresh("other");
    // The guest's list is read at its login, so the contact is added first.
    auto h = NewMember(host, listsHost ? QStringList{guest} : QStringList{});
    auto g = NewMember(guest), o = NewMember(other);
    QVERIFY(g && h && o);
    // Privacy level and block go out on the guest's own connection; Sync then ensures both are
    // handled before any invitation is sent.
    g->Send(u"privarcyOption", {guest, level});
    if (blocksHost)
        g->Send(u"RAddBlockUsers", {guest, host});
    QVERIFY(g->Sync());
    if (hostInRoom)
        QVERIFY(Join(*h, "Open Den"));
    // The other member is always in Open Den, so in the spoofed row the named sender is in the
    // room and only the mismatch with the connection can cause the refusal.
    QVERIFY(Join(*o, "Open Den"));
    // Drops the guest's replies to its own settings, so only invitations remain to count.
    g->Clear();

    h->Send(u"Invite", {guest, spoofed ? other : host, "Africa", "Open Den"});
    // Both sides are synced before counting, so any invitation the server did send has arrived; a
    // count of zero then means refused, not late.
    QVERIFY(h->Sync());
    QVERIFY(g->Sync());
    QCOMPARE(g->TakeAll(u"Invite").size(), arrives ? 1 : 0);
}

void TestServerInvitations::onlineListNamesOnlyContactsShownOnline()
{
    const QString owner = Fresh("owner"), shown = Fresh("shown"), hidden = Fresh("hidden"),
                  away = Fresh("away"), stranger = Fresh("stranger");
    // away is a contact that never logs in, and stranger is online but on no one's list; neither
    // may appear.
    for (const QString &contact : {shown, hidden, away})
        QVERIFY(m_server->AddContact(owner, contact));
    auto s = NewMember(shown), h = NewMember(hidden), x = NewMember(stranger);
    QVERIFY(s && h && x);
    // Both messages go out in one write: the hidden member goes offline and then sets itself
    // invisible.
    h->SendText(BuildWireMessage(u"makeOfflineStatus", {hidden}) +
                BuildWireMessage(u"SET_STATUS", {hidden, "INVISIBLE"}));
    QVERIFY(h->Sync());
    // The owner logs in only after hidden is invisible, so its list reflects that state.
    auto o = NewMember(owner);
    QVERIFY(o);

    o->Send(u"ViewCOnlineList", {owner});
    QVERIFY(o->Sync());
    QStringList names;
    for (const WireMessage &m : o->TakeAll(u"RViewCOnlineList"))
        names << m.Field(1);
    QCOMPARE(names, QStringList{shown});
}

void TestServerInvitations::whisperToAMemberWhoListsTheSender()
{
    const QString from = Fresh("from"), to = Fresh("to");
    // The recipient lists the sender, which lets the whisper go through; the next test leaves the
    // listing out.
    QVERIFY(m_server->AddContact(to, from));
    auto f = NewMember(from), t = NewMember(to);
    QVERIFY(f && t);
    QVERIFY(Join(*f, "Open Den"));
    QVERIFY(Join(*t, "Open Den"));

    f->Send(u"WhisperUser", {from, to, "meet <b>me</b> & you"});
    const std::optional<WireMessage> line = t->Next(u"RWhisper");
    QVERIFY(line);
    // Made safe for the pane, which takes the line as markup.
    QCOMPARE(line->Field(1), "(whisper from " + from + ") meet &lt;b&gt;me&lt;/b&gt; &amp; you");
    // The sender gets its own copy as RWhisperSuccess, with the same escaping, and no RWhisper.
    const std::optional<WireMessage> sent = f->Next(u"RWhisperSuccess");
    QVERIFY(sent);
    QCOMPARE(sent->Field(1), "(whisper to " + to + ") meet &lt;b&gt;me&lt;/b&gt; &amp; you");
    QVERIFY(f->TakeAll(u"RWhisper").isEmpty());
}

void TestServerInvitations::whisperToAMemberWhoDoesNotListTheSender()
{
    const QString from = Fresh("from"), to = Fresh("to");
    auto f = NewMember(from), t = NewMember(to);
    QVERIFY(f && t);
    QVERIFY(Join(*f, "Open Den"));
    QVERIFY(Join(*t, "Open Den"));

    f->Send(u"WhisperUser", {from, to, "psst"});
    // Without the listing, only the sender is told, with both names.
    const std::optional<WireMessage> refusal = f->Next(u"RNotWhisperMsg");
    QVERIFY(refusal);
    QCOMPARE(refusal->Field(1), from);
    QCOMPARE(refusal->Field(2), to);
    QVERIFY(t->Sync());
    QVERIFY(t->TakeAll(u"RWhisper").isEmpty());
    QVERIFY(f->TakeAll(u"RWhisperSuccess").isEmpty());
}

void TestServerInvitations::whisperRefusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("sender named is not the connection's") << "spoofed";
    QTest::newRow("recipient blocks the sender") << "blocked";
    QTest::newRow("no room in common") << "apart";
    QTest::newRow("blank message") << "blank";
}

void TestServerInvitations::whisperRefusals()
{
    QFETCH(QString, situation);
    const QString from = Fresh("from"), to = Fresh("to"), other = Fresh("other");
    // to lists both from and other, so the spoofed case names a listed sender and the blocked case
    // blocks a listed one; listing is then not what refuses them.
    QVERIFY(m_server->AddContact(to, from));
    QVERIFY(m_server->AddContact(to, other));
    auto f = NewMember(from), t = NewMember(to), o = NewMember(other);
    QVERIFY(f && t && o);
    if (situation == u"blocked") {
        t->Send(u"RAddBlockUsers", {to, from});
        // Waits for the block's reply before the joins, so the block is in force when the whisper
        // is sent.
        QVERIFY(t->Next(u"RAddBlockUser"));
    }
    QVERIFY(Join(*f, "Open Den"));
    QVERIFY(Join(*o, "Open Den"));
    // Only in the apart case does to go to Far Den, leaving no room shared with from.
    QVERIFY(Join(*t, situation == u"apart" ? "Far Den" : "Open Den"));

    f->Send(u"WhisperUser",
            {situation == u"spoofed" ? other : from, to, situation == u"blank" ? "  " : "psst"});
    QVERIFY(f->Sync());
    QVERIFY(t->Sync());
    QVERIFY(t->TakeAll(u"RWhisper").isEmpty());
    QVERIFY(f->TakeAll(u"RWhisperSuccess").isEmpty());
    // Each refusal here is silent: unlike an unlisted recipient, the sender gets no
    // RNotWhisperMsg, and neither does the member named in the spoofed case.
    QVERIFY(f->TakeAll(u"RNotWhisperMsg").isEmpty());
    QVERIFY(o->Sync());
    QVERIFY(o->TakeAll(u"RNotWhisperMsg").isEmpty());
}

QTEST_GUILESS_MAIN(TestServerInvitations)
#include "tst_serverinvitations.moc"
