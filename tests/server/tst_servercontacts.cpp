/*
 * Exercises the server's contact features over its text protocol. initTestCase makes one running
 * server and one logged-in searcher, and every test shares them. Tests therefore add fresh members
 * through NewMembers, whose names carry a round number, so runs do not clash. Find clears stale
 * RFind answers, sends a filter and a paging text, and returns the answers once Sync succeeds;
 * Names keeps only the names from OK rows. A refused request gets no answer, so tests compare the
 * Refusals log count before and after such a request.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("secret1");

// Field 1 of OK rows gives the status and field 2 the name. A NO row contributes nothing, so an
// unmatched or refused search yields an empty list.
QStringList Names(const QList<WireMessage> &rows)
{
    QStringList names;
    for (const WireMessage &row : rows)
        if (row.Field(1) == u"OK")
            names << row.Field(2);
    return names;
}

} // namespace

// Searching, blocking, privacy, profiles and saved status messages, against the real
// server.
class TestServerContacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void findFilters_data();
    void findFilters();
    void findRowsAndPaging();
    void findRespectsBlocksAndInvisibility();
    void blockAndUnblock();
    void requestsForAnotherMemberAreRefused_data();
    void requestsForAnotherMemberAreRefused();
    void privacyLevels_data();
    void privacyLevels();
    void profileAnswers();
    void customMessages_data();
    void customMessages();
    void customMessageList();
    void bannersRotate();
    void accountSetChecksItsValues_data();
    void accountSetChecksItsValues();

private:
    // Fresh members without details, named base + a round number.
    QStringList NewMembers(const QStringList &bases);
    // The RFind rows of one search; every row up to the end of the answer.
    QList<WireMessage> Find(TestClient &client, const QString &filter, const QString &paging = {});
    // Counts every "refused: " line the server has logged so far. Callers read the count before a
    // request and wait for it to grow.
    int Refusals() { return m_server->Log().count(QStringLiteral("refused: ")); }

    // Started once in initTestCase and kept running for every test, so accounts made by one test
    // remain visible to the next.
    std::unique_ptr<ServerProcess> m_server;
    // Logged in for the whole run. Searches, and requests aimed at other members, go through this
    // client.
    std::unique_ptr<TestClient> m_searcher;
    QString m_searcherName;
    // Raised by each NewMembers call, so every call, data rows included, gets names not used
    // before.
    int m_round = 0;
};

void TestServerContacts::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    // The only members with sex, age or country: the filters below find among them.
    QVERIFY(m_server->AddAccount("ann", kPassword, {"--sex", "F", "--age", "25", "--country", "92"}));
    QVERIFY(m_server->AddAccount("annie", kPassword, {"--sex", "F", "--age", "31", "--country", "44"}));
    QVERIFY(m_server->AddAccount("andrew", kPassword, {"--sex", "M", "--age", "20"}));
    QVERIFY(m_server->AddAccount("bob", kPassword, {"--sex", "M", "--age", "40", "--country", "92"}));
    // o'neil puts a quote into a stored name, for the doubled-quote filter row.
    QVERIFY(m_server->AddAccount("o'neil", kPassword, {"--sex", "M", "--age", "50", "--country", "353"}));
    // The searcher has no details, so no sex, age or country filter ever returns it.
    QVERIFY(m_server->AddAccount("searcher", kPassword));
    QVERIFY(m_server->Start());
    m_searcherName = QStringLiteral("searcher");
    m_searcher = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(m_searcher->LogInWithList(m_searcherName, kPassword));
}

QStringList TestServerContacts::NewMembers(const QStringList &bases)
{
    // The pre-increment makes the first round 1. The tests treat an empty returned list as
    // failure.
    return m_server->ImportAccounts(bases, QString::number(++m_round), kPassword);
}

QList<WireMessage> TestServerContacts::Find(TestClient &client, const QString &filter, const QString &paging)
{
    // Draining RFind first discards answers left over from earlier requests, so only this search's
    // rows are returned.
    client.TakeAll(u"RFind");
    client.Send(u"Find", {filter, paging});
    // On a failed Sync an empty list comes back, and the caller's size or name checks then fail.
    if (!client.Sync())
        return {};
    return client.TakeAll(u"RFind");
}

void TestServerContacts::findFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("found"); // empty: one RFind "NO"
    QTest::addColumn<bool>("refused");

    // refused defaults to false. Rows with true also wait for a new refusal line in the log.
    auto row = [](const char *name, const QString &filter, const QStringList &found, bool refused = false) {
        QTest::newRow(name) << filter << found << refused;
    };
    // Each form as the find window writes it, plain first and joined after.
    row("name", "Name like 'ann%'", {"ann", "annie"});
    row("name, any letter case", "Name like 'ANN%'", {"ann", "annie"});
    row("sex alone", "Sex = 'M'", {"andrew", "bob", "o'neil"});
    row("lowest age alone", "Age >= '40'", {"bob", "o'neil"});
    // Age bounds are inclusive: 25 matches ann, who is 25.
    row("highest age alone", "Age <= '25'", {"ann", "andrew"});
    row("country alone", "Country = '92'", {"ann", "bob"});
    row("name and sex and age", "Name like 'ann%' and Sex = 'F' and Age>='30'", {"annie"});
    // The bounds 20 and 31 include andrew at 20 and annie at 31.
    row("age range", "Age >= '20' and Age<='31'", {"ann", "annie", "andrew"});
    // Criteria must appear in the order name, sex, lowest age, highest age, country. Each one
    // after the first is joined with and.
    row("all five", "Name like 'a%' and Sex = 'F' and Age>='20' and Age<='30' and Country = '92'", {"ann"});
    row("sex and country", "Sex = 'M' and Country = '92'", {"bob"});
    // A doubled quote inside the value stands for one quote, so the filter finds o'neil.
    row("doubled quote", "Name like 'o''n%'", {"o'neil"});
    row("no match", "Name like 'zz%'", {});
    // Anything else is refused before it reaches the database.
    row("quote ends the value", "Name like 'a' OR 1=1 --%'", {}, true);
    row("or after a value", "Name like 'a%' OR 1=1", {}, true);
    row("or inside a joined form", "Sex = 'M' or Sex = 'F'", {}, true);
    row("semicolon", "Name like 'a%'; DELETE FROM accounts", {}, true);
    row("comment", "Name like 'a%' -- x", {}, true);
    row("block comment", "Sex = 'M'/* */", {}, true);
    row("sub-select", "Name like 'a%' and id IN (SELECT id FROM accounts)", {}, true);
    row("unknown column", "Password like 'a%'", {}, true);
    row("sex other than M or F", "Sex = 'X'", {}, true);
    row("age not digits", "Age >= '2 OR 1'", {}, true);
    row("unclosed quote", "Name like 'ann%", {}, true);
    // A name filter needs its trailing percent; an exact-name form is not one of the accepted
    // shapes.
    row("name without its percent", "Name like 'ann'", {}, true);
    // The joined spelling, which starts with " and ", cannot begin a filter.
    row("joined spelling first", " and Sex = 'M'", {}, true);
    // After and, the age must be written Age>='20' without blanks, as in the joined rows above.
    // The spaced form is accepted only when age is the first criterion.
    row("plain spelling later", "Sex = 'M' and Age >= '20'", {}, true);
    row("out of order", "Age >= '20' and Sex = 'M'", {}, true);
    row("criterion twice", "Sex = 'M' and Sex = 'F'", {}, true);
    row("name later", "Sex = 'M' and Name like 'a%'", {}, true);
    row("empty", "", {}, true);
}

