/*
 * Checks the server's staff tools and member complaints through test clients connected to one
 * running server. initTestCase starts the fixture once and makes a level-2 helper, a level-3
 * coadmin, an owner account that is not logged in, and a room owned by it; later tests reuse all
 * of these. Tests that need the owner online log it in again. Each permission rule is checked from
 * both sides: the allowed member gets the reply, and a lower-level one gets only the staff refusal
 * box.
 */
#include "ModerationFixture.h"

#include <QTest>

using Member = ModerationFixture::Member;

namespace {

const QString kSub = ModerationFixture::kSub;

} // namespace

// The support panel's tools and complaints against the real server.
class TestServerStaff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void userInfo_data();
    void userInfo();
    void roomInfo();
    void lookupsNeedStaff();
    void banKeepsOutUntilLifted();
    void banReachesOnlyLowerLevels();
    void confirmation();
    void complaints();

private:
    ModerationFixture m_fixture;
    // Logged in at setup and kept for every test; it passes the lookups but is refused bans and
    // confirmation.
    Member m_helper;  // level 2
    Member m_coadmin; // level 3
    // Only an account name, so tests decide when the owner is online.
    QString m_ownerName;
    QString m_room;
};

void TestServerStaff::initTestCase()
{
    // A failure here stops every test, since all of them depend on this server and these members.
    QVERIFY(m_fixture.Start());
    m_helper = m_fixture.NewMember("helper", 2);
    m_coadmin = m_fixture.NewMember("coadmin", 3);
    m_ownerName = m_fixture.NewAccount("owner");
    m_room = m_fixture.NewRoom(m_ownerName);
    // m_room is empty when the room could not be made, and every room request below needs it.
    QVERIFY(m_helper.Client && m_coadmin.Client && !m_room.isEmpty());
}

void TestServerStaff::userInfo_data()
{
    // userInfo runs once per row, so both lookup modes must give the same answer.
    QTest::addColumn<bool>("byId");
    QTest::newRow("by nickname") << false;
    QTest::newRow("by user id") << true;
}

void TestServerStaff::userInfo()
{
    QFETCH(bool, byId);
    // Logged in and joined so that the lookup reports ONLINE, the local address and the room.
    Member owner = m_fixture.LogIn(m_ownerName);
    QVERIFY(ModerationFixture::Join(owner, m_room));

    // The id as the staff's own lookup by name gives it.
    m_helper->Clear();
    m_helper->Send(u"GetSInfo", {m_ownerName, "1"});
    const std::optional<WireMessage> byName = m_helper->Next(u"RGetSInfo");
    QVERIFY(byName);
    // Field 32 carries the user id, which the byId row sends back as the key.
    const QString userId = byName->Field(32);
    QVERIFY(!userId.isEmpty());
    std::optional<WireMessage> info = byName;
    if (byId) {
        m_helper->Send(u"GetSInfo", {userId, "2"});
        info = m_helper->Next(u"RGetSInfo");
        QVERIFY(info);
    }
    // Reads below go up to field 38, so at least 39 fields must be present.
    QCOMPARE(info->FieldCount >= 39, true);
    QCOMPARE(info->Field(1), m_ownerName);
    QCOMPARE(info->Field(8), QStringLiteral("ONLINE"));
    QCOMPARE(info->Field(9), QStringLiteral("127.0.0.1"));
    QCOMPARE(info->Field(11), QStringLiteral("0"));
    QCOMPARE(info->Field(13), m_room);
    QVERIFY(!info->Field(12).isEmpty());
    QCOMPARE(info->Field(32), userId);
    QCOMPARE(info->Field(34), m_room);
    QCOMPARE(info->Field(36), m_room);
    // Fields 12 and 37 must carry the same value, whatever it is.
    QCOMPARE(info->Field(37), info->Field(12));
    // Fields the service does not keep stay empty.
    for (int field : {2, 3, 4, 5, 6, 7, 14, 15, 18, 29, 30, 31, 33, 35, 38})
        QCOMPARE(info->Field(field), QString());

    // Unknown names and ids, and an id that is no number.
    for (const QStringList &ask :
         {QStringList{"nobody-at-all", "1"}, QStringList{"999999", "2"}, QStringList{"1 OR 1=1", "2"}}) {
        // Each refused lookup still answers with RGetSInfo, with "NO" in field 1 instead of no
        // reply at all.
        m_helper->Send(u"GetSInfo", ask);
        const std::optional<WireMessage> none = m_helper->Next(u"RGetSInfo");
        QVERIFY(none);
        QCOMPARE(none->Field(1), QStringLiteral("NO"));
    }
}

