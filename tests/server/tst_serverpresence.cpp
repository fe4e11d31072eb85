/*
 * Drives a running server through TestClient connections and checks what members who list a member
 * see of it: logins and lost links, away, DND and invisible choices, status messages and room
 * text, contact list answers, added and deleted contacts, ticker texts and the online count.
 * initTestCase starts one shared ServerProcess, which every test but the ticker test uses.
 * NewMembers imports fresh accounts under a new round number, so tests on that server do not share
 * names. Choose replays the requests PresenceRequests builds for each step, and tests then Sync
 * the acting client and the watcher before comparing their ContactViews. RowOf and Drawn reduce a
 * view's row to the name and drawn status the assertions compare.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

// Every account the tests create gets this password, and every LogIn and LogInWithList call passes
// it back.
const QString kPassword = QStringLiteral("secret1");

// The requests the client's main window sends for each presence choice, each wire
// message in an envelope of its own.
QList<QByteArray> PresenceRequests(const QString &me, const QString &step)
{
    // m only shortens the calls below: each request becomes one BuildWireMessage envelope, and
    // Choose sends the list one element at a time.
    auto m = [](QStringView command, const QStringList &fields) { return BuildWireMessage(command, fields); };
    // section with no end index keeps everything after the first colon: "message:hello" gives
    // "hello", "room:Lobby" gives "Lobby", and a step without a colon gives an empty text that its
    // branch never uses.
    const QString text = step.section(':', 1);
    // Each branch lists the requests in the exact order the client sends them, and the servers
    // under test see them in that order.
    if (step == "online")
        return {m(u"makeOfflineStatus", {me}), m(u"addDntDistrubStatus", {me, "0"}),
                m(u"makeOnlineStatus", {me}), m(u"SET_STATUS", {me, "ONLINE"})};
    if (step == "invisible")
        return {m(u"addDntDistrubStatus", {me, "1"}), m(u"makeOfflineStatus", {me}),
                m(u"SET_STATUS", {me, "INVISIBLE"})};
    if (step == "away")
        return {m(u"makeOfflineStatus", {me}), m(u"makeOnlineStatus", {me}), m(u"SET_STATUS", {me, "AWAY"})};
    if (step == "dnd")
        return {m(u"makeOfflineStatus", {me}), m(u"addDntDistrubStatus", {me, "2"}),
                m(u"makeOnlineStatus", {me}), m(u"SET_STATUS", {me, "DND"})};
    // The message travels twice: once bare in addCustomMessage and once bracketed in
    // changeMeMessage, so "message:hello" gives "[hello]", the form the data rows expect after the
    // member's name.
    if (step.startsWith("message:"))
        return {m(u"changeMeMessage", {me, "", "OriginalAgain"}), m(u"makeOfflineStatus", {me}),
                m(u"addCustomMessage", {me, text}), m(u"makeOnlineStatus", {me}),
                m(u"changeMeMessage", {me, "[" + text + "]"})};
    if (step == "reset")
        return {m(u"changeMeMessage", {me, "", "OriginalAgain"}), m(u"makeOfflineStatus", {me}),
                m(u"setNoCustomMessage", {me}), m(u"makeOnlineStatus", {me})};
    // A room differs from a message only in its prefix: "room:Lobby" sends " :Lobby" and
    // "[:Lobby]".
    if (step.startsWith("room:"))
        return {m(u"changeMeMessage", {me, "", "OriginalAgain"}), m(u"makeOfflineStatus", {me}),
                m(u"addCustomMessage", {me, " :" + text}), m(u"makeOnlineStatus", {me}),
                m(u"changeMeMessage", {me, "[:" + text + "]"})};
    // An unknown step aborts the whole test run, so a misspelt step in a data row cannot silently
    // send nothing.
    qFatal("unknown presence step");
}

// Steps are applied in order and nothing waits for an answer in between; callers Sync afterwards
// to see the result.
void Choose(TestClient &client, const QString &me, const QStringList &steps)
{
    for (const QString &step : steps)
        for (const QByteArray &request : PresenceRequests(me, step))
            client.SendText(request);
}

// The status picture the client draws for a row: an empty status is drawn as online.
QString Drawn(const QString &status)
{
    // Only AWAY, DND and INV pass through unchanged; "", "ONLINE" or any other value comes back as
    // "ONLINE", so rows whose status was never set compare equal to the online ones.
    return status == "AWAY" || status == "DND" || status == "INV" ? status : QStringLiteral("ONLINE");
}

// The row of the view whose name is name or begins with name + "[".
QString RowOf(const ContactView &view, const QString &name)
{
    // The first matching row wins, and an empty result means the name has no online row. The
    // bracket rule keeps "sam5" from matching "sam5uel", whose next character is not "[".
    for (const QString &row : view.OnlineNames())
        if (row == name || row.startsWith(name + '['))
            return row;
    return {};
}

} // namespace

// Presence, status messages and contact lists as the members who list a member see
// them, through the client's own handling of each command.
class TestServerPresence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the test functions and starts the shared server; if that start fails, Qt
    // Test runs none of the tests.
    void initTestCase();

    // Logins and dropped links as a watcher's lists show them.
    void loginAndLogoutReachWatchers();
    void presenceChoices_data();
    // Table-driven: each row of presenceChoices_data is one sequence of presence steps with its
    // expected rows.
    void presenceChoices();
    void namesThatBeginAlikeStayApart();
    void contactListAnswers();
    void addAndDeleteContacts();
    // Uses a server of its own, so it does not depend on the shared one.
    void tickerTextsAndOnlineCount();

private:
    // Fresh members for one test, created while the server runs: the names given with
    // a number appended; each pair in lists (owner, contact) is put on a contact list.
    QStringList NewMembers(const QStringList &bases, const QList<QPair<int, int>> &lists);

    // The shared server, started once in initTestCase and used by every test function except
    // tickerTextsAndOnlineCount.
    std::unique_ptr<ServerProcess> m_server;
    // Raised by NewMembers and by namesThatBeginAlikeStayApart, so each test's account names carry
    // a number no earlier test used.
    int m_round = 0;
};

void TestServerPresence::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    // If the start fails, this verification fails, and Qt Test then skips every test function.
    QVERIFY(m_server->Start());
}

QStringList TestServerPresence::NewMembers(const QStringList &bases, const QList<QPair<int, int>> &lists)
{
    // An empty list means the import failed; it is returned as is, so the caller's QVERIFY on a
    // non-empty list fails.
    const QStringList names = m_server->ImportAccounts(bases, QString::number(++m_round), kPassword);
    if (names.isEmpty())
        return {};
    // The pairs are indexes into names, so {1, 0} puts the first name on the second's list. The
    // first AddContact that fails makes the result empty.
    for (const auto &[owner, contact] : lists)
        if (!m_server->AddContact(names.at(owner), names.at(contact)))
            return {};
    return names;
}

void TestServerPresence::loginAndLogoutReachWatchers()
{
    // Only bob has a list, holding alice and dave; alice lists nobody, so the test watches from
    // bob's side only.
    const QStringList names = NewMembers({"alice", "bob", "dave"}, {{1, 0}, {1, 2}});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1], dave = names[2];

    TestClient watcher(m_server->TextPort());
    QVERIFY(watcher.LogInWithList(bob, kPassword));
    // A member's own row comes first in its online group; the others stay offline until they log
    // in.
    QCOMPARE(watcher.View.OnlineNames(), QStringList{bob});
    QCOMPARE(watcher.View.Offline, (QStringList{alice, dave}));

    TestClient member(m_server->TextPort());
    const std::optional<WireMessage> login = member.LogIn(alice, kPassword);
    // login is dereferenced without a check, so a missing answer ends the test here instead of at
    // a later comparison.
    QCOMPARE(login->Field(1), QString("OK"));
    QVERIFY(watcher.Sync());
    // A member who comes online is appended after the rows already shown, and it leaves the
    // offline group.
    QCOMPARE(watcher.View.OnlineNames(), (QStringList{bob, alice}));
    QCOMPARE(watcher.View.Offline, QStringList{dave});
    const std::optional<WireMessage> online = watcher.Next(u"OnLine");
    QVERIFY(online);
    // The OnLine relay must carry the member's colour and user id in fields 9 and 13, copied from
    // fields 8 and 19 of the member's own login answer.
    QCOMPARE(online->Field(9), login->Field(8));   // colour
    QCOMPARE(online->Field(13), login->Field(19)); // user id

    // The link is lost, not closed politely: the watcher sees the member offline.
    member.Link.Socket->abort();
    // qWaitFor polls for up to 10 seconds, because the server only learns of the lost link from
    // the socket, and no Sync request from the member can mark that point.
    QVERIFY(QTest::qWaitFor([&] { return watcher.View.Offline.contains(alice); }, 10000));
    QVERIFY(watcher.Sync());
    QCOMPARE(watcher.View.OnlineNames(), QStringList{bob});
    // The member who dropped out is appended after dave, not put back in alphabetical order.
    QCOMPARE(watcher.View.Offline, (QStringList{dave, alice}));
}

void TestServerPresence::presenceChoices_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("row");       // the member's row at a watcher; empty: in the offline group
    QTest::addColumn<QString>("rowStatus"); // as drawn
    QTest::addColumn<QString>("ownRow");    // the member's own row in its own client
    QTest::addColumn<QString>("ownStatus");
    QTest::addColumn<QString>("statusBox");

    // Each row gives the steps, then alice's row and drawn status at a watcher, her own row and
    // status, and her own status box.
    QTest::newRow("away") << QStringList{"away"} << "M"
                          << "AWAY"
                          << "M"
                          << "AWAY"
                          << "";
    QTest::newRow("do not disturb") << QStringList{"dnd"} << "M"
                                    << "DND"
                                    << "M"
                                    << "DND"
                                    << "";
    // Invisible shows the member offline to others, while her own client draws INV.
    QTest::newRow("invisible") << QStringList{"invisible"} << ""
                               << ""
                               << "M"
                               << "INV"
                               << "";
    // Going online again after invisible must bring the row back into the watchers' online group.
    QTest::newRow("invisible, then online") << QStringList{"invisible", "online"} << "M"
                                            << "ONLINE"
                                            << "M"
                                            << "ONLINE"
                                            << "";
    QTest::newRow("away, then online") << QStringList{"away", "online"} << "M"
                                       << "ONLINE"
                                       << "M"
                                       << "ONLINE"
                                       << "";
    // A message shows in her row everywhere and in her own status box, while her own status stays
    // empty.
    QTest::newRow("status message") << QStringList{"message:hello"} << "M[hello]"
                                    << "ONLINE"
                                    << "M[hello]"
                                    << ""
                                    << "[hello]";
    // reset drops the message, so the bracketed part goes from every row.
    QTest::newRow("message, then reset") << QStringList{"message:hello", "reset"} << "M"
                                         << "ONLINE"
                                         << "M"
                                         << ""
                                         << "";
    QTest::newRow("message changed") << QStringList{"message:hello", "message:bye"} << "M[bye]"
                                     << "ONLINE"
                                     << "M[bye]"
                                     << ""
                                     << "[bye]";
    QTest::newRow("room shown") << QStringList{"room:Lobby"} << "M[:Lobby]"
                                << "ONLINE"
                                << "M[:Lobby]"
                                << ""
                                << "[:Lobby]";
    QTest::newRow("message while away") << QStringList{"away", "message:brb"} << "M[brb]"
                                        << "AWAY"
                                        << "M[brb]"
                                        << "AWAY"
                                        << "[brb]";
    // A message set while invisible reaches only the member's own client; watchers still see her
    // offline.
    QTest::newRow("message while invisible stays hidden") << QStringList{"invisible", "message:hello"} << ""
                                                          << ""
                                                          << "M[hello]"
                                                          << "INV"
                                                          << "[hello]";
    // Brackets inside the text are removed before the row is built: "a]b[c" shows as "[abc]".
    QTest::newRow("brackets inside a message are dropped") << QStringList{"message:a]b[c"} << "M[abc]"
                                                           << "ONLINE"
                                                           << "M[abc]"
                                                           << ""
                                                           << "[abc]";
}

void TestServerPresence::presenceChoices()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, row);
    QFETCH(QString, rowStatus);
    QFETCH(QString, ownRow);
    QFETCH(QString, ownStatus);
    QFETCH(QString, statusBox);

    // bob and carol both list alice: bob watches while the steps are sent, and carol logs in only
    // afterwards.
    const QStringList names = NewMembers({"alice", "bob", "carol"}, {{1, 0}, {2, 0}});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1], carol = names[2];
    // Each "M" in the expected rows becomes alice's name for this round, for example "M[hello]"
    // becomes her name followed by "[hello]".
    row.replace("M", alice);
    ownRow.replace("M", alice);

    TestClient watcher(m_server->TextPort());
    QVERIFY(watcher.LogInWithList(bob, kPassword));
    TestClient member(m_server->TextPort());
    QCOMPARE(member.LogIn(alice, kPassword)->Field(1), QString("OK"));

    // All requests go out without waiting; the two Syncs below are what let the changes arrive
    // before the checks.
    Choose(member, alice, steps);
    QVERIFY(member.Sync());
    QVERIFY(watcher.Sync());

    // In her own view, her row is the first online row, and it carries any message text.
    QCOMPARE(member.View.Online.first().Name, ownRow);
    QCOMPARE(member.View.Online.first().Status, ownStatus);
    QCOMPARE(member.View.StatusBox, statusBox);

    // A member who was watching, and one who logs in afterwards, see the same.
    TestClient later(m_server->TextPort());
    QVERIFY(later.LogInWithList(carol, kPassword));
    // Both kinds of viewer must agree: one got the changes as they were relayed, the other got the
    // final state in its login list.
    for (const TestClient *seen : {&watcher, &later}) {
        QCOMPARE(RowOf(seen->View, alice), row);
        if (row.isEmpty()) {
            QCOMPARE(seen->View.Offline, QStringList{alice});
        } else {
            QCOMPARE(Drawn(seen->View.StatusOf(row)), rowStatus);
            QVERIFY(seen->View.Offline.isEmpty());
        }
        // The online group holds the viewer's own row, plus alice's row when she is shown online.
        QCOMPARE(seen->View.Online.size(), row.isEmpty() ? 1 : 2);
        QCOMPARE(seen->View.StatusBox, QString()); // a watcher's own box is its own
    }
}

void TestServerPresence::namesThatBeginAlikeStayApart()
{
    // The client finds a row for a status change by prefix: "sam" would match
    // "samuel" if the server named rows any other way than exactly.
    ++m_round;
    // Round 5, for example, gives "sam5" and "sam5uel", so the shorter name is a prefix of the
    // longer.
    const QString sam = QString("sam%1").arg(m_round), samuel = QString("sam%1uel").arg(m_round);
    const QString watcherName = QString("watcher%1").arg(m_round);
    // The accounts are imported directly, as tab-separated name and password lines, because
    // NewMembers would append the round number after the whole base and the shorter name would no
    // longer be a prefix of the longer.
    QCOMPARE(m_server
                 ->Admin({"account", "import"}, (sam + "\t" + kPassword + "\n" + samuel + "\t" + kPassword +
                                                 "\n" + watcherName + "\t" + kPassword + "\n")
                                                    .toUtf8())
                 .ExitCode,
             0);
    QVERIFY(m_server->AddContact(watcherName, sam));
    QVERIFY(m_server->AddContact(watcherName, samuel));

    TestClient watcher(m_server->TextPort());
    QVERIFY(watcher.LogInWithList(watcherName, kPassword));
    TestClient longer(m_server->TextPort());
    // samuel logs in first, so its row comes before sam's, where a search by prefix from the top
    // would find it first.
    QCOMPARE(longer.LogIn(samuel, kPassword)->Field(1), QString("OK"));
    TestClient shorter(m_server->TextPort());
    QCOMPARE(shorter.LogIn(sam, kPassword)->Field(1), QString("OK"));
    QVERIFY(watcher.Sync());
    QCOMPARE(watcher.View.OnlineNames(), (QStringList{watcherName, samuel, sam}));

    Choose(shorter, sam, {"message:hi"});
    QVERIFY(shorter.Sync());
    QVERIFY(watcher.Sync());
    // Only sam's row gains the message; samuel's row must keep its plain name.
    QCOMPARE(watcher.View.OnlineNames(), (QStringList{watcherName, samuel, sam + "[hi]"}));

    Choose(shorter, sam, {"reset"});
    QVERIFY(shorter.Sync());
    QVERIFY(watcher.Sync());
    QCOMPARE(watcher.View.OnlineNames(), (QStringList{watcherName, samuel, sam}));
}

void TestServerPresence::contactListAnswers()
{
    // owner lists: plain (online), talker (online with a message), hidden (invisible),
    // away (online, away), absent (offline).
    const QStringList names = NewMembers({"owner", "plain", "talker", "hidden", "away", "absent"},
                                         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}});
    QVERIFY(!names.isEmpty());
    const QString owner = names[0];

    TestClient plain(m_server->TextPort());
    QCOMPARE(plain.LogIn(names[1], kPassword)->Field(1), QString("OK"));
    TestClient talker(m_server->TextPort());
    QCOMPARE(talker.LogIn(names[2], kPassword)->Field(1), QString("OK"));
    Choose(talker, names[2], {"message:busy"});
    TestClient hidden(m_server->TextPort());
    QCOMPARE(hidden.LogIn(names[3], kPassword)->Field(1), QString("OK"));
    Choose(hidden, names[3], {"invisible"});
    TestClient away(m_server->TextPort());
    QCOMPARE(away.LogIn(names[4], kPassword)->Field(1), QString("OK"));
    Choose(away, names[4], {"away"});
    for (TestClient *client : {&plain, &talker, &hidden, &away})
        QVERIFY(client->Sync());

    TestClient client(m_server->TextPort());
    QCOMPARE(client.LogIn(owner, kPassword)->Field(1), QString("OK"));
    // What a client keeps from before it lost its link: offline rows of everyone.
    client.View.Offline = {names[1], names[2], names[3], names[4], names[5]};
    // Both requests go out in one write, together, as the client asks for its list.
    client.SendText(BuildWireMessage(u"GetAllOnLine", {owner}) + BuildWireMessage(u"GetCList", {owner}));
    QVERIFY(client.Sync());

    // Contacts come in the order of their names; the kept offline rows of those now
    // online are gone.
    QCOMPARE(client.View.OnlineNames(), (QStringList{owner, names[4], names[1], names[2] + "[busy]"}));
    // The away contact's row stays in the online group, with AWAY as its status.
    QCOMPARE(client.View.StatusOf(names[4]), QString("AWAY"));
    // The invisible member stays offline here, like the member who never logged in; both kept rows
    // survive, in their original order.
    QCOMPARE(client.View.Offline, (QStringList{names[3], names[5]}));

    // Offline rows carry the user id.
    const QString list = m_server->Admin({"account", "list"}).Out;
    // The admin listing has the user id in the first tab-separated column and the name in the
    // second; absentId stays empty if no line names the member.
    QString absentId;
    for (const QString &line : list.split('\n'))
        if (line.section('\t', 1, 1) == names[5])
            absentId = line.section('\t', 0, 0);
    bool found = false;
    // found keeps the result of the last CLOffLine that names the absent member, so a later one
    // with another id turns it back to false.
    for (const WireMessage &m : client.TakeAll(u"CLOffLine"))
        if (m.Field(1) == names[5])
            found = m.Field(2) == absentId;
    QVERIFY(found);
}

void TestServerPresence::addAndDeleteContacts()
{
    // No contact lists at the start: here the owner builds its list with AddCList over the
    // connection.
    const QStringList names = NewMembers({"owner", "friend", "stranger"}, {});
    QVERIFY(!names.isEmpty());
    const QString owner = names[0], friendName = names[1], stranger = names[2];

    TestClient other(m_server->TextPort());
    QCOMPARE(other.LogIn(friendName, kPassword)->Field(1), QString("OK"));
    Choose(other, friendName, {"message:hi"});
    QVERIFY(other.Sync());

    TestClient client(m_server->TextPort());
    QVERIFY(client.LogInWithList(owner, kPassword));
    client.Send(u"AddCList", {owner, friendName});
    // An unknown name and the owner's own name are both refused; the refusal shows only as a log
    // line, and no row is added.
    client.Send(u"AddCList", {owner, stranger});
    client.Send(u"AddCList", {owner, "nobody-at-all"});
    client.Send(u"AddCList", {owner, owner});
    QVERIFY(client.Sync());
    // The friend is added online with the message set before the add, and the stranger goes to the
    // offline group.
    QCOMPARE(client.View.OnlineNames(), (QStringList{owner, friendName + "[hi]"}));
    QCOMPARE(client.View.Offline, QStringList{stranger});
    QVERIFY(m_server->WaitForLog("refused: AddCList of unknown member \"nobody-at-all\""));
    QVERIFY(m_server->WaitForLog("refused: AddCList of the member itself"));

    // The new contact's changes now reach the owner.
    Choose(other, friendName, {"away"});
    QVERIFY(other.Sync());
    QVERIFY(client.Sync());
    // The row text keeps "[hi]", because the away step sends no message requests and the message
    // stays.
    QCOMPARE(client.View.StatusOf(friendName + "[hi]"), QString("AWAY"));

    // Kept across logins.
    TestClient again(m_server->TextPort());
    // The list the owner built is stored by the server and comes back on the next login.
    QVERIFY(again.LogInWithList(owner, kPassword));
    QCOMPARE(again.View.OnlineNames(), (QStringList{owner, friendName + "[hi]"}));
    QCOMPARE(again.View.Offline, QStringList{stranger});
    QVERIFY(client.WaitDisconnected()); // the second login closed the first

    // Deleting answers with the text the client holds, so the row goes.
    again.Send(u"DelCList", {owner, friendName});
    // After these two deletions the owner's list is empty again.
    again.Send(u"DelCList", {owner, stranger});
    QVERIFY(again.Sync());
    QCOMPARE(again.View.OnlineNames(), QStringList{owner});
    QVERIFY(again.View.Offline.isEmpty());

    // No longer listed: its changes no longer reach the owner.
    again.Clear();
    // Clear dropped everything received so far, so Pending below lists only what arrived after the
    // deletions.
    Choose(other, friendName, {"dnd"});
    QVERIFY(other.Sync());
    QVERIFY(again.Sync());
    // Nothing but R_CLIENT_GETVER is pending, so the friend's dnd change produced no message for
    // the owner.
    QCOMPARE(again.Pending(), QStringList{"R_CLIENT_GETVER"});
    again.Clear();
    again.SendText(BuildWireMessage(u"GetAllOnLine", {owner}) + BuildWireMessage(u"GetCList", {owner}));
    QVERIFY(again.Sync());
    // Asking for the lists again returns no rows either: both contacts are gone from the stored
    // list.
    QCOMPARE(again.Pending(), QStringList{"R_CLIENT_GETVER"});
}

void TestServerPresence::tickerTextsAndOnlineCount()
{
    // The accounts and the two ticker texts are set up through the admin interface before Start.
    ServerProcess server;
    QVERIFY(server.AddAccount("alice", kPassword));
    QVERIFY(server.AddAccount("bob", kPassword));
    QCOMPARE(server.Admin({"ticker", "add", "Welcome to Parlomex"}).ExitCode, 0);
    QCOMPARE(server.Admin({"ticker", "add", "Second text"}).ExitCode, 0);
    QVERIFY(server.Start());

    TestClient first(server.TextPort());
    QCOMPARE(first.LogIn("alice", kPassword)->Field(1), QString("OK"));
    // The count includes the member who asks: 1 for the first login, 2 once the second member is
    // in.
    QCOMPARE(first.Next(u"RGetUsersOnlineCount")->Field(1), QString("1"));
    TestClient second(server.TextPort());
    QCOMPARE(second.LogIn("bob", kPassword)->Field(1), QString("OK"));
    QCOMPARE(second.Next(u"RGetUsersOnlineCount")->Field(1), QString("2"));

    // Asked again whenever the ticker has shown all it has: all of them, in order.
    for (int round = 0; round < 2; ++round) {
        // Each round asks anew, and each answer must again hold both texts in the order they were
        // added, not what is left after the first round.
        second.Send(u"GetBInfo", {"bob"});
        QVERIFY(second.Sync());
        QStringList texts;
        for (const WireMessage &m : second.TakeAll(u"RGetBInfo"))
            texts << m.Field(1);
        QCOMPARE(texts, (QStringList{"Welcome to Parlomex", "Second text"}));
    }

    // Public details of another member, for the room's "View Profile".
    second.Send(u"GetUserIdDColor", {"ALICE"});
    // The lookup is made with "ALICE" in capitals, and the answer's first field is the stored
    // lower-case name.
    const std::optional<WireMessage> details = second.Next(u"RGetUserIdDColor");
    QVERIFY(details);
    QCOMPARE(details->Field(1), QString("alice"));
    QCOMPARE(details->Field(2), QString("0"));
    QCOMPARE(details->Field(3), QString("1"));
}

QTEST_GUILESS_MAIN(TestServerPresence)
#include "tst_serverpresence.moc"