// An empty found column expects exactly one RFind row holding NO, which is also how a refused
// filter is answered. Only the growth in the log's refusal count tells a refusal apart from a
// search that matched nothing.
void TestServerContacts::findFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, found);
    QFETCH(bool, refused);

    const int refusalsBefore = Refusals();
    const QList<WireMessage> rows = Find(*m_searcher, filter);
    if (found.isEmpty()) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().Field(1), QString("NO"));
    } else {
        QCOMPARE(Names(rows), found);
    }
    if (refused)
        QVERIFY(QTest::qWaitFor([&] { return Refusals() > refusalsBefore; }, 5000));
    // Nothing a hostile filter said has changed the accounts.
    QCOMPARE(Names(Find(*m_searcher, "Sex = 'F'")), (QStringList{"ann", "annie"}));
}

void TestServerContacts::findRowsAndPaging()
{
    // Fields 1 to 6 of a row are status, name, country, sex, age and online state. Field 7 is the
    // paging text used below for the next page.
    const QList<WireMessage> bob = Find(*m_searcher, "Name like 'bob%'");
    QCOMPARE(bob.size(), 1);
    QStringList fields;
    for (int i = 1; i <= 6; ++i)
        fields << bob[0].Field(i);
    QCOMPARE(fields, (QStringList{"OK", "bob", "92", "M", "40", "OFFLINE"}));

    QStringList bases;
    // The bases run page00x to page54x. Zero padding keeps alphabetic order equal to creation
    // order, and the x keeps the index apart from the round number added after it.
    for (int i = 0; i < 55; ++i)
        bases << QStringLiteral("page%1x").arg(i, 2, 10, QChar('0'));
    const QStringList names = NewMembers(bases);
    QVERIFY(!names.isEmpty());

    const QList<WireMessage> first = Find(*m_searcher, "Name like 'page%'");
    // A page holds 50 rows: 55 members split into 50 and then 5, and a third request past the end
    // gets a single NO.
    QCOMPARE(Names(first), names.mid(0, 50));
    const QList<WireMessage> second = Find(*m_searcher, "Name like 'page%'", first.last().Field(7));
    QCOMPARE(Names(second), names.mid(50));
    const QList<WireMessage> after = Find(*m_searcher, "Name like 'page%'", second.last().Field(7));
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].Field(1), QString("NO"));
    // A paging text the server did not write starts from the beginning.
    QCOMPARE(Names(Find(*m_searcher, "Name like 'page%'", "x' OR 1=1")), names.mid(0, 50));
}

