/*
 * Checks that a level 0 member with no room role gets nothing from any moderation or staff
 * command. initTestCase starts the server and opens a room with its owner, the sending member and
 * a victim present, plus a level 3 helper and a probe. It also seeds a red dot, a bounce, a ban
 * and an admin, so the removal rows have targets. Each data row names a command and fields with $
 * placeholders that Fill swaps for real names. The test snapshots state, sends, settles, checks no
 * granting reply came and no one was dropped, then snapshots again and compares.
 */
#include "ModerationFixture.h"

#include <QTest>

using Member = ModerationFixture::Member;

namespace {

const QString kSub = ModerationFixture::kSub;

// What an allowed moderation or staff request would have brought its sender.
const QStringList kGranted{"SimpleUserCanKick", "closeBounceWindow",  "RcheckRoomAdmin",   "RGetBlackList",
                           "RredDotList",       "RGetRoomBounceList", "getSuperAdminInfo", "getAdminsInfo",
                           "RGetRoomAdminInfo", "RBannerAdminUpdate", "RRoomUpdate",       "RremoveBanList",
                           "RGetSInfo",         "RGetSGInfo",         "RViewSGInfo",       "RViewSGadminInfo",
                           "RAddBanList",       "ClearChat",          "CloseRoom",         "RSetRoomRDot",
                           "SetRDot",           "CloseChat"};

} // namespace

// Every moderation and staff request sent by a level 0 member who holds no role in the
// room: each is refused and nothing changes, as the owner and the staff see it after.
class TestServerModHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refusedAndNothingChanges_data();
    void refusedAndNothingChanges();

private:
    // Everything the requests could change, as the owner, a staff member and a probe
    // joining the room see it.
    QStringList Snapshot();
    // Replaces $A sender, $V victim, $O owner, $R room, $D dotted, $X bounced, $B banned and $M
    // admin in each field.
    QStringList Fill(const QStringList &fields) const;

    ModerationFixture m_fixture;
    QString m_room;
    Member m_owner, m_attacker, m_victim, m_helper, m_probe;
    // Names of accounts never logged in, used only as targets of the seeded entries and of the
    // removal rows.
    QString m_dotted, m_bounced, m_banned, m_admin;
};

void TestServerModHostile::initTestCase()
{
    QVERIFY(m_fixture.Start());
    const QString ownerName = m_fixture.NewAccount("owner");
    m_room = m_fixture.NewRoom(ownerName);
    m_owner = m_fixture.LogIn(ownerName);
    m_attacker = m_fixture.NewMember("attacker");
    m_victim = m_fixture.NewMember("victim");
    // The only member made with a nonzero second argument (3); it adds the ban and runs the user
    // lookup in Snapshot.
    m_helper = m_fixture.NewMember("helper", 3);
    m_probe = m_fixture.NewMember("probe");
    QVERIFY(m_owner.Client && m_attacker.Client && m_victim.Client && m_helper.Client && m_probe.Client);
    QVERIFY(ModerationFixture::Join(m_owner, m_room) && ModerationFixture::Join(m_attacker, m_room) &&
            ModerationFixture::Join(m_victim, m_room));

    // A red-dotted member, a bounced one, a banned one and an admin, for the removals.
    m_dotted = m_fixture.NewAccount("dotted");
    m_bounced = m_fixture.NewAccount("bounced");
    m_banned = m_fixture.NewAccount("banned");
    m_admin = m_fixture.NewAccount("admin");
    m_owner->Send(u"SetRoomAdminDot", {m_dotted, "1111", ownerName, m_room, "x"});
    m_owner->Send(u"AddRoomBounceList", {ownerName, m_bounced, QString(), "x", m_room});
    m_owner->Send(u"makeSuperAdmin", {m_admin, kSub, m_room, "Room Admin"});
    // The ban is added by the helper, not the owner.
    m_helper->Send(u"AddBanList", {m_helper.Name, m_banned, QString(), "x", m_room});
    // closeBounceWindow answers AddRoomBounceList and RAddBanList answers AddBanList; both must
    // arrive before the rows run.
    QVERIFY(m_owner->Next(u"closeBounceWindow") && m_helper->Next(u"RAddBanList"));
    QVERIFY(ModerationFixture::Settle({m_owner.Client.get(), m_helper.Client.get()}));
}

