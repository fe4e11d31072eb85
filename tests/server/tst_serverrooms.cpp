/*
 * Tests the room features of one running parlomexd through its text protocol, with a few tests
 * starting a server of their own. initTestCase configures the shared ServerProcess, seeds its
 * directory, adds the tests' own rooms with administration commands and only then starts it. Each
 * test makes fresh members through NewMember and drives them with TestClient's Send, Next, Sync,
 * Pending and TakeAll, comparing answer fields by position. Rows and Arrivals turn taken messages
 * into plain lists. Directory changes made while the server runs are observed by counting the
 * reload line in the server's log, through Reloads and WaitForReload.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Every account in these tests, imported or added, gets this password, and every login uses it.
const QString kPassword = QStringLiteral("secret1");
// Equals the rooms/message_burst setting. chatRateIsBoundedPerMember sends kBurst + 1 messages and
// expects exactly kBurst to be relayed: with 4, messages "0" to "3" pass and "4" is refused.
constexpr int kBurst = 4;
// Equals rooms/max_picture_bytes. The "picture too large" refusal row sends kMaxPicture + 1 = 1001
// characters in the picture field.
constexpr int kMaxPicture = 1000;

// The client's fixed category tree: every top-level node but "Favorites", in order, and
// its children. The seed must give each child a sub-category that the client attaches
// to it: the first child whose text occurs inside the server's name is the target, and
// the client finds a sub-category's row by its name alone.
const QList<QPair<QString, QStringList>> &ClientTree()
{
    // A function-local static, built on the first call and kept. Its order matters:
    // seedMatchesTheClientsTree compares the c-th category the server lists with the c-th entry
    // here.
    static const QList<QPair<QString, QStringList>> tree{
        {"All Help Rooms", {"All Help Rooms", "Staff Help"}},
        {"Africa", {"Chad", "Eritrea", "Ethiopia", "Ghana", "Mozambique", "Nigeria", "Senegal", "Sodan", "Somalia",
                    "South Africa", "Zaire", "Zimbabwe", "Other"}},
        {"Art & Entertainment", {"Books", "Movies", "Music", "Other"}},
        {"Asia , Pacific , Australia",
         {"Afghanistan", "Australia", "Bangladesh", "Cambodia", "China", "Hong Kong", "India", "Indonesia", "Iran",
          "Japan", "Kazakhstan", "Malaysia", "New Zealand", "North Korea", "Pakistan", "Philippines", "Singapora",
          "South Korea", "Taiwan", "Thailand", "Other"}},
        {"Business & Finance", {"Day Traders", "Investments", "Small Business", "Stocks & Bonds", "Other"}},
        {"Central & South America", {"Argentina", "Bolivia", "Brazil", "Colombia", "Costa Rica", "Mexico", "Panama",
                                     "Paraguay", "Peru", "Venezuela", "Other"}},
        {"Computer & Technology", {"Computer Advice", "Computer Help", "Internet Help", "Other"}},
        {"Education", {"Colleges", "Languages", "Students", "Universities", "Other"}},
        {"Europe", {"Albania", "Bosnia - Herzegovina", "Croatia", "Denmark", "France", "Germany", "Greece", "Hungary",
                    "Ireland", "Italy", "Mecedonia", "Netherlands", "Poland", "Portugal", "Romania", "Russia", "Serbia",
                    "Switzerland", "Turky", "United Kingdom", "Other"}},
        {"Family & Community", {"Parenting", "Other"}},
        {"Friends , Love & Romance", {"20s", "30s", "40s", "50s", "Divorced", "Flirting", "International",
                                      "Just Friends", "Seniors", "Teen (No Adult)", "Other"}},
        {"Games", {"Parlomex Games", "Video Games", "Other"}},
        {"Middle East", {"Algeria", "Bahrain", "Egypt", "Iraq", "Jordan", "Kuwait", "Lebanon", "Libya", "Morocco",
                         "Oman", "Palestine", "Qatar", "Saudia Arabia", "Syria", "Tunisia", "United Arab Emirates",
                         "Yemen", "Other"}},
        {"Music", {"Classic", "Country", "Dance", "Jazz", "Karaoke", "Love Music", "Other"}},
        {"Public private Rooms", {"Judaism", "Private Rooms"}},
        {"Religions & Spirituality", {"Astrology", "Buddhism", "Christianity", "Hindu", "Islam", "Other"}},
        {"Radio & TV Stations", {"FM Radio", "Shows TV", "Comedy", "Other"}},
        {"Sports and Recreational Hobbies", {"American Football", "Football", "Other"}},
        {"United States & Canada", {"Arizona", "Arkansas", "California", "Florida", "Michigan", "Louisiana",
                                    "New Mexico", "New York", "Ohio", "Texas", "Montana", "Missouri", "Nebraska",
                                    "Ontario", "Other"}},
        {"Vietnam", {"Friends , Love and Romance", "Religion", "Sports", "Other"}},
    };
    // The reference stays valid for the whole run because the list is static.
    return tree;
}

// The messages of one command, taken, each as its fields.
QList<QStringList> Rows(TestClient &client, QStringView command)
{
    // WireMessage fields are numbered from 1, so element i - 1 of each row is Field(i). For
    // example, a row's value(2) is the message's Field(3).
    QList<QStringList> rows;
    // TakeAll removes the messages from the client's queue, so a later Rows or Next for the same
    // command sees only messages that arrive afterwards.
    for (const WireMessage &m : client.TakeAll(command)) {
        QStringList fields;
        // The bound is inclusive, so all FieldCount fields are copied, from Field(1) up to
        // Field(FieldCount).
        for (int i = 1; i <= m.FieldCount; ++i)
            fields << m.Field(i);
        rows << fields;
    }
    return rows;
}

// The user names of the ChatOnLine messages received and not taken, taken.
QStringList Arrivals(TestClient &client)
{
    QStringList names;
    // Field(1) of a ChatOnLine message is the member's name. Taking the messages also keeps a
    // later Pending from listing them.
    for (const WireMessage &m : client.TakeAll(u"ChatOnLine"))
        names << m.Field(1);
    return names;
}

} // namespace

// The server's rooms against the real parlomexd: the directory from the shipped seed,
// joining in every form with its refusals, presence with the invisible members' rules,
// room chat and its limits, the room's state, the own and private rooms, the room link,
// the counts for the directory's watchers, and the directory's administration commands.
class TestServerRooms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other slot. The server, its settings and its rooms are shared by all
    // tests, so accounts and directory changes pile up over the run.
    void initTestCase();

    // QtTest runs these slots in the order they are declared. administrationCommands adds to the
    // live directory after the directory checks have already run.
    void seedMatchesTheClientsTree();
    void directoryListsCategoriesSubCategoriesAndRooms();
    // Each _data slot fills a table, and QtTest runs the matching test once per row, with the
    // row's values fetched by QFETCH.
    void joining_data();
    void joining();
    void fullRoomAdmitsOnlyAHighLevelJoin();
    void roomsAtOnceFollowTheRank_data();
    void roomsAtOnceFollowTheRank();
    void membersSeeEachOtherArriveAndLeave();
    void invisibleMembersOnlyToThoseAllowed_data();
    void invisibleMembersOnlyToThoseAllowed();
    void droppedLinkLeavesEveryRoom();
    void chatReachesEveryMemberAsOneEnvelope();
    void chatRefusals_data();
    void chatRefusals();
    void longestComposedMessageIsRelayed();
    void chatRateIsBoundedPerMember();
    void siteTextRestrictionStopsRoomChat();
    void countsReachDirectoryWatchersOnly();
    void roomStateAnswers();
    void privateRoomOwnRoomAndAdminCode();
    void privateRoomOnAServerWithoutDirectory();
    void roomLinkFollowsTheContactsRoom();
    void bannersForDirectoryAndRoomWindows();
    void administrationCommands_data();
    void administrationCommands();
    void runningServerTakesDirectoryChanges();

private:
    // A fresh member of that level, logged in.
    std::unique_ptr<TestClient> NewMember(const QString &base, int level = 0);
    // Joins from the list of a sub-category; the RJoinRoom answer.
    std::optional<WireMessage> JoinFromList(TestClient &client, const QString &room, const QString &invisible = "0",
                                            const QString &highLevel = QString());
    // Returns the id of the sub-category named sub under the top-level category named category. It
    // is empty if either Sync fails or no row matches.
    QString SubCategoryId(TestClient &client, const QString &category, const QString &sub);
    // Runs an administration command; its standard output, or a failure.
    ServerProcess::Result Admin(const QStringList &words) { return m_server->Admin(words); }
    // Polls for up to 10 seconds until the log holds more reloads than before. The caller reads
    // before with Reloads() ahead of the change it waits for.
    bool WaitForReload(int before);
    // Each time the server reads its directory again it logs this phrase once, so the count only
    // grows during the run.
    int Reloads() { return int(m_server->Log().count(QStringLiteral("directory read again"))); }

    // Created, configured and started by initTestCase, and used by every test except the two that
    // start a server of their own.
    std::unique_ptr<ServerProcess> m_server;
    // Incremented before each import, so every NewMember call passes ImportAccounts a new number
    // beside the base name. droppedLinkLeavesEveryRoom relies on two calls with the base "stayer"
    // giving two separate members.
    int m_round = 0;
};

void TestServerRooms::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    // At 0.0001 messages per second, one message's worth of allowance takes 10,000 seconds to
    // return, so within a test a member can send only the burst.
    m_server->SetSetting(QStringLiteral("rooms/messages_per_second"), 0.0001); // only the burst counts
    m_server->SetSetting(QStringLiteral("rooms/message_burst"), kBurst);
    m_server->SetSetting(QStringLiteral("rooms/max_picture_bytes"), kMaxPicture);
    // A short reload interval keeps WaitForReload and the directory-change test quick after an
    // administration command.
    m_server->SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
    // PARLOMEX_SEED_FILE is a build-time path to the shipped seed. The seed must load before the
    // rooms below name its sub-categories.
    QCOMPARE(Admin({"directory", "seed", PARLOMEX_SEED_FILE}).ExitCode, 0);
    // Rooms of the tests' own, beside the seed's.
    const QList<QStringList> rooms{
        {"Join Room", "--subcategory", "Chad", "--welcome", "Hello there", "--codec", "Speex4"},
        {"Locked Den", "--subcategory", "Chad", "--lock", "sesame", "--admin-code", "den-code"},
        {"Tiny Room", "--subcategory", "Chad", "--max", "2"},
        {"Presence Room", "--subcategory", "Eritrea"},
        {"Hidden Room", "--subcategory", "Eritrea"},
        {"Chat Room", "--subcategory", "Ethiopia", "--static", "No shouting"},
        {"Limit A", "--subcategory", "Ghana"},
        {"Limit B", "--subcategory", "Ghana"},
        {"Limit C", "--subcategory", "Ghana"},
        {"State Room", "--subcategory", "Senegal", "--rating", "R", "--url", "http://example.org/state", "--live",
         "1", "--colour", "255", "--comment", "chatty", "--banned", "no spam", "--min", "2", "--max", "40"},
        {"Count Room", "--subcategory", "Somalia"},
        {"Codec Room", "--subcategory", "Zaire"},
    };
    // Each room's name is the failure message, so a refused add names the room that failed.
    for (const QStringList &room : rooms)
        QVERIFY2(Admin(QStringList{"room", "add"} + room).ExitCode == 0, qPrintable(room.first()));
    // Starts the server only after every setting, the seed and the rooms are in place.
    QVERIFY(m_server->Start());
}

// Returns nullptr as soon as any step fails, so callers only need QVERIFY(member). A level of 0
// leaves the imported account at its default and skips the administration call.
std::unique_ptr<TestClient> TestServerRooms::NewMember(const QString &base, int level)
{
    const QStringList names = m_server->ImportAccounts({base}, QString::number(++m_round), kPassword);
    if (names.isEmpty())
        return nullptr;
    if (level > 0 && Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0)
        return nullptr;
    auto client = std::make_unique<TestClient>(m_server->TextPort());
    if (!client->LogInWithList(names.first(), kPassword))
        return nullptr;
    // Drops whatever the login delivered, so the test's Pending and Next see only messages caused
    // by its own requests.
    client->Clear();
    return client;
}

// Sends a JoinCatRoom the way the directory list does: own name, "1", the room, an empty field,
// the invisible flag ("0" or "Inv") and the high-level marker. It then waits for the RJoinRoom
// answer, and callers treat an empty result as a refused join.
std::optional<WireMessage> TestServerRooms::JoinFromList(TestClient &client, const QString &room,
                                                         const QString &invisible, const QString &highLevel)
{
    client.Send(u"JoinCatRoom", {client.View.OwnName, QStringLiteral("1"), room, QString(), invisible, highLevel});
    return client.Next(u"RJoinRoom");
}

QString TestServerRooms::SubCategoryId(TestClient &client, const QString &category, const QString &sub)
{
    client.Send(u"GetCategories", {client.View.OwnName});
    // Sync before Rows, so every RGetCategories row has arrived before the rows are taken.
    if (!client.Sync())
        return {};
    QString categoryId;
    // In an RGetCategories row, value(0) is the category's id and value(1) its name. If no name
    // matches, categoryId stays empty and is still sent.
    for (const QStringList &row : Rows(client, u"RGetCategories"))
        if (row.value(1) == category)
            categoryId = row.value(0);
    client.Send(u"GetSubCategories", {client.View.OwnName, categoryId});
    if (!client.Sync())
        return {};
    // In an RGetSubCategories row, value(0) is the parent category's id, value(1) the
    // sub-category's id, value(2) its name and value(3) its room count.
    for (const QStringList &row : Rows(client, u"RGetSubCategories"))
        if (row.value(2) == sub)
            return row.value(1);
    return {};
}

bool TestServerRooms::WaitForReload(int before)
{
    // qWaitFor keeps the event loop running while it polls, so the server's log keeps being read.
    return QTest::qWaitFor([&] { return Reloads() > before; }, 10000);
}

void TestServerRooms::seedMatchesTheClientsTree()
{
    // Level 4, so nothing in the directory is held back from this member.
    auto member = NewMember("tree", 4);
    QVERIFY(member);
    member->Send(u"GetCategories", {member->View.OwnName});
    QVERIFY(member->Sync());
    const QList<QStringList> categories = Rows(*member, u"RGetCategories");
    QCOMPARE(categories.size(), ClientTree().size());
    // Names are collected across all categories. A sub-category's name must be unique in the whole
    // directory because the client finds its row by name alone.
    QSet<QString> subNames;
    for (qsizetype c = 0; c < categories.size(); ++c) {
        // The server's categories are compared with the tree by position, so both their count and
        // their order must match.
        const auto &[category, children] = ClientTree().at(c);
        QCOMPARE(categories.at(c).value(1), category);
        member->Send(u"GetSubCategories", {member->View.OwnName, categories.at(c).value(0)});
        QVERIFY(member->Sync());
        const QList<QStringList> subs = Rows(*member, u"RGetSubCategories");
        QCOMPARE(subs.size(), children.size());
        QSet<QString> targets;
        for (const QStringList &sub : subs) {
            QCOMPARE(sub.value(0), categories.at(c).value(0));
            QVERIFY2(!subNames.contains(sub.value(2)), qPrintable(sub.value(2)));
            subNames.insert(sub.value(2));
            // The client's rule: the first child whose text occurs inside the name.
            QString target;
            // For example, "Africa Other" contains none of Africa's children before "Other", so
            // its target is "Other".
            for (const QString &child : children)
                if (sub.value(2).contains(child)) {
                    target = child;
                    break;
                }
            QVERIFY2(!target.isEmpty(), qPrintable(sub.value(2)));
            targets.insert(target);
        }
        // Each sub-category gets one target, and there are as many sub-categories as children. An
        // equal set size therefore means no two sub-categories share a child.
        QCOMPARE(targets.size(), children.size()); // every child gets its own
    }
}

void TestServerRooms::directoryListsCategoriesSubCategoriesAndRooms()
{
    auto member = NewMember("lister");
    QVERIFY(member);
    const QString own = member->View.OwnName;
    // SubCategoryId also leaves the member's queue empty of the categories it took, so the request
    // below starts from a clean list.
    const QString flirting = SubCategoryId(*member, "Friends , Love & Romance", "Flirting");
    QVERIFY(!flirting.isEmpty());

    // Counts of rooms per sub-category: the seed puts one room in "Nigeria", the
    // tests three in "Chad".
    member->Send(u"GetCategories", {own});
    QVERIFY(member->Sync());
    QString africa;
    for (const QStringList &row : Rows(*member, u"RGetCategories"))
        if (row.value(1) == u"Africa")
            africa = row.value(0);
    member->Send(u"GetSubCategories", {own, africa});
    QVERIFY(member->Sync());
    QHash<QString, QString> counts;
    for (const QStringList &row : Rows(*member, u"RGetSubCategories"))
        counts.insert(row.value(2), row.value(3));
    QCOMPARE(counts.value("Nigeria"), QString("1"));
    QCOMPARE(counts.value("Chad"), QString("3"));
    QCOMPARE(counts.value("Africa Other"), QString("0"));

    member->Send(u"GetSubCategoriesRooms", {own, flirting});
    QVERIFY(member->Sync());
    const QList<QStringList> rooms = Rows(*member, u"RGetSubCategoriesRooms");
    // The seed places exactly one room, "Secret Garden", under "Flirting".
    QCOMPARE(rooms.size(), 1);
    const QStringList garden = rooms.first();
    QVERIFY(garden.value(0).toLongLong() > 0); // the room's id under a sub-category
    // The second field is a room number, checked only to be at least 1001.
    QVERIFY(garden.value(1).toLongLong() >= 1001);
    QCOMPARE(garden.value(2), QString("Secret Garden"));
    QCOMPARE(garden.value(6), QString("1"));  // status
    QCOMPARE(garden.value(7), QString("1"));  // locked
    QCOMPARE(garden.value(14), QString("0")); // users
    QCOMPARE(garden.value(15), QString("R")); // rating

    // Every field of a room with all of them set.
    const QString senegal = SubCategoryId(*member, "Africa", "Senegal");
    member->Send(u"GetSubCategoriesRooms", {own, senegal});
    QVERIFY(member->Sync());
    // value(0) gives an empty list if no row came, so the comparisons below fail instead of
    // reading out of range.
    const QStringList state = Rows(*member, u"RGetSubCategoriesRooms").value(0);
    QCOMPARE(state.value(2), QString("State Room"));
    // Positions 4, 5, 8, 9, 10 and 12 carry the --min, --max, --url, --banned, --comment and
    // --colour values given to "State Room" in initTestCase.
    QCOMPARE(state.value(4), QString("2"));  // min
    QCOMPARE(state.value(5), QString("40")); // max
    QCOMPARE(state.value(7), QString("0"));  // not locked
    QCOMPARE(state.value(8), QString("http://example.org/state"));
    QCOMPARE(state.value(9), QString("no spam"));
    QCOMPARE(state.value(10), QString("chatty"));
    QCOMPARE(state.value(12), QString("255")); // colour
    QCOMPARE(state.value(15), QString("R"));

    // The featured rooms, with room id "0".
    member->Send(u"GetSubCategoriesRooms", {own, "0"});
    QVERIFY(member->Sync());
    QStringList featured;
    for (const QStringList &row : Rows(*member, u"RGetSubCategoriesRooms")) {
        // Every featured row carries "0" in its first field, the same id that was asked for.
        QCOMPARE(row.value(0), QString("0"));
        featured << row.value(2);
    }
    // Sorted, because the test checks which rooms are featured and not the order the server lists
    // them in.
    featured.sort();
    QCOMPARE(featured, QStringList({"Book Club", "Jazz Corner", "Lobby", "New York Minute", "Secret Garden"}));
}

void TestServerRooms::joining_data()
{
    // The member's account level, the command to send, and its fields after the own name. Then
    // come the expected answer, the admin flag expected in Field(2) of RJoinRoom, and whether the
    // member's own ChatOnLine row should show "Inv".
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("fields"); // after the own name
    QTest::addColumn<QString>("answer");     // RJoinRoom, RJoinRNO or RSysShowMsg
    QTest::addColumn<QString>("adminFlag");
    QTest::addColumn<bool>("invisible");

    QTest::newRow("open room from the list") << 0 << "JoinCatRoom" << QStringList{"1", "Join Room", "", "0", ""}
                                             << "RJoinRoom" << "0" << false;
    // The same locked room turns a level 0 member away and lets a level 3 member in without any
    // lock word.
    QTest::newRow("locked room from the list, level 0")
        << 0 << "JoinCatRoom" << QStringList{"1", "Locked Den", "", "0", ""} << "RJoinRNO" << "" << false;
    QTest::newRow("locked room from the list, level 3")
        << 3 << "JoinCatRoom" << QStringList{"1", "Locked Den", "", "0", ""} << "RJoinRoom" << "0" << false;
    QTest::newRow("locked-room panel, right word")
        << 0 << "JoinRoom" << QStringList{"Locked Den", "1002", "sesame", "0"} << "RJoinRoom" << "0" << false;
    QTest::newRow("locked-room panel, wrong word")
        << 1 << "JoinRoom" << QStringList{"Locked Den", "1002", "sesam", "0"} << "RJoinRNO" << "" << false;
    QTest::newRow("admin code makes a room admin")
        << 0 << "JoinRoom" << QStringList{"Chad", "Locked Den", "", "0", "den-code"} << "RJoinRoom" << "1" << false;
    QTest::newRow("wrong admin code, no lock word")
        << 0 << "JoinRoom" << QStringList{"Chad", "Locked Den", "", "0", "guess"} << "RJoinRNO" << "" << false;
    QTest::newRow("after a move order") << 0 << "JoinRoom" << QStringList{"Join Room", "Africa", "", "0"}
                                        << "RJoinRoom" << "0" << false;
    QTest::newRow("unknown room") << 0 << "JoinCatRoom" << QStringList{"1", "No Such Room", "", "0", ""}
                                  << "RSysShowMsg" << "" << false;
    // Asking for "Inv" at level 2 still joins, but the member is listed visibly. From level 3 the
    // same request hides the member.
    QTest::newRow("invisible asked at level 2 joins visibly")
        << 2 << "JoinCatRoom" << QStringList{"1", "Join Room", "", "Inv", ""} << "RJoinRoom" << "0" << false;
    QTest::newRow("invisible at level 3") << 3 << "JoinCatRoom" << QStringList{"1", "Join Room", "", "Inv", ""}
                                          << "RJoinRoom" << "0" << true;
    QTest::newRow("invisible from the panel at level 3")
        << 3 << "JoinRoom" << QStringList{"Join Room", "1001", "", "1"} << "RJoinRoom" << "0" << true;
}

void TestServerRooms::joining()
{
    QFETCH(int, level);
    QFETCH(QString, command);
    QFETCH(QStringList, fields);
    QFETCH(QString, answer);
    QFETCH(QString, adminFlag);
    QFETCH(bool, invisible);

    auto member = NewMember("joiner", level);
    QVERIFY(member);
    const QString own = member->View.OwnName;
    // The own name is always the first field, followed by the row's fields, so each row lists only
    // what comes after it.
    member->Send(command, QStringList{own} + fields);
    QVERIFY(member->Sync());
    const QStringList pending = member->Pending();
    // Exactly one of the three possible answers must be pending. The loop below rejects the other
    // two, so a refusal that also admitted the member would fail.
    QVERIFY2(pending.contains(answer), qPrintable(pending.join(u' ')));
    for (const QString &other : QStringList{"RJoinRoom", "RJoinRNO", "RSysShowMsg"})
        if (other != answer)
            QVERIFY2(!pending.contains(other), qPrintable(pending.join(u' ')));
    // A refused row ends here; only an admission has room state to check.
    if (answer != u"RJoinRoom")
        return;

    const WireMessage joined = *member->Next(u"RJoinRoom");
    const QString room = joined.Field(1);
    QCOMPARE(joined.Field(2), adminFlag);
    // The room admin's rights follow the flag, or the level from 2 on.
    const bool admin = adminFlag == u"1" || level >= 2;
    // The plain form ends in a newline right after the room name. This keeps it from matching the
    // start of an admin line.
    QVERIFY(m_server->WaitForLog(QStringLiteral("name=\"%1\" joined room %2%3")
                                     .arg(own, room, admin ? QStringLiteral(" as a room admin") : QStringLiteral("\n"))));
    // Every admitting row names "Join Room" or "Locked Den", both under "Chad", so the top-level
    // category is always "Africa".
    QCOMPARE(joined.Field(3), QString("Africa")); // the top-level category
    QCOMPARE(joined.Field(5), QString("0000"));
    if (room == u"Join Room") {
        QCOMPARE(joined.Field(7), QString("Speex4"));
        QCOMPARE(joined.Field(10), QString("Hello there"));
    }
    // GetChatUsers answers with one ChatOnLine per listed member. Only the own rows are kept, and
    // there must be exactly one.
    member->Send(u"GetChatUsers", {room});
    QVERIFY(member->Sync());
    QList<QStringList> rows;
    for (const QStringList &row : Rows(*member, u"ChatOnLine"))
        if (row.value(0) == own)
            rows << row;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(1), room);
    QCOMPARE(rows.first().value(2), adminFlag);
    QCOMPARE(rows.first().value(3), QString::number(level));
    // Field(11) of the member's own row is "Inv" for a hidden member and empty otherwise.
    QCOMPARE(rows.first().value(10), invisible ? QString("Inv") : QString());
}

void TestServerRooms::fullRoomAdmitsOnlyAHighLevelJoin()
{
    auto a = NewMember("fulla"), b = NewMember("fullb"), c = NewMember("fullc"), staff = NewMember("fulls", 4),
         three = NewMember("full3", 3);
    QVERIFY(a && b && c && staff && three);
    // Tiny Room's maximum is 2, so a and b fill it.
    QVERIFY(JoinFromList(*a, "Tiny Room"));
    QVERIFY(JoinFromList(*b, "Tiny Room"));

    c->Send(u"JoinCatRoom", {c->View.OwnName, "1", "Tiny Room", "", "0", ""});
    const std::optional<WireMessage> refusal = c->Next(u"RSysShowMsg");
    QVERIFY(refusal);
    QVERIFY(refusal->Field(1).contains(u"full"));
    // Next took the refusal, and nothing else is queued: no RJoinRoom came with it.
    QVERIFY(c->Pending().isEmpty());

    // The high-level join counts only from level 4.
    three->Send(u"JoinCatRoom", {three->View.OwnName, "1", "Tiny Room", "", "0", "High Level User Join"});
    QVERIFY(three->Next(u"RSysShowMsg"));
    // The level 4 member with the same marker becomes a third member of a room whose maximum is 2.
    QVERIFY(JoinFromList(*staff, "Tiny Room", "0", "High Level User Join"));
}

void TestServerRooms::roomsAtOnceFollowTheRank_data()
{
    QTest::addColumn<int>("level");
    // Level 0 may be in one of the three rooms at a time. Levels 1 and 2 may be in all three.
    QTest::addColumn<int>("rooms"); // how many of the three it may be in at once
    QTest::newRow("basic") << 0 << 1;
    QTest::newRow("plus") << 1 << 3;
    QTest::newRow("staff") << 2 << 3;
}

void TestServerRooms::roomsAtOnceFollowTheRank()
{
    QFETCH(int, level);
    QFETCH(int, rooms);
    auto member = NewMember("ranked", level);
    QVERIFY(member);
    const QString own = member->View.OwnName;
    const QStringList names{"Limit A", "Limit B", "Limit C"};
    // Join i is admitted only while i < rooms. For "basic", Limit A is joined and Limit B and
    // Limit C are refused with RSysShowMsg.
    for (int i = 0; i < names.size(); ++i) {
        member->Send(u"JoinCatRoom", {own, "1", names.at(i), "", "0", ""});
        QVERIFY(member->Sync());
        const QStringList pending = member->Pending();
        QCOMPARE(pending.contains("RJoinRoom"), i < rooms);
        QCOMPARE(pending.contains("RSysShowMsg"), i >= rooms);
        // Clearing between joins makes each Pending check see only the answer to that join.
        member->Clear();
    }
    // Leaving one makes room for another.
    member->Send(u"ExitRoom", {own, "Africa", names.first(), ""});
    member->Send(u"JoinCatRoom", {own, "1", names.last(), "", "0", ""});
    QVERIFY(member->Next(u"RJoinRoom"));
}

void TestServerRooms::membersSeeEachOtherArriveAndLeave()
{
    auto a = NewMember("pa"), b = NewMember("pb"), c = NewMember("pc");
    QVERIFY(a && b && c);
    const QString room = "Presence Room";
    QVERIFY(JoinFromList(*a, room));
    // Clears a's own join traffic so that Pending below lists only what b's arrival caused.
    a->Clear();

    QVERIFY(JoinFromList(*b, room));
    b->Send(u"GetChatUsers", {room});
    QVERIFY(b->Sync());
    // The room list names the members in the order they joined: a first, then b itself.
    QCOMPARE(Arrivals(*b), QStringList({a->View.OwnName, b->View.OwnName}));
    QVERIFY(QTest::qWaitFor([&] { return a->Pending().contains("showJoinMessage"); }));
    // a receives b's arrival as a ChatOnLine followed by a showJoinMessage, and nothing else.
    QCOMPARE(a->Pending(), QStringList({"ChatOnLine", "showJoinMessage"}));
    QCOMPARE(a->Next(u"ChatOnLine")->Field(1), b->View.OwnName);
    QCOMPARE(a->Next(u"showJoinMessage")->Field(1), b->View.OwnName);

    QVERIFY(JoinFromList(*c, room));
    for (TestClient *other : {a.get(), b.get()}) {
        const std::optional<WireMessage> arrival = other->Next(u"ChatOnLine");
        QVERIFY(arrival);
        QCOMPARE(arrival->Field(1), c->View.OwnName);
        QCOMPARE(arrival->Field(2), room);
        QVERIFY(other->Next(u"showJoinMessage"));
    }
    QVERIFY(c->Sync());
    // The arriving member is listed but gets no join announcement about itself.
    QVERIFY(!c->Pending().contains("showJoinMessage")); // not about its own arrival

    b->Send(u"ExitRoom", {b->View.OwnName, "Africa", room, ""});
    for (TestClient *other : {a.get(), c.get()}) {
        const std::optional<WireMessage> leave = other->Next(u"ChatOffLine");
        QVERIFY(leave);
        QCOMPARE(leave->Field(1), b->View.OwnName);
        QCOMPARE(leave->Field(2), room);
        // Field(3) gives the reason for leaving: "Exit" for an ExitRoom, and "Disconnected" for a
        // dropped link in droppedLinkLeavesEveryRoom.
        QCOMPARE(leave->Field(3), QString("Exit"));
    }
    QVERIFY(b->Sync());
    // The leaver is not sent its own ChatOffLine.
    QVERIFY(!b->Pending().contains("ChatOffLine"));

    // A member who is not in the room gets no list of it.
    b->Send(u"GetChatUsers", {room});
    QVERIFY(b->Sync());
    QVERIFY(b->TakeAll(u"ChatOnLine").isEmpty());
}

void TestServerRooms::invisibleMembersOnlyToThoseAllowed_data()
{
    QTest::addColumn<int>("hiddenLevel");
    QTest::addColumn<int>("viewerLevel");
    QTest::addColumn<bool>("sees");
    // In every row, sees is true exactly when the viewer's level is at least the hidden member's
    // level.
    QTest::newRow("level 3 to level 0") << 3 << 0 << false;
    QTest::newRow("level 3 to level 2") << 3 << 2 << false;
    QTest::newRow("level 3 to level 3") << 3 << 3 << true;
    QTest::newRow("level 3 to level 4") << 3 << 4 << true;
    QTest::newRow("level 4 to level 3") << 4 << 3 << false;
    QTest::newRow("level 4 to level 5") << 4 << 5 << true;
}

void TestServerRooms::invisibleMembersOnlyToThoseAllowed()
{
    QFETCH(int, hiddenLevel);
    QFETCH(int, viewerLevel);
    QFETCH(bool, sees);
    const QString room = "Hidden Room";
    auto viewer = NewMember("viewer", viewerLevel), hidden = NewMember("hidden", hiddenLevel);
    QVERIFY(viewer && hidden);
    const QString name = hidden->View.OwnName;
    // The viewer joins first and clears, so whatever it holds afterwards comes from the hidden
    // member's arrival.
    QVERIFY(JoinFromList(*viewer, room));
    viewer->Clear();

    QVERIFY(JoinFromList(*hidden, room, "Inv"));
    // Syncing both clients makes sure any arrival message for the viewer has already been received
    // before it is checked.
    QVERIFY(hidden->Sync());
    QVERIFY(viewer->Sync());
    QCOMPARE(Arrivals(*viewer).contains(name), sees);
    QVERIFY(viewer->TakeAll(u"showJoinMessage").isEmpty()); // an invisible arrival is never announced

    viewer->Send(u"GetChatUsers", {room});
    QVERIFY(viewer->Sync());
    const QList<QStringList> listed = Rows(*viewer, u"ChatOnLine");
    // The row for the hidden member, found by its name in value(0), or cend() if it is not listed.
    const auto row = std::find_if(listed.cbegin(), listed.cend(), [&](const QStringList &r) { return r.value(0) == name; });
    QCOMPARE(row != listed.cend(), sees);
    if (sees)
        QCOMPARE(row->value(10), QString("Inv"));

    // The exit carries "Inv" in its last field, as the hidden join did.
    hidden->Send(u"ExitRoom", {name, "Africa", room, "Inv"});
    QVERIFY(hidden->Sync());
    QVERIFY(viewer->Sync());
    QList<QStringList> leaves;
    for (const QStringList &leave : Rows(*viewer, u"ChatOffLine"))
        if (leave.value(0) == name)
            leaves << leave;
    QCOMPARE(leaves.size(), sees ? 1 : 0);
    if (sees)
        QCOMPARE(leaves.first().value(2), QString("Inv")); // removed without a leave line
}

void TestServerRooms::droppedLinkLeavesEveryRoom()
{
    // The traveller is at level 1 so it may be in both rooms. The two "stayer" calls give two
    // members.
    auto traveller = NewMember("traveller", 1), a = NewMember("stayer"), b = NewMember("stayer");
    QVERIFY(traveller && a && b);
    QVERIFY(JoinFromList(*a, "Limit A"));
    QVERIFY(JoinFromList(*b, "Limit B"));
    QVERIFY(JoinFromList(*traveller, "Limit A"));
    QVERIFY(JoinFromList(*traveller, "Limit B"));
    a->Clear();
    b->Clear();

    const QString name = traveller->View.OwnName;
    // The link is closed before the client is destroyed. The server must then clear the traveller
    // from every room and tell each room's other members.
    traveller->Link.SetActive(false);
    traveller.reset();
    // Each pair holds the stayer and the room it should hear about.
    for (const auto &[stayer, room] : {std::pair{a.get(), "Limit A"}, std::pair{b.get(), "Limit B"}}) {
        const std::optional<WireMessage> leave = stayer->Next(u"ChatOffLine");
        QVERIFY(leave);
        QCOMPARE(leave->Field(1), name);
        QCOMPARE(leave->Field(2), QString(room));
        QCOMPARE(leave->Field(3), QString("Disconnected"));
    }
}

void TestServerRooms::chatReachesEveryMemberAsOneEnvelope()
{
    const QString room = "Chat Room";
    auto a = NewMember("ca"), b = NewMember("cb"), c = NewMember("cc");
    QVERIFY(a && b && c);
    QList<TestClient *> members{a.get(), b.get(), c.get()};
    QList<QList<QByteArray>> bodies(3);
    for (int i = 0; i < 3; ++i) {
        // The envelopes as they arrive, before they are opened.
        auto read = members[i]->Link.OnRead;
        members[i]->Link.OnRead = [&bodies, i, read](const QByteArray &body) {
            bodies[i] << body;
            read(body);
        };
        const std::optional<WireMessage> joined = JoinFromList(*members[i], room);
        QVERIFY(joined);
        // A room with a static text tells each joiner.
        const std::optional<WireMessage> notice = members[i]->Next(u"setStaticRoomText");
        QVERIFY(notice);
        QCOMPARE(notice->Field(1), QString("No shouting"));
    }
    // Syncing and clearing every member, then clearing the recorded bodies, leaves nothing from
    // the joins. The first body each member records next is the chat message.
    for (TestClient *member : members) {
        QVERIFY(member->Sync());
        member->Clear();
    }
    for (QList<QByteArray> &list : bodies)
        list.clear();

    const QString html = QStringLiteral("<font size=\"3\" color=\"#000000\"><b>%1: </b></font><b><font face=\"Arial\" "
                                        "size=\"3\" color=\"#FF0000\">hello &lt everyone</font></b>")
                             .arg(a->View.OwnName);
    // The HTML is relayed as sent, markup and the "&lt" entity included.
    a->Send(u"ChatMsg", {room, a->View.OwnName, html});
    // A message that may wait to leave with others still comes before a later answer.
    QVERIFY(a->Sync());
    QCOMPARE(a->Pending(), QStringList({"ChatMsg", "R_CLIENT_GETVER"}));
    QList<QByteArray> envelopes;
    for (int i = 0; i < 3; ++i) {
        const std::optional<WireMessage> message = members[i]->Next(u"ChatMsg");
        QVERIFY(message); // the sender's own copy too
        QCOMPARE(message->Field(1), room);
        QCOMPARE(message->Field(2), a->View.OwnName);
        QCOMPARE(message->Field(3), html);
        QVERIFY(!bodies[i].isEmpty());
        envelopes << bodies[i].first(); // the first to arrive since the message was sent
    }
    // All three members received the same bytes, so the server built the envelope once and sent
    // the same one to each.
    QCOMPARE(envelopes[1], envelopes[0]);
    QCOMPARE(envelopes[2], envelopes[0]);

    // A picture travels as its text, in field 4.
    const QString picture = QStringLiteral("GIF89a") + QString(100, QChar(0xA9));
    b->Send(u"ChatMsg", {room, b->View.OwnName, "<font>pic</font>look", picture});
    for (TestClient *member : members) {
        const std::optional<WireMessage> message = member->Next(u"ChatMsg");
        QVERIFY(message);
        QCOMPARE(message->Field(4), picture);
    }
}

void TestServerRooms::chatRefusals_data()
{
    // sender picks the name in field 2, inRoom says whether the writer joined first, and the two
    // counts set the sizes of the HTML and picture fields.
    QTest::addColumn<QString>("sender"); // "own", "other": the name in field 2
    QTest::addColumn<bool>("inRoom");
    QTest::addColumn<int>("htmlChars");
    QTest::addColumn<int>("pictureChars");
    QTest::addColumn<bool>("told"); // the sender gets a notice in its room window

    QTest::newRow("not in the room") << "own" << false << 10 << 0 << false;
    QTest::newRow("another member's name") << "other" << true << 10 << 0 << false;
    // 8 × 51,200 + 1 = 409,601 characters, one over the limit this row probes.
    QTest::newRow("html too long") << "own" << true << 8 * 51200 + 1 << 0 << true;
    QTest::newRow("picture too large") << "own" << true << 10 << kMaxPicture + 1 << true;
}

void TestServerRooms::chatRefusals()
{
    QFETCH(QString, sender);
    QFETCH(bool, inRoom);
    QFETCH(int, htmlChars);
    QFETCH(int, pictureChars);
    QFETCH(bool, told);
    const QString room = "Chat Room";
    auto writer = NewMember("writer"), reader = NewMember("reader");
    QVERIFY(writer && reader);
    QVERIFY(JoinFromList(*reader, room));
    if (inRoom)
        QVERIFY(JoinFromList(*writer, room));
    const QString name = sender == u"own" ? writer->View.OwnName : reader->View.OwnName;
    // The HTML field is htmlChars copies of 'x'. A picture field is added only when pictureChars
    // is above zero.
    QStringList fields{room, name, QString(htmlChars, u'x')};
    if (pictureChars > 0)
        fields << QString(pictureChars, u'p');
    writer->Send(u"ChatMsg", fields);
    QVERIFY(writer->Sync());
    // Only the size refusals send the writer a TechMsg1. Sending when not in the room, or under
    // another member's name, gets no notice at all.
    QCOMPARE(writer->TakeAll(u"TechMsg1").size(), told ? 1 : 0);
    // What the reader gets next is the reader's own message, not the refused one.
    reader->Send(u"ChatMsg", {room, reader->View.OwnName, "after"});
    const std::optional<WireMessage> next = reader->Next(u"ChatMsg");
    QVERIFY(next);
    QCOMPARE(next->Field(3), QString("after"));
}

// The text alone is 51,200 × 4 = 204,800 characters. With its markup it stays under the 409,601
// that chatRefusals uses as too long.
void TestServerRooms::longestComposedMessageIsRelayed()
{
    // 51,200 typed brackets beyond the hundred the client strips each become "&lt ",
    // inside the style markup: far more HTML than typed text, and still one message.
    const QString room = "Chat Room";
    auto writer = NewMember("writer"), reader = NewMember("reader");
    QVERIFY(writer && reader);
    QVERIFY(JoinFromList(*writer, room));
    QVERIFY(JoinFromList(*reader, room));
    // Clearing the writer's join traffic from the reader leaves the relayed message as the next
    // ChatMsg.
    reader->Clear();
    QString text;
    for (int i = 0; i < 51200; ++i)
        text += QStringLiteral("&lt ");
    const QString html = QStringLiteral("<font size=\"3\" color=\"#000000\"><b>") + writer->View.OwnName
        + QStringLiteral(": </b></font><b><i><u><font face=\"Tahoma\" size=\"3\" color=\"#FF0000\">") + text
        + QStringLiteral("</font></u></i></b>");
    writer->Send(u"ChatMsg", {room, writer->View.OwnName, html});
    const std::optional<WireMessage> message = reader->Next(u"ChatMsg");
    QVERIFY(message);
    QCOMPARE(message->Field(3), html);
    QVERIFY(writer->Sync());
    QCOMPARE(writer->TakeAll(u"TechMsg1").size(), 0);
}

void TestServerRooms::chatRateIsBoundedPerMember()
{
    const QString room = "Chat Room";
    auto fast = NewMember("fast"), reader = NewMember("reader");
    QVERIFY(fast && reader);
    QVERIFY(JoinFromList(*fast, room));
    QVERIFY(JoinFromList(*reader, room));
    reader->Clear();
    // The bound is inclusive, so kBurst + 1 messages go out: "0" to "4" when kBurst is 4.
    for (int i = 0; i <= kBurst; ++i)
        fast->Send(u"ChatMsg", {room, fast->View.OwnName, QString::number(i)});
    QVERIFY(fast->Sync());
    // The sender's own copies also count: only the kBurst admitted messages come back, together
    // with one TechMsg1 for the refused one.
    QCOMPARE(fast->TakeAll(u"ChatMsg").size(), kBurst);
    QCOMPARE(fast->TakeAll(u"TechMsg1").size(), 1);
    QVERIFY(reader->Sync());
    QCOMPARE(reader->TakeAll(u"ChatMsg").size(), kBurst);
}

void TestServerRooms::siteTextRestrictionStopsRoomChat()
{
    // The site-wide switches the login hands out: text restricted.
    ServerProcess quiet;
    quiet.SetSetting(QStringLiteral("client/restrictions"), QStringLiteral("1000"));
    QVERIFY(quiet.AddAccount(QStringLiteral("mute"), kPassword));
    // The account, the category, the sub-category and the room are all written before Start, like
    // the shared server's directory.
    QCOMPARE(quiet.Admin({"category", "add", "Talk"}).ExitCode, 0);
    QCOMPARE(quiet.Admin({"subcategory", "add", "Talk", "Chatter"}).ExitCode, 0);
    QCOMPARE(quiet.Admin({"room", "add", "Quiet Room", "--subcategory", "Chatter"}).ExitCode, 0);
    QVERIFY(quiet.Start());
    TestClient mute(quiet.TextPort());
    QVERIFY(mute.LogInWithList(QStringLiteral("mute"), kPassword));
    mute.Send(u"JoinCatRoom", {"mute", "1", "Quiet Room", "", "0", ""});
    QVERIFY(mute.Next(u"RJoinRoom"));
    mute.Send(u"ChatMsg", {"Quiet Room", "mute", "hello"});
    QVERIFY(mute.Sync());
    // No copy comes back to the sender, and the log line shows that the server refused the
    // message.
    QVERIFY(mute.TakeAll(u"ChatMsg").isEmpty());
    QVERIFY(quiet.WaitForLog(QStringLiteral("refused: ChatMsg under a text restriction")));
}

void TestServerRooms::countsReachDirectoryWatchersOnly()
{
    const QString room = "Count Room";
    auto watcher = NewMember("watcher"), other = NewMember("unwatching"), joiner = NewMember("counted"),
         hidden = NewMember("uncounted", 3);
    QVERIFY(watcher && other && joiner && hidden);
    // Asking for the category list is what makes this member a directory watcher. other never
    // asks.
    watcher->Send(u"GetCategories", {watcher->View.OwnName});
    QVERIFY(watcher->Sync());
    watcher->Clear();

    QVERIFY(JoinFromList(*joiner, room));
    // A visible join sends the watcher the room's new member count, here "1".
    std::optional<WireMessage> count = watcher->Next(u"RGetRoomUsersOnlineCount");
    QVERIFY(count);
    QCOMPARE(count->Field(1), room);
    QCOMPARE(count->Field(2), QString("1"));

    // An invisible member changes no count anyone sees.
    QVERIFY(JoinFromList(*hidden, room, "Inv"));
    QVERIFY(hidden->Sync());
    QVERIFY(watcher->Sync());
    // The invisible level 3 join sends no count at all.
    QVERIFY(watcher->TakeAll(u"RGetRoomUsersOnlineCount").isEmpty());

    joiner->Send(u"ExitRoom", {joiner->View.OwnName, "Africa", room, ""});
    // After the visible member leaves, the count goes back to "0".
    count = watcher->Next(u"RGetRoomUsersOnlineCount");
    QVERIFY(count);
    QCOMPARE(count->Field(2), QString("0"));
    QVERIFY(other->Sync());
    // other never asked for the directory, so it gets none of these count messages.
    QVERIFY(other->TakeAll(u"RGetRoomUsersOnlineCount").isEmpty());
}

void TestServerRooms::roomStateAnswers()
{
    const QString room = "State Room";
    auto member = NewMember("stater");
    QVERIFY(member);
    QVERIFY(JoinFromList(*member, room));
    // The three requests are queued back to back, and their answers are read in the order they
    // were sent.
    member->Send(u"GetRoomProperties", {"Africa", room});
    member->Send(u"GetRoomRateF", {"Africa", room});
    member->Send(u"GetRoomNoOwner", {"Africa", room});
    const std::optional<WireMessage> properties = member->Next(u"RGetRoomProperties");
    QVERIFY(properties);
    QCOMPARE(properties->Field(1), room);
    QCOMPARE(properties->Field(4), QString("1"));
    const std::optional<WireMessage> rate = member->Next(u"RGetRoomRate");
    QVERIFY(rate);
    QCOMPARE(rate->Field(2), QString("R"));
    QCOMPARE(rate->Field(3), QString("http://example.org/state"));
    QCOMPARE(rate->Field(4), QString("1"));
    const std::optional<WireMessage> owner = member->Next(u"RGetRoomNoOwner");
    QVERIFY(owner);
    QCOMPARE(owner->Field(1), room);
    // Field(2) is a room number of at least 1001. Field(3) is empty because State Room was given
    // no owner.
    QVERIFY(owner->Field(2).toLongLong() >= 1001);
    QCOMPARE(owner->Field(3), QString());
}

void TestServerRooms::privateRoomOwnRoomAndAdminCode()
{
    auto owner = NewMember("owner"), guest = NewMember("guest"), thief = NewMember("thief");
    QVERIFY(owner && guest && thief);
    const QString own = owner->View.OwnName;
    // The private room's name is the owner's name followed by " My Private Room".
    const QString roomName = own + " My Private Room";

    owner->Send(u"GetRoomOwnerDetail", {own});
    // Before any room exists, the owner-detail request gets the negative answer.
    QVERIFY(owner->Next(u"RNotGetRoomOwnerDetail"));

    // Another member cannot make a room in the owner's name.
    thief->Send(u"createPrivateRoom", {"Private Rooms", roomName, "", own, "0", "", "", ""});
    // Only synced; the owner's own create and join below are what get checked.
    QVERIFY(thief->Sync());

    // As the client does it: the room, then the join in the same breath.
    const QStringList create{"Private Rooms", roomName, "", own, "0", "", "", ""};
    owner->Send(u"createPrivateRoom", create);
    // The join goes out without waiting for the create's answer, so the server must finish the
    // create first.
    owner->Send(u"JoinRoom", {own, "Private Rooms", roomName, "", "0", ""});
    const std::optional<WireMessage> joined = owner->Next(u"RJoinRoom");
    QVERIFY(joined);
    QCOMPARE(joined->Field(1), roomName);
    QCOMPARE(joined->Field(2), QString("1")); // its owner
    // The join names "Private Rooms", which is a child of the "Public private Rooms" top-level
    // category; Field(3) reports that top level.
    QCOMPARE(joined->Field(3), QString("Public private Rooms"));
    owner->Send(u"createPrivateRoom", create); // again: nothing changes
    QVERIFY(owner->Sync());
    QVERIFY(!owner->Pending().contains("RSysShowMsg"));

    // The name is the owner's; another member's try is refused.
    thief->Send(u"createPrivateRoom", {"Private Rooms", roomName, "", thief->View.OwnName, "0", "", "", ""});
    QVERIFY(thief->Next(u"RSysShowMsg"));

    owner->Send(u"GetRoomOwnerDetail", {own});
    const std::optional<WireMessage> detail = owner->Next(u"RGetRoomOwnerDetail");
    QVERIFY(detail);
    QCOMPARE(detail->Field(1), roomName);
    // Field(5) of the owner detail is the room's top-level category.
    QCOMPARE(detail->Field(5), QString("Public private Rooms"));

    // An admin code set by the administrator lets a contact in as room admin.
    QCOMPARE(Admin({"room", "set", roomName, "--admin-code", "pc-42", "--lock", "hush"}).ExitCode, 0);
    const int before = Reloads();
    // The guest's checks rely on the new code and lock word, so the test waits for the server to
    // read the changed directory.
    QVERIFY(WaitForReload(before));
    guest->Send(u"VerifyAdminCode", {guest->View.OwnName, own, "wrong"});
    const std::optional<WireMessage> no = guest->Next(u"RNotVerifyAdminCode");
    QVERIFY(no);
    // A wrong code gets the negative answer with non-empty text in Field(1).
    QVERIFY(!no->Field(1).isEmpty());
    guest->Send(u"VerifyAdminCode", {guest->View.OwnName, own, "pc-42"});
    const std::optional<WireMessage> yes = guest->Next(u"RVerifyAdminCode");
    QVERIFY(yes);
    QCOMPARE(yes->Field(2), QString("Public private Rooms"));
    QCOMPARE(yes->Field(3), roomName);
    QCOMPARE(yes->Field(5), QString("pc-42"));
    // The accepted answer hands over the category, the room name, the admin code and the lock
    // word, which the next two sends pass back.
    QCOMPARE(yes->Field(6), QString("hush"));
    guest->Send(u"UpdateopenRoomStatus", {guest->View.OwnName, yes->Field(2), yes->Field(3)});
    // Field(6), the lock word, goes in the lock field and Field(5), the admin code, in the last.
    // The RJoinRoom that follows carries the admin flag "1".
    guest->Send(u"JoinRoom", {guest->View.OwnName, yes->Field(2), yes->Field(3), yes->Field(6), "0", yes->Field(5)});
    const std::optional<WireMessage> admitted = guest->Next(u"RJoinRoom");
    QVERIFY(admitted);
    QCOMPARE(admitted->Field(2), QString("1"));
    // In a "Public private Rooms" room only level 4 and above get the admin's controls,
    // the flag notwithstanding (the client's rule).
    QVERIFY(m_server->WaitForLog(QStringLiteral("name=\"%1\" joined room %2\n").arg(guest->View.OwnName, roomName)));

    // The admin-code dialog lists the member's contacts to choose the owner from.
    auto lister = NewMember("chooser");
    QVERIFY(lister);
    QVERIFY(m_server->AddContact(lister->View.OwnName, own));
    QVERIFY(m_server->AddContact(lister->View.OwnName, thief->View.OwnName));
    lister->Link.SetActive(false);
    // The member logs out and back in, because its contact list is read at login, after the two
    // contacts were added on the server.
    QVERIFY(lister->WaitDisconnected());
    QVERIFY(lister->LogIn(lister->View.OwnName, kPassword)); // its list is read at login
    lister->Send(u"ViewCList", {lister->View.OwnName});
    QVERIFY(lister->Sync());
    QStringList names;
    for (const QStringList &row : Rows(*lister, u"RViewCList"))
        names << row.value(0);
    QStringList expected{own, thief->View.OwnName};
    // The expected list is sorted without case, the order the RViewCList rows must come in.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(names, expected);
}

void TestServerRooms::privateRoomOnAServerWithoutDirectory()
{
    // The client always makes its private room in "Private Rooms": a server whose
    // directory lacks it makes that place first.
    ServerProcess bare;
    // The bare server gets only one account and no directory, so the private room's category and
    // sub-category must be created by the request itself.
    QVERIFY(bare.AddAccount(QStringLiteral("solo"), kPassword));
    QVERIFY(bare.Start());
    TestClient solo(bare.TextPort());
    QVERIFY(solo.LogInWithList(QStringLiteral("solo"), kPassword));
    // The account is named "solo", so its private room follows the pattern "solo My Private Room".
    const QString room = QStringLiteral("solo My Private Room");
    solo.Send(u"createPrivateRoom", {"Private Rooms", room, "", "solo", "0", "", "", ""});
    solo.Send(u"JoinRoom", {"solo", "Private Rooms", room, "", "0", ""});
    const std::optional<WireMessage> joined = solo.Next(u"RJoinRoom");
    QVERIFY(joined);
    QCOMPARE(joined->Field(1), room);
    QCOMPARE(joined->Field(3), QString("Public private Rooms"));
    QVERIFY(!solo.Pending().contains("RSysShowMsg"));
}

void TestServerRooms::roomLinkFollowsTheContactsRoom()
{
    // The contact is at level 1 so that, later in the test, it can be in Presence Room and Locked
    // Den at once.
    auto contact = NewMember("linked", 1), asker = NewMember("asker"), blocked = NewMember("blocked");
    QVERIFY(contact && asker && blocked);
    const QString name = contact->View.OwnName;

    asker->Send(u"joinLinkRoom", {name});
    QVERIFY(asker->Next(u"RSysShowMsg")); // in no room yet

    QVERIFY(JoinFromList(*contact, "Presence Room"));
    // A "[:room]" suffix after the name selects the room. The answer gives its category, its name
    // and an empty third field.
    asker->Send(u"joinLinkRoom", {name + "[:Presence Room]"});
    const std::optional<WireMessage> link = asker->Next(u"RjoinRoomLink");
    QVERIFY(link);
    QCOMPARE(link->Field(1), QString("Africa"));
    QCOMPARE(link->Field(2), QString("Presence Room"));
    QCOMPARE(link->Field(3), QString());

    contact->Send(u"RAddBlockUsers", {name, blocked->View.OwnName});
    // Once the contact has blocked this member, its link requests are refused and no link is sent.
    QVERIFY(contact->Next(u"RAddBlockUser"));
    blocked->Send(u"joinLinkRoom", {name});
    QVERIFY(blocked->Next(u"RSysShowMsg"));
    QVERIFY(blocked->TakeAll(u"RjoinRoomLink").isEmpty());

    // A locked room's word is never handed out.
    contact->Send(u"JoinRoom", {name, "Locked Den", "1002", "sesame", "0"});
    QVERIFY(contact->Next(u"RJoinRoom"));
    asker->Send(u"joinLinkRoom", {name});
    const std::optional<WireMessage> refusal = asker->Next(u"RSysShowMsg");
    QVERIFY(refusal);
    QVERIFY(refusal->Field(1).contains(u"locked"));
    QVERIFY(asker->TakeAll(u"RjoinRoomLink").isEmpty());
}

void TestServerRooms::bannersForDirectoryAndRoomWindows()
{
    auto member = NewMember("bannered");
    QVERIFY(member);
    member->Send(u"GetBanner", {"0", "Category List Window", "Category List"});
    QVERIFY(member->Sync());
    // No banner has been added yet, so the category window gets no list.
    QVERIFY(member->TakeAll(u"ListCategoryBanner").isEmpty()); // no banners yet

    // The banner is added with a 30-second display time, which both answers below report in
    // Field(4).
    QCOMPARE(Admin({"banner", "add", "Visit our rooms", "--seconds", "30"}).ExitCode, 0);
    member->Send(u"GetBanner", {"0", "Category List Window", "Category List"});
    const std::optional<WireMessage> list = member->Next(u"ListCategoryBanner");
    QVERIFY(list);
    QCOMPARE(list->Field(4), QString("30"));
    // A room window asks with its own window name. The Banner answer returns that name in
    // Field(5).
    member->Send(u"GetBanner", {"0", "room_Chat_Room", "Chat Room"});
    const std::optional<WireMessage> room = member->Next(u"Banner");
    QVERIFY(room);
    QCOMPARE(room->Field(4), QString("30"));
    QCOMPARE(room->Field(5), QString("room_Chat_Room"));
}

void TestServerRooms::administrationCommands_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("ok");
    // Only the first row succeeds. Every other row is refused for the reason its name gives.
    QTest::newRow("category") << QStringList{"category", "add", "Test Category"} << true;
    // "Music" is already a category in the seed.
    QTest::newRow("category twice") << QStringList{"category", "add", "Music"} << false;
    QTest::newRow("sub-category of no category") << QStringList{"subcategory", "add", "Nowhere", "Place"} << false;
    // "Jazz" already exists as a sub-category under "Music".
    QTest::newRow("sub-category named like another") << QStringList{"subcategory", "add", "Music", "Jazz"} << false;
    QTest::newRow("room without sub-category") << QStringList{"room", "add", "Loose Room"} << false;
    QTest::newRow("room of no owner") << QStringList{"room", "add", "Owned", "--subcategory", "Chad", "--owner", "nobody-here"} << false;
    // "LOBBY" clashes with the seed's "Lobby", so room names are compared without regard to case.
    QTest::newRow("room taken") << QStringList{"room", "add", "LOBBY", "--subcategory", "Chad"} << false;
    QTest::newRow("bad codec") << QStringList{"room", "set", "Lobby", "--codec", "Opus"} << false;
    QTest::newRow("bad rating") << QStringList{"room", "set", "Lobby", "--rating", "GR"} << false;
    QTest::newRow("bad maximum") << QStringList{"room", "set", "Lobby", "--max", "-1"} << false;
    QTest::newRow("unknown option") << QStringList{"room", "set", "Lobby", "--colour", "1", "--mood", "x"} << false;
    QTest::newRow("feature of no room") << QStringList{"room", "feature", "Nowhere Room", "on"} << false;
}

void TestServerRooms::administrationCommands()
{
    QFETCH(QStringList, words);
    QFETCH(bool, ok);
    const ServerProcess::Result result = Admin(words);
    // A success must exit with 0 and print nothing on standard error. A refusal must exit with
    // exactly 1 and explain itself there.
    QCOMPARE(result.ExitCode, ok ? 0 : 1);
    QCOMPARE(result.Err.isEmpty(), ok);
}

void TestServerRooms::runningServerTakesDirectoryChanges()
{
    auto member = NewMember("codecs"), lister = NewMember("newlister");
    QVERIFY(member && lister);
    QVERIFY(JoinFromList(*member, "Codec Room"));
    // Clearing leaves only the pushes caused by the room change below in the member's queue.
    member->Clear();

    // A new room: its number alone on a line, listed once the server has read it.
    const int before = Reloads();
    const ServerProcess::Result added = Admin({"room", "add", "Fresh Room", "--subcategory", "Zimbabwe", "--max", "9"});
    QCOMPARE(added.ExitCode, 0);
    // The add prints only the new room's number followed by a newline. Its trimmed text is used
    // below as the id to compare.
    QVERIFY(QRegularExpression("^\\d+\\n$").match(added.Out).hasMatch());
    // The room list shows one tab-separated line per room: the printed number, the name, the
    // sub-category, then the other columns, which include the maximum of 9.
    QVERIFY(Admin({"room", "list"}).Out.contains(added.Out.trimmed() + "\tFresh Room\tZimbabwe\t\t0\t9\t0"));

    QCOMPARE(Admin({"room", "set", "Codec Room", "--codec", "Speex16", "--static", "Quiet please"}).ExitCode, 0);
    // A member already in Codec Room is pushed the new codec and the new static text without
    // asking.
    const std::optional<WireMessage> codec = member->Next(u"SetCodec");
    QVERIFY(codec);
    QCOMPARE(codec->Field(1), QString("Codec Room"));
    QCOMPARE(codec->Field(2), QString("Speex16"));
    const std::optional<WireMessage> notice = member->Next(u"setStaticRoomText");
    QVERIFY(notice);
    QCOMPARE(notice->Field(1), QString("Quiet please"));
    // By the time those pushes arrived, the log shows at least one more reload than before the
    // add.
    QVERIFY(Reloads() > before);

    const QString zimbabwe = SubCategoryId(*lister, "Africa", "Zimbabwe");
    lister->Send(u"GetSubCategoriesRooms", {lister->View.OwnName, zimbabwe});
    QVERIFY(lister->Sync());
    const QList<QStringList> rooms = Rows(*lister, u"RGetSubCategoriesRooms");
    QCOMPARE(rooms.size(), 1);
    // The new room is the only one in "Zimbabwe", and its listed number is the one the add
    // printed.
    QCOMPARE(rooms.first().value(1), added.Out.trimmed());
    QCOMPARE(rooms.first().value(2), QString("Fresh Room"));
    QVERIFY(JoinFromList(*lister, "Fresh Room"));
}

// Generates a main that runs the suite under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServerRooms)
#include "tst_serverrooms.moc"