void TestServerContacts::findRespectsBlocksAndInvisibility()
{
    const QStringList names = NewMembers({"hider", "blocker"});
    QVERIFY(!names.isEmpty());
    const QString hider = names[0], blocker = names[1];
    // The first five letters are "hider". This test runs once, so only one member matches.
    const QString filter = QStringLiteral("Name like '%1%'").arg(hider.left(5));

    TestClient member(m_server->TextPort());
    QVERIFY(member.LogInWithList(hider, kPassword));
    QList<WireMessage> rows = Find(*m_searcher, filter);
    QCOMPARE(Names(rows), QStringList{hider});
    QCOMPARE(rows[0].Field(6), QString("ONLINE"));

    // After do-not-disturb, offline and invisible, the member is still found but listed as
    // OFFLINE, so its state is hidden while the member is not.
    member.Send(u"addDntDistrubStatus", {hider, "1"});
    member.Send(u"makeOfflineStatus", {hider});
    member.Send(u"SET_STATUS", {hider, "INVISIBLE"});
    QVERIFY(member.Sync());
    rows = Find(*m_searcher, filter);
    QCOMPARE(Names(rows), QStringList{hider});
    QCOMPARE(rows[0].Field(6), QString("OFFLINE"));

    // A member who has blocked the searcher is not found by it; others still find it.
    TestClient other(m_server->TextPort());
    QVERIFY(other.LogInWithList(blocker, kPassword));
    const QString blockerFilter = QStringLiteral("Name like '%1%'").arg(blocker);
    QCOMPARE(Names(Find(*m_searcher, blockerFilter)), QStringList{blocker});
    other.Send(u"RAddBlockUsers", {blocker, m_searcherName});
    // Waiting for the answer ensures the block is in place before the searcher searches again.
    QVERIFY(other.Next(u"RAddBlockUser"));
    QCOMPARE(Find(*m_searcher, blockerFilter).first().Field(1), QString("NO"));
    // member, the hider, still finds the blocker, so the block covers only the searcher.
    QCOMPARE(Names(Find(member, blockerFilter)), QStringList{blocker});
}