QStringList TestServerModHostile::Fill(const QStringList &fields) const
{
    QStringList filled;
    // field is a copy, so replace changes only it and fields stays untouched.
    for (QString field : fields)
        filled << field.replace("$A", m_attacker.Name)
                      .replace("$V", m_victim.Name)
                      .replace("$O", m_owner.Name)
                      .replace("$R", m_room)
                      .replace("$D", m_dotted)
                      .replace("$X", m_bounced)
                      .replace("$B", m_banned)
                      .replace("$M", m_admin);
    return filled;
}

QStringList TestServerModHostile::Snapshot()
{
    // Nine entries when every reply arrives; the room and victim entries are added only on a
    // reply, so a missing answer shortens the list.
    QStringList state;
    state << "present " + ModerationFixture::Present(m_owner, m_room).join(u' ');
    state << "reddots " +
                 ModerationFixture::Rows(m_owner, u"redDotList", {m_room}, u"RredDotList").join(u' ');
    state << "bounces " +
                 ModerationFixture::Rows(m_owner, u"GetRoomBounceList", {m_room}, u"RGetRoomBounceList")
                     .join(u' ');
    state << "bans " + ModerationFixture::Rows(m_owner, u"banList", {m_room}, u"RGetBlackList").join(u' ');
    state << "supers " + ModerationFixture::Rows(m_owner, u"getSuperAdminInfo",
                                                 {kSub, m_room, "Super Room Admin"}, u"getSuperAdminInfo")
                             .join(u' ');
    state << "admins " + ModerationFixture::Rows(m_owner, u"getSuperAdminInfo", {kSub, m_room, "Room Admin"},
                                                 u"getAdminsInfo")
                             .join(u' ');
    m_owner->Clear();
    m_owner->Send(u"GetRoomAdminInfo", {kSub, m_room});
    // Fields 1 to 10 of the room's values, joined with '|', catch any RoomUpdate that got through.
    if (const std::optional<WireMessage> info = m_owner->Next(u"RGetRoomAdminInfo")) {
        QStringList fields;
        for (int field = 1; field <= 10; ++field)
            fields << info->Field(field);
        state << "room " + fields.join(u'|');
    }
    m_helper->Clear();
    // The helper's lookup of the victim; field 39 is compared to catch UpdateconfirmationStatus.
    m_helper->Send(u"GetSInfo", {m_victim.Name, "1"});
    if (const std::optional<WireMessage> info = m_helper->Next(u"RGetSInfo"))
        state << "victim " + info->Field(8) + u' ' + info->Field(13) + QStringLiteral(" confirmed by ") +
                     info->Field(39);
    // A newcomer's restrictions tell the "red dot new users" setting.
    const std::optional<WireMessage> joined = ModerationFixture::TryJoin(m_probe, m_room);
    state << "newcomer " + (joined ? joined->Field(5) : QStringLiteral("refused"));
    m_probe->Send(u"ExitRoom", {m_probe.Name, kSub, m_room, "0"});
    m_probe->Sync();
    // Drops snapshot replies so they do not mix with the sent command's.
    m_owner->Clear();
    return state;
}