void TestServerStaff::roomInfo()
{
    Member owner = m_fixture.LogIn(m_ownerName);
    const QString superName = m_fixture.NewAccount("super");
    const QString adminName = m_fixture.NewAccount("admin");
    owner->Send(u"makeSuperAdmin", {superName, kSub, m_room, "Super Room Admin"});
    owner->Send(u"makeSuperAdmin", {adminName, kSub, m_room, "Room Admin"});
    // Sync makes sure both grants are processed before the helper's lookup reads them.
    QVERIFY(owner->Sync());

    m_helper->Clear();
    m_helper->Send(u"GetSGInfo", {m_room, "1"});
    QVERIFY(m_helper->Sync());
    // One lookup yields one RGetSGInfo, plus separate messages for the super admins and the room
    // admins.
    QList<WireMessage> answers = m_helper->TakeAll(u"RGetSGInfo");
    QCOMPARE(answers.size(), 1);
    const WireMessage info = answers.first();
    QCOMPARE(info.Field(1), QStringLiteral("Africa"));
    QCOMPARE(info.Field(3), m_room);
    QCOMPARE(info.Field(6), m_ownerName);
    QCOMPARE(info.Field(8), QStringLiteral("1"));
    QCOMPARE(info.Field(10), QStringLiteral("Hello"));
    // Each role holder arrives in its own message type, RViewSGInfo or RViewSGadminInfo.
    QCOMPARE(m_helper->TakeAll(u"RViewSGInfo").first().Field(1), superName);
    QCOMPARE(m_helper->TakeAll(u"RViewSGadminInfo").first().Field(1), adminName);

    // By its number, the same room; an unknown one is "NO".
    m_helper->Send(u"GetSGInfo", {info.Field(2), "2"});
    const std::optional<WireMessage> byNumber = m_helper->Next(u"RGetSGInfo");
    QVERIFY(byNumber);
    QCOMPARE(byNumber->Field(3), m_room);
    m_helper->Send(u"GetSGInfo", {"No Such Room", "1"});
    const std::optional<WireMessage> none = m_helper->Next(u"RGetSGInfo");
    QVERIFY(none);
    QCOMPARE(none->Field(1), QStringLiteral("NO"));
}

void TestServerStaff::lookupsNeedStaff()
{
    // A room owner of level 1 is no staff.
    Member member = m_fixture.NewMember("member", 1);
    member->Send(u"GetSInfo", {m_ownerName, "1"});
    member->Send(u"GetSGInfo", {m_room, "1"});
    QVERIFY(member->Sync());
    QVERIFY(member->TakeAll(u"RGetSInfo").isEmpty());
    QVERIFY(member->TakeAll(u"RGetSGInfo").isEmpty());
    // One refusal box per request, so two identical texts in send order.
    QCOMPARE(ModerationFixture::Boxes(member),
             (QStringList{"Only Parlomex staff may do this.", "Only Parlomex staff may do this."}));
}

void TestServerStaff::banKeepsOutUntilLifted()
{
    const QString name = m_fixture.NewAccount("banned");
    Member banned = m_fixture.LogIn(name);
    Member other = m_fixture.NewMember("other");
    QVERIFY(ModerationFixture::Join(banned, m_room) && ModerationFixture::Join(other, m_room));

    m_coadmin->Clear();
    // Fields: acting staff name, target, an empty field, reason, room.
    m_coadmin->Send(u"AddBanList", {m_coadmin.Name, name, QString(), "abuse", m_room});
    const std::optional<WireMessage> done = m_coadmin->Next(u"RAddBanList");
    QVERIFY(done);
    QCOMPARE(done->Field(1), name + QStringLiteral(" has been banned for 24 hours."));
    // Out of the room with one notice, and off the service.
    const std::optional<WireMessage> notice = banned->Next(u"CloseChat");
    QVERIFY(notice);
    QCOMPARE(notice->Field(1), QStringLiteral("ALL"));
    QCOMPARE(notice->Field(3), m_room);
    QVERIFY(banned->WaitDisconnected());
    const std::optional<WireMessage> left = other->Next(u"ChatOffLine");
    QVERIFY(left);
    // Other members in the room see the banned one leave with "Bounced" as the reason.
    QCOMPARE(left->Field(3), QStringLiteral("Bounced"));

    // Refused at login, with the reason shown.
    TestClient again(m_fixture.Server->TextPort());
    std::optional<WireMessage> login = again.LogIn(name, ModerationFixture::kPassword);
    QVERIFY(login);
    QCOMPARE(login->Field(1), QStringLiteral("NO"));
    QCOMPARE(login->Field(2), QStringLiteral("BANNED"));
    const std::optional<WireMessage> why = again.Next(u"RSysShowMsg");
    QVERIFY(why);
    QVERIFY(why->Field(1).startsWith(u"You are banned from Parlomex until "));

    // The room's ban list names it, for the owner's panel.
    Member owner = m_fixture.LogIn(m_ownerName);
    // Rows sends banList for the room and collects the names from the RGetBlackList replies.
    QCOMPARE(ModerationFixture::Rows(owner, u"banList", {m_room}, u"RGetBlackList"), QStringList{name});
    // The owner may not lift it; staff of level 3 may.
    owner->Send(u"removeBlankList", {m_ownerName, name, m_room});
    QVERIFY(owner->Sync());
    QCOMPARE(ModerationFixture::Boxes(owner), QStringList{"Only Parlomex staff may do this."});
    m_coadmin->Send(u"removeBlankList", {m_coadmin.Name, name, m_room});
    // Next waits for the reply, and Sync waits for the lift to finish before the new login tests
    // it.
    QVERIFY(m_coadmin->Next(u"RremoveBanList"));
    QVERIFY(m_coadmin->Sync());
    TestClient free(m_fixture.Server->TextPort());
    login = free.LogIn(name, ModerationFixture::kPassword);
    QVERIFY(login);
    // A login accepted at once shows the lift takes effect without a restart.
    QCOMPARE(login->Field(1), QStringLiteral("OK"));
    QVERIFY(ModerationFixture::Rows(owner, u"banList", {m_room}, u"RGetBlackList").isEmpty());
}