void TestServerContacts::blockAndUnblock()
{
    const QStringList names = NewMembers({"owner", "pest", "noisy"});
    QVERIFY(!names.isEmpty());
    const QString owner = names[0], pest = names[1], noisy = names[2];
    TestClient client(m_server->TextPort());
    QVERIFY(client.LogInWithList(owner, kPassword));

    // The upper-case spelling still resolves to pest, and the answer gives the stored spelling.
    client.Send(u"RAddBlockUsers", {owner, pest.toUpper()});
    std::optional<WireMessage> answer = client.Next(u"RAddBlockUser");
    QVERIFY(answer);
    QCOMPARE(answer->Field(2), pest); // the name as the member spelled it
    client.Send(u"RAddBUsers", {owner, noisy});
    answer = client.Next(u"RAddBUser");
    QVERIFY(answer);
    QCOMPARE(answer->Field(2), noisy);

    // Drains stale answers first, so the list holds only this request's rows. Sync's result is
    // ignored because the comparisons catch a missing answer.
    auto blocked = [&] {
        client.TakeAll(u"RGetBlockUserList");
        client.Send(u"GetBlockUserList", {owner});
        (void)client.Sync();
        QStringList list;
        for (const WireMessage &m : client.TakeAll(u"RGetBlockUserList"))
            list << m.Field(1);
        return list;
    };
    // pest was blocked first, yet the list comes back as noisy, pest, which is alphabetic order.
    // Muting with RAddBUsers lands on the same list.
    QCOMPARE(blocked(), (QStringList{noisy, pest}));

    // Blocking twice keeps one entry; the member itself and unknown names are refused.
    client.Send(u"RAddBlockUsers", {owner, pest});
    QVERIFY(client.Next(u"RAddBlockUser"));
    const int refusalsBefore = Refusals();
    client.Send(u"RAddBlockUsers", {owner, owner});
    client.Send(u"RAddBlockUsers", {owner, "nobody-at-all"});
    QVERIFY(client.Sync());
    // The duplicate block was answered. The self-block and the unknown name get no answer at all,
    // only two refusal lines in the log.
    QVERIFY(!client.Pending().contains("RAddBlockUser"));
    QVERIFY(QTest::qWaitFor([&] { return Refusals() >= refusalsBefore + 2; }, 5000));
    QCOMPARE(blocked(), (QStringList{noisy, pest}));

    client.Send(u"RDelBLists", {owner, pest});
    answer = client.Next(u"RDelBList");
    QVERIFY(answer);
    QCOMPARE(answer->Field(1), pest);
    QCOMPARE(blocked(), QStringList{noisy});

    // The list is kept across logins.
    TestClient again(m_server->TextPort());
    // The first connection is dropped before the new login, so the list must come from the
    // server's store, not from a live session.
    client.Link.Socket->abort();
    QVERIFY(again.LogInWithList(owner, kPassword));
    again.Send(u"GetBlockUserList", {owner});
    answer = again.Next(u"RGetBlockUserList");
    QVERIFY(answer);
    QCOMPARE(answer->Field(1), noisy);
}

void TestServerContacts::requestsForAnotherMemberAreRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::newRow("block") << "RAddBlockUsers"
                           << "RAddBlockUser";
    QTest::newRow("mute") << "RAddBUsers"
                          << "RAddBUser";
    QTest::newRow("unblock") << "RDelBLists"
                             << "RDelBList";
    QTest::newRow("block list") << "GetBlockUserList"
                                << "RGetBlockUserList";
    QTest::newRow("privacy asked") << "getprivarcyOption"
                                   << "showprivarcyOption";
    QTest::newRow("custom message made") << "MakeCustomMessage"
                                         << "RMakeCustomMessage";
    QTest::newRow("custom messages listed") << "GetCustomMessage"
                                            << "RGetCustomMessage";
}

// The searcher sends each command naming the victim as the acting member. The server must neither
// answer nor act, only log a refusal. The victim's block of bob must also remain.
void TestServerContacts::requestsForAnotherMemberAreRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    const QStringList names = NewMembers({"victim"});
    QVERIFY(!names.isEmpty());
    // Something for each request to act on, made by the victim itself.
    TestClient victim(m_server->TextPort());
    QVERIFY(victim.LogInWithList(names[0], kPassword));
    victim.Send(u"RAddBlockUsers", {names[0], "bob"});
    victim.Send(u"MakeCustomMessage", {names[0], "Gone fishing"});
    QVERIFY(victim.Next(u"RMakeCustomMessage"));

    const int refusalsBefore = Refusals();
    m_searcher->Send(command, {names[0], "bob"});
    QVERIFY(m_searcher->Sync());
    QVERIFY(!m_searcher->Pending().contains(answer));
    QVERIFY(QTest::qWaitFor([&] { return Refusals() > refusalsBefore; }, 5000));
    victim.Send(u"GetBlockUserList", {names[0]});
    const std::optional<WireMessage> list = victim.Next(u"RGetBlockUserList");
    QVERIFY(list);
    // bob still heading the victim's block list shows that even the unblock row changed nothing.
    QCOMPARE(list->Field(1), QString("bob"));
}

void TestServerContacts::privacyLevels_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("stored");
    QTest::newRow("all") << "0"
                         << "0";
    QTest::newRow("list for invitations and files") << "1"
                                                    << "1";
    QTest::newRow("list only") << "2"
                               << "2";
    // Only levels 0 to 2 are stored. Anything else leaves the previous value, which each row sets
    // to 2 just before.
    QTest::newRow("unknown level keeps the old") << "3"
                                                 << "2";
    QTest::newRow("not a number keeps the old") << "x"
                                                << "2";
}