void TestServerModHostile::refusedAndNothingChanges_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("fields");
    // Adds one data row whose name is the row label and whose fields still hold placeholders.
    const auto row = [](const char *name, const char *command, const QStringList &fields) {
        QTest::newRow(name) << QString::fromLatin1(command) << fields;
    };
    row("red dot", "SetRDot", {"$V", "1111", "0", "$R"});
    row("red dot claiming the target is below", "SetRDot", {"$V", "0010", "0", "$R"});
    row("site red dot", "SetRDot", {"$V", "1111"});
    row("red dot new users", "addRoomRedDot", {kSub, "$R", "1111"});
    row("ask to bounce", "checkKikUserStatus", {"$V", kSub, "$R", "x", "0"});
    row("bounce", "KikUser", {"$V", "$R"});
    row("bounce without a room", "KikUser", {"$V"});
    row("bounce list", "AddRoomBounceList", {"$A", "$V", "", "x", "$R"});
    // Rows that put the owner's name in the sender field check the server does not take that field
    // on trust.
    row("bounce list under the owner's name", "AddRoomBounceList", {"$O", "$V", "", "x", "$R"});
    row("close the room", "DelRoom", {kSub, "$R", "RoomOwner"});
    row("clear the text", "ClearChat", {kSub, "$R"});
    row("admin check", "checkRoomAdmin", {"$A", "$R", kSub});
    row("admin check under the owner's name", "checkRoomAdmin", {"$O", "$R", kSub});
    row("ban list", "banList", {"$R"});
    row("red-dot list", "redDotList", {"$R"});
    row("bounce list request", "GetRoomBounceList", {"$R"});
    row("super admins", "getSuperAdminInfo", {kSub, "$R", "Super Room Admin"});
    row("admins", "getSuperAdminInfo", {kSub, "$R", "Room Admin"});
    row("room values", "GetRoomAdminInfo", {kSub, "$R"});
    row("room values, refresh form", "GetRoomAdminInfo", {"$A"});
    row("red dot by name", "SetRoomAdminDot", {"$V", "1111", "$A", "$R", "x"});
    row("make oneself super admin", "makeSuperAdmin", {"$A", kSub, "$R", "Super Room Admin"});
    row("make oneself admin", "makeSuperAdmin", {"$A", kSub, "$R", "Room Admin"});
    row("dismiss an admin", "remroomSuperAdmin", {"$M", kSub, "$R", "Room Admin"});
    row("lift a ban", "removeBlankList", {"$A", "$B", "$R"});
    row("lift a red dot", "removeredDotList", {"$A", "$D", "$R"});
    row("lift a bounce", "removedBounceList", {"$A", "$X", "$R"});
    row("room update", "RoomUpdate", {"$R", "", "Speex8", "", "0", "5", "", "Mine", "", kSub, "$R", "Mine"});
    row("user lookup", "GetSInfo", {"$V", "1"});
    row("room lookup", "GetSGInfo", {"$R", "1"});
    row("ban", "AddBanList", {"$A", "$V", "", "x", "$R"});
    row("confirm", "UpdateconfirmationStatus", {"$V", "$A"});
}

void TestServerModHostile::refusedAndNothingChanges()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fields);
    const QStringList before = Snapshot();
    // Nine entries means every part of the snapshot answered before the command.
    QCOMPARE(before.size(), 9); // every part answered
    m_attacker->Clear();
    m_victim->Clear();
    m_attacker->Send(command, Fill(fields));
    // Settles sender, victim and owner so late replies, including any sent to the victim, are in
    // before they are checked.
    QVERIFY(
        ModerationFixture::Settle({m_attacker.Client.get(), m_victim.Client.get(), m_owner.Client.get()}));
    // None of the replies an allowed request would bring reached the sender or the victim; each
    // failure names the reply.
    for (const QString &granted : kGranted) {
        QVERIFY2(m_attacker->TakeAll(granted).isEmpty(), qPrintable(granted));
        QVERIFY2(m_victim->TakeAll(granted).isEmpty(), qPrintable(granted));
    }
    // Neither the sender nor the victim was disconnected.
    QVERIFY(m_victim->Connected() && m_attacker->Connected());
    QCOMPARE(Snapshot(), before);
}

QTEST_GUILESS_MAIN(TestServerModHostile)
#include "tst_servermodhostile.moc"