void TestServerStaff::banReachesOnlyLowerLevels()
{
    // Targets at level 4 and at level 3, the coadmin's own level: a ban reaches only lower levels.
    const QString full = m_fixture.NewAccount("full", 4);
    const QString peer = m_fixture.NewAccount("peer", 3);
    m_coadmin->Clear();
    // No room is given, unlike the room ban above.
    m_coadmin->Send(u"AddBanList", {m_coadmin.Name, full, QString(), "x", QString()});
    m_coadmin->Send(u"AddBanList", {m_coadmin.Name, peer, QString(), "x", QString()});
    m_helper->Send(u"AddBanList", {m_helper.Name, m_fixture.NewAccount("plain"), QString(), "x", QString()});
    // Settle waits on both clients, because the requests come from two connections.
    QVERIFY(ModerationFixture::Settle({m_coadmin.Client.get(), m_helper.Client.get()}));
    // Neither refused ban gets an RAddBanList reply; each gets only a box.
    QVERIFY(m_coadmin->TakeAll(u"RAddBanList").isEmpty());
    QCOMPARE(ModerationFixture::Boxes(m_coadmin).size(), 2);
    QCOMPARE(ModerationFixture::Boxes(m_helper), QStringList{"Only Parlomex staff may do this."});
    // Both can still log in, so neither refused request left a ban behind.
    for (const QString &name : {full, peer}) {
        TestClient client(m_fixture.Server->TextPort());
        const std::optional<WireMessage> login = client.LogIn(name, ModerationFixture::kPassword);
        QVERIFY(login);
        QCOMPARE(login->Field(1), QStringLiteral("OK"));
    }
}

void TestServerStaff::confirmation()
{
    const QString name = m_fixture.NewAccount("newbie");
    // The level-2 helper is refused; the level-3 coadmin below is not.
    m_helper->Send(u"UpdateconfirmationStatus", {name, m_helper.Name});
    QVERIFY(m_helper->Sync());
    QCOMPARE(ModerationFixture::Boxes(m_helper), QStringList{"Only Parlomex staff may do this."});
    m_coadmin->Clear();
    m_coadmin->Send(u"UpdateconfirmationStatus", {name, m_coadmin.Name});
    QVERIFY(m_coadmin->Sync());
    QCOMPARE(ModerationFixture::Boxes(m_coadmin), QStringList{"The account " + name + " is confirmed."});
    m_coadmin->Send(u"GetSInfo", {name, "1"});
    const std::optional<WireMessage> info = m_coadmin->Next(u"RGetSInfo");
    QVERIFY(info);
    // Field 39 of the user lookup records the staff member who confirmed the account.
    QCOMPARE(info->Field(39), m_coadmin.Name);
}

void TestServerStaff::complaints()
{
    Member member = m_fixture.NewMember("member");
    const QString about = m_fixture.NewAccount("rude");
    // Fields: category, room, the complaining member and the account complained about; all four
    // ids must come back.
    member->Send(u"GetWholeIds", {"Africa", m_room, member.Name, about});
    const std::optional<WireMessage> ids = member->Next(u"RGetWholeIds");
    QVERIFY(ids);
    for (int field = 1; field <= 4; ++field)
        QVERIFY2(!ids->Field(field).isEmpty(), qPrintable(QString::number(field)));

    // A blank complaint gets a box and no RComplainsResult, so exactly one result follows the real
    // one.
    member->Send(u"RComplainsForward", {member.Name, "   "});
    member->Send(u"RComplainsForward", {member.Name, "911: Room No: 1 <b>Reason: </b>rude words"});
    const std::optional<WireMessage> result = member->Next(u"RComplainsResult");
    QVERIFY(result);
    QCOMPARE(result->Field(1), QStringLiteral("Your complaint has been received by the Parlomex staff."));
    QCOMPARE(ModerationFixture::Boxes(member).size(), 1); // the blank one
    QVERIFY(member->TakeAll(u"RComplainsResult").isEmpty());
    // Kept for the staff.
    QVERIFY(QTest::qWaitFor([&] {
        return m_fixture.Server->Admin({"complaint", "list"}).Out.contains(member.Name + "\t911: Room No: 1");
    }));
    // Sent under another's name: refused.
    member->Send(u"RComplainsForward", {about, "framed"});
    QVERIFY(member->Sync());
    QVERIFY(member->TakeAll(u"RComplainsResult").isEmpty());
}

// Runs the test object without a GUI application object.
QTEST_GUILESS_MAIN(TestServerStaff)
#include "tst_serverstaff.moc"