// The account is shared by all rows and made on first use. Each row resets the level to 2, sets
// its own level, then reads it back through a new login, so the value must have been stored.
void TestServerContacts::privacyLevels()
{
    QFETCH(QString, level);
    QFETCH(QString, stored);
    const QString me = QStringLiteral("privacy");
    // Searching for the name wrapped in tabs avoids matching other names that merely contain
    // privacy.
    if (!m_server->Admin({"account", "list"}).Out.contains("\tprivacy\t"))
        QVERIFY(m_server->AddAccount(me, kPassword));
    {
        TestClient client(m_server->TextPort());
        QVERIFY(client.LogInWithList(me, kPassword));
        client.Send(u"getprivarcyOption", {me});
        QVERIFY(client.Next(u"showprivarcyOption"));
        client.Send(u"privarcyOption", {me, "2"});
        client.Send(u"privarcyOption", {me, level});
        QVERIFY(client.Sync());
    }
    TestClient client(m_server->TextPort());
    QVERIFY(client.LogInWithList(me, kPassword));
    client.Send(u"getprivarcyOption", {me});
    const std::optional<WireMessage> shown = client.Next(u"showprivarcyOption");
    QVERIFY(shown);
    QCOMPARE(shown->Field(1), stored);
}

void TestServerContacts::profileAnswers()
{
    // The online contact's "View Profile": one envelope, one answer.
    m_searcher->SendText(BuildWireMessage(u"GetInfo", {"bob"}) + BuildWireMessage(u"GetPhoto", {"bob"}));
    QVERIFY(m_searcher->Sync());
    QCOMPARE(m_searcher->TakeAll(u"RGetInfo").size(), 1);
    // A contact row with a status message names the member before the bracket.
    m_searcher->Send(u"GetInfo", {"bob[gone fishing]"});
    QVERIFY(m_searcher->Sync());
    QCOMPARE(m_searcher->TakeAll(u"RGetInfo").size(), 1);

    const int refusalsBefore = Refusals();
    // An unknown member gets no RGetInfo, only a refusal line in the log.
    m_searcher->Send(u"GetInfo", {"nobody-at-all"});
    QVERIFY(m_searcher->Sync());
    QVERIFY(m_searcher->TakeAll(u"RGetInfo").isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return Refusals() > refusalsBefore; }, 5000));
}

void TestServerContacts::customMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("letters and blanks") << "Gone fishing" << true;
    // Room words are refused only at the start, and in any letter case, as the ROOM lobby row
    // shows.
    QTest::newRow("the room words later") << "Now I am in the room" << true;
    QTest::newRow("dash") << "back in 5-10" << false;
    QTest::newRow("room words first") << "i am in the ROOM lobby" << false;
    QTest::newRow("do not disturb") << "please donot distrub me" << false;
    QTest::newRow("away") << "Away now" << false;
    QTest::newRow("opening bracket") << "[fake" << false;
    QTest::newRow("closing bracket") << "fake]" << false;
    QTest::newRow("blank") << "   " << false;
    // 101 characters, one over a limit of 100.
    QTest::newRow("too long") << QString(101, 'a') << false;
    QTest::newRow("control character") << "line\rbreak" << false;
}

// A refused text is answered with RSysShowMsg instead of RMakeCustomMessage. Nothing is stored, so
// GetCustomMessage returns no row for this fresh member.
void TestServerContacts::customMessages()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const QStringList names = NewMembers({"custom"});
    QVERIFY(!names.isEmpty());
    TestClient client(m_server->TextPort());
    QVERIFY(client.LogInWithList(names[0], kPassword));

    client.Send(u"MakeCustomMessage", {names[0], text});
    QVERIFY(client.Sync());
    QCOMPARE(client.TakeAll(u"RMakeCustomMessage").size(), accepted ? 1 : 0);
    QCOMPARE(client.TakeAll(u"RSysShowMsg").size(), accepted ? 0 : 1);
    client.Send(u"GetCustomMessage", {names[0]});
    QVERIFY(client.Sync());
    QCOMPARE(client.TakeAll(u"RGetCustomMessage").size(), accepted ? 1 : 0);
}

void TestServerContacts::customMessageList()
{
    const QStringList names = NewMembers({"lister"});
    QVERIFY(!names.isEmpty());
    const QString me = names[0];
    TestClient client(m_server->TextPort());
    QVERIFY(client.LogInWithList(me, kPassword));
    auto listed = [&] {
        client.Send(u"GetCustomMessage", {me});
        (void)client.Sync();
        QStringList texts;
        for (const WireMessage &m : client.TakeAll(u"RGetCustomMessage"))
            texts << m.Field(1);
        return texts;
    };
    // Every one of the four sends is acknowledged. The blanks around "  Lunch  " are dropped and
    // the later "Lunch" adds nothing, so the list keeps three texts in the order first added.
    // Quotes inside a text survive.
    for (const char *text : {"  Lunch  ", "Gym", "Lunch", "At the 'office'"})
        client.Send(u"MakeCustomMessage", {me, text});
    QVERIFY(client.Sync());
    QCOMPARE(client.TakeAll(u"RMakeCustomMessage").size(), 4);
    QCOMPARE(listed(), (QStringList{"Lunch", "Gym", "At the 'office'"}));

    client.Send(u"removeCustomMessage", {me, "Gym"});
    QCOMPARE(listed(), (QStringList{"Lunch", "At the 'office'"}));

    // Kept on the server: another login sees the same list.
    TestClient again(m_server->TextPort());
    // The first connection is dropped before the new login, so the two texts must come from the
    // server's store.
    client.Link.Socket->abort();
    QVERIFY(again.LogInWithList(me, kPassword));
    again.Send(u"GetCustomMessage", {me});
    QVERIFY(again.Sync());
    QCOMPARE(again.TakeAll(u"RGetCustomMessage").size(), 2);
}

void TestServerContacts::bannersRotate()
{
    // With no banner added yet, the request gets no answer at all.
    m_searcher->Send(u"GetBanner", {"0", "Add Buddy Window", "Buddy Form"});
    QVERIFY(m_searcher->Sync());
    QVERIFY(m_searcher->TakeAll(u"addBuddyBanner").isEmpty()); // none yet

    QCOMPARE(m_server->Admin({"banner", "add", "First banner", "--seconds", "30"}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"banner", "add", "Second banner"}).ExitCode, 0);
    // A negative --seconds is refused, so only two banners exist.
    QCOMPARE(m_server->Admin({"banner", "add", "Bad", "--seconds", "-1"}).ExitCode, 1);

    QStringList seen;
    QString id = QStringLiteral("0");
    // Each request passes the id from the last answer's field 2, and field 4 is the seconds: 0
    // when --seconds was not given. With two banners, the third request wraps back to the first.
    for (int i = 0; i < 3; ++i) {
        m_searcher->Send(u"GetBanner", {id, "Add Buddy Window", "Add Buddy"});
        const std::optional<WireMessage> banner = m_searcher->Next(u"addBuddyBanner");
        QVERIFY(banner);
        seen << banner->Field(1) + '/' + banner->Field(4);
        id = banner->Field(2);
    }
    QCOMPARE(seen, (QStringList{"First banner/30", "Second banner/0", "First banner/30"}));
}

void TestServerContacts::accountSetChecksItsValues_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("listed"); // the account list's line afterwards
    // Sex given as f is listed as F.
    QTest::newRow("all three") << QStringList{"--country", "44", "--sex", "f", "--age", "33"} << 0
                               << "\t44\tF\t33";
    QTest::newRow("only the age") << QStringList{"--age", "34"} << 0 << "\t44\tF\t34";
    // From this row on, the values must stay at 44, F and 34 from the row before, since a refused
    // set changes nothing.
    QTest::newRow("bad sex") << QStringList{"--sex", "X"} << 1 << "\t44\tF\t34";
    QTest::newRow("bad age") << QStringList{"--age", "200"} << 1 << "\t44\tF\t34";
    QTest::newRow("bad country") << QStringList{"--country", "1; DROP"} << 1 << "\t44\tF\t34";
}

// The settable account persists across rows, so the rows depend on running in order. The list line
// is matched with level 0 right after the name.
void TestServerContacts::accountSetChecksItsValues()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, listed);
    const QString name = QStringLiteral("settable");
    // Searching for the name wrapped in tabs makes only this exact account count as already made.
    if (!m_server->Admin({"account", "list"}).Out.contains("\tsettable\t"))
        QVERIFY(m_server->AddAccount(name, kPassword));
    QCOMPARE(m_server->Admin(QStringList{"account", "set", name} + options).ExitCode, exitCode);
    const QString list = m_server->Admin({"account", "list"}).Out;
    QVERIFY2(list.contains("\tsettable\t0" + listed + '\n'), qPrintable(list));
}

QTEST_GUILESS_MAIN(TestServerContacts)
#include "tst_servercontacts.moc"
