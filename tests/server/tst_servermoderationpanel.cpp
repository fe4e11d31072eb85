/*
 * Drives a live server through ModerationFixture. initTestCase starts it, makes an owner account
 * and a room, logs the owner in and joins, and every later test reuses m_fixture, m_owner and
 * m_room. State therefore carries from one test to the next in declaration order: appointments,
 * lists and room texts stay. Each test sends wire commands and waits with Sync, Next or Settle. It
 * then checks replies, message-box texts (Boxes) or list rows (Rows). The last test restarts the
 * server and works through a freshly logged-in owner session.
 */
#include "ModerationFixture.h"

#include <QTest>

using Member = ModerationFixture::Member;

namespace {

const QString kSub = ModerationFixture::kSub;
// Role strings for the last field of makeSuperAdmin, remroomSuperAdmin and getSuperAdminInfo. The
// role the server reports back reads "Room Super Admin", not "Super Room Admin".
const QString kSuper = QStringLiteral("Super Room Admin");
const QString kAdmin = QStringLiteral("Room Admin");

} // namespace

// The room owner's panel against the real server: its admin check, lists that fill
// and are edited, and the room's texts.
class TestServerModerationPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void adminCheckGivesTheRole_data();
    void adminCheckGivesTheRole();
    void listsFillAndEdit();
    void appointmentsFollowTheRole();
    void roomTextsAreSavedAndAnnounced();
    void badRoomTextsAreRefused_data();
    void badRoomTextsAreRefused();
    void longestRoomTextsOutliveARestart();

private:
    // Owns the server and the accounts for the whole run; every test adds accounts to it.
    ModerationFixture m_fixture;
    QString m_ownerName;
    QString m_room;
    // The owner's one session, kept joined to m_room through all but the last test.
    Member m_owner;
};

void TestServerModerationPanel::initTestCase()
{
    // A failed QVERIFY in initTestCase skips every test, so no test needs to recheck the server.
    QVERIFY(m_fixture.Start());
    m_ownerName = m_fixture.NewAccount("owner");
    m_room = m_fixture.NewRoom(m_ownerName);
    m_owner = m_fixture.LogIn(m_ownerName);
    // Client is tested first because Join and every later test dereference it.
    QVERIFY(m_owner.Client && ModerationFixture::Join(m_owner, m_room));
}

// kind picks who asks, role is the expected field 3 of RcheckRoomAdmin, and a non-empty refusal is
// the single message box expected instead of any answer.
void TestServerModerationPanel::adminCheckGivesTheRole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("owner") << "owner"
                           << "Room Owner" << QString();
    QTest::newRow("super admin") << "super"
                                 << "Room Super Admin" << QString();
    QTest::newRow("admin") << "admin"
                           << "Room Admin" << QString();
    QTest::newRow("staff") << "staff"
                           << "Staff" << QString();
    QTest::newRow("plain member") << "member" << QString() << "You are not the admin or owner of this room";
}

void TestServerModerationPanel::adminCheckGivesTheRole()
{
    QFETCH(QString, kind);
    QFETCH(QString, role);
    QFETCH(QString, refusal);
    Member other;
    if (kind != u"owner") {
        // Staff is the only kind created with a nonzero second argument (2); the others get 0 and
        // hold no room role unless appointed below.
        other = m_fixture.NewMember(kind, kind == u"staff" ? 2 : 0);
        QVERIFY(other.Client);
        // Only the super and admin rows are appointed by the owner; staff gets no appointment, so
        // its "Staff" answer comes from the account alone.
        if (kind == u"super" || kind == u"admin")
            m_owner->Send(u"makeSuperAdmin", {other.Name, kSub, m_room, kind == u"super" ? kSuper : kAdmin});
        // Waits until the owner's appointment is handled, so the check below sees it.
        QVERIFY(m_owner->Sync());
    }
    // The owner row leaves other empty, so the owner asks for itself.
    Member &asker = other.Client ? other : m_owner;
    // Drops earlier messages so TakeAll and Boxes see only this request's replies.
    asker->Clear();
    asker->Send(u"checkRoomAdmin", {asker.Name, m_room, kSub});
    QVERIFY(asker->Sync());
    const QList<WireMessage> answers = asker->TakeAll(u"RcheckRoomAdmin");
    if (!refusal.isEmpty()) {
        QVERIFY(answers.isEmpty());
        QCOMPARE(ModerationFixture::Boxes(asker), QStringList{refusal});
        // Nor do the lists answer.
        QCOMPARE(ModerationFixture::Rows(asker, u"redDotList", {m_room}, u"RredDotList"), QStringList());
        return;
    }
    // An accepted check answers exactly once, echoing the asker in field 1 and the room in field
    // 2.
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().Field(1), asker.Name);
    QCOMPARE(answers.first().Field(2), m_room);
    QCOMPARE(answers.first().Field(3), role);
    QCOMPARE(answers.first().Field(4), QStringLiteral("Africa"));
}

void TestServerModerationPanel::listsFillAndEdit()
{
    Member dotted = m_fixture.NewMember("dotted");
    const QString absent = m_fixture.NewAccount("absent");
    Member bounced = m_fixture.NewMember("bounced");
    QVERIFY(ModerationFixture::Join(dotted, m_room) && ModerationFixture::Join(bounced, m_room));

    // Red dots by name, for a member present and one who is not.
    m_owner->Clear();
    // Fields are target, dot code, setter, room and a reason; the first target is in the room, the
    // second has never logged in.
    m_owner->Send(u"SetRoomAdminDot", {dotted.Name, "1010", m_ownerName, m_room, "noise"});
    m_owner->Send(u"SetRoomAdminDot", {absent, "1111", m_ownerName, m_room, "noise"});
    // Settles both sessions so the owner's acknowledgements and the target's notice have all
    // arrived before they are taken.
    QVERIFY(ModerationFixture::Settle({m_owner.Client.get(), dotted.Client.get()}));
    // The owner gets one RBannerAdminUpdate per request, present target or not: 2. Only the
    // present member gets RSetRoomRDot, with its code in field 2.
    QCOMPARE(m_owner->TakeAll(u"RBannerAdminUpdate").size(), 2);
    const QList<WireMessage> told = dotted->TakeAll(u"RSetRoomRDot");
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().Field(2), QStringLiteral("1010"));
    QStringList dots = ModerationFixture::Rows(m_owner, u"redDotList", {m_room}, u"RredDotList");
    // Both names are listed, the absent one first.
    QCOMPARE(dots, (QStringList{absent, dotted.Name}));
    // The absent member starts with it.
    Member late = m_fixture.LogIn(absent);
    // The stored dot applies on the first join: field 5 of the join answer carries "1111".
    const std::optional<WireMessage> joined = ModerationFixture::TryJoin(late, m_room);
    QVERIFY(joined);
    QCOMPARE(joined->Field(5), QStringLiteral("1111"));

    // The bounce list, and taking a name off it lets it in again.
    m_owner->Send(u"checkKikUserStatus", {bounced.Name, kSub, m_room, "rude", "0"});
    QVERIFY(m_owner->Next(u"SimpleUserCanKick"));
    m_owner->Send(u"KikUser", {bounced.Name, m_room});
    m_owner->Send(u"AddRoomBounceList", {m_ownerName, bounced.Name, QString(), "rude", m_room});
    // The bounced member's chat is closed by the server.
    QVERIFY(bounced->Next(u"CloseChat"));
    QCOMPARE(ModerationFixture::Rows(m_owner, u"GetRoomBounceList", {m_room}, u"RGetRoomBounceList"),
             QStringList{bounced.Name});
    // TryJoin gives an empty optional when the join is refused, so a listed name cannot re-enter.
    QVERIFY(!ModerationFixture::TryJoin(bounced, m_room));
    m_owner->Send(u"removedBounceList", {m_ownerName, bounced.Name, m_room});
    QVERIFY(
        ModerationFixture::Rows(m_owner, u"GetRoomBounceList", {m_room}, u"RGetRoomBounceList").isEmpty());
    // Once off the list the same member joins again.
    QVERIFY(ModerationFixture::TryJoin(bounced, m_room));

    // Removal from the red-dot list.
    m_owner->Send(u"removeredDotList", {m_ownerName, absent, m_room});
    dots = ModerationFixture::Rows(m_owner, u"redDotList", {m_room}, u"RredDotList");
    // Only the absent member's dot is removed; the present one's stays.
    QCOMPARE(dots, QStringList{dotted.Name});
}

void TestServerModerationPanel::appointmentsFollowTheRole()
{
    const QString superName = m_fixture.NewAccount("super");
    const QString adminName = m_fixture.NewAccount("admin");
    const QString otherName = m_fixture.NewAccount("other");
    m_owner->Send(u"makeSuperAdmin", {superName, kSub, m_room, kSuper});
    m_owner->Send(u"makeSuperAdmin", {adminName, kSub, m_room, kAdmin});
    // The same command answers under a different name per role: getSuperAdminInfo for kSuper,
    // getAdminsInfo for kAdmin.
    QVERIFY(
        ModerationFixture::Rows(m_owner, u"getSuperAdminInfo", {kSub, m_room, kSuper}, u"getSuperAdminInfo")
            .contains(superName));
    QVERIFY(ModerationFixture::Rows(m_owner, u"getSuperAdminInfo", {kSub, m_room, kAdmin}, u"getAdminsInfo")
                .contains(adminName));

    // A super admin appoints admins but not super admins; an admin neither.
    Member super = m_fixture.LogIn(superName);
    Member admin = m_fixture.LogIn(adminName);
    // Of these three requests only the first is allowed: a super admin may appoint an admin. The
    // other two each yield one refusal box.
    super->Send(u"makeSuperAdmin", {otherName, kSub, m_room, kAdmin});
    super->Send(u"makeSuperAdmin", {otherName, kSub, m_room, kSuper});
    admin->Send(u"makeSuperAdmin", {otherName, kSub, m_room, kSuper});
    QVERIFY(ModerationFixture::Settle({super.Client.get(), admin.Client.get()}));
    QCOMPARE(ModerationFixture::Boxes(super),
             QStringList{"Only the room's owner or its admins may do this."});
    QCOMPARE(ModerationFixture::Boxes(admin),
             QStringList{"Only the room's owner or its admins may do this."});
    // The super admin's admin appointment of otherName took effect, and the refused super
    // appointment did not.
    QVERIFY(ModerationFixture::Rows(m_owner, u"getSuperAdminInfo", {kSub, m_room, kAdmin}, u"getAdminsInfo")
                .contains(otherName));
    QVERIFY(
        !ModerationFixture::Rows(m_owner, u"getSuperAdminInfo", {kSub, m_room, kSuper}, u"getSuperAdminInfo")
             .contains(otherName));

    // A present member learns its new role at once; removal takes it back.
    QVERIFY(ModerationFixture::Join(admin, m_room));
    m_owner->Send(u"makeSuperAdmin", {adminName, kSub, m_room, kSuper});
    std::optional<WireMessage> mode = admin->Next(u"SetVoiceType");
    QVERIFY(mode);
    // SetVoiceType carries the new role in field 3, worded "Room Super Admin" though kSuper was
    // sent.
    QCOMPARE(mode->Field(3), QStringLiteral("Room Super Admin"));
    m_owner->Send(u"remroomSuperAdmin", {adminName, kSub, m_room, kSuper});
    mode = admin->Next(u"SetVoiceType");
    QVERIFY(mode);
    // After removal the role field comes back empty.
    QCOMPARE(mode->Field(3), QString());
    QVERIFY(
        !ModerationFixture::Rows(m_owner, u"getSuperAdminInfo", {kSub, m_room, kSuper}, u"getSuperAdminInfo")
             .contains(adminName));
    // The owner is no one's appointee.
    m_owner->Send(u"makeSuperAdmin", {m_ownerName, kSub, m_room, kAdmin});
    QVERIFY(m_owner->Sync());
    QCOMPARE(ModerationFixture::Boxes(m_owner), QStringList{m_ownerName + " owns this room."});
}

void TestServerModerationPanel::roomTextsAreSavedAndAnnounced()
{
    Member member = m_fixture.NewMember("listener");
    QVERIFY(ModerationFixture::Join(member, m_room));
    m_owner->Clear();
    m_owner->Send(u"checkRoomAdmin", {m_ownerName, m_room, kSub});
    // Twelve fields in order: name, lock word, codec, a host field, two numbers (the second the
    // maximum), a link, welcome, admin code, kSub, the room and the static text.
    m_owner->Send(u"RoomUpdate", {"Renamed", "lockword", "Speex16", "host", "0", "50", "http://example.org",
                                  "Welcome, all", "code1", kSub, m_room, "Be kind"});
    QVERIFY(m_owner->Next(u"RRoomUpdate"));
    // A present member gets the static text in field 1 of setStaticRoomText and the codec in field
    // 2 of SetCodec.
    const std::optional<WireMessage> notice = member->Next(u"setStaticRoomText");
    QVERIFY(notice);
    QCOMPARE(notice->Field(1), QStringLiteral("Be kind"));
    const std::optional<WireMessage> codec = member->Next(u"SetCodec");
    QVERIFY(codec);
    QCOMPARE(codec->Field(2), QStringLiteral("Speex16"));

    // Read back through the refresh form; the name stays.
    m_owner->Clear();
    // The refresh form sends only the owner's name; other calls send kSub and the room.
    m_owner->Send(u"GetRoomAdminInfo", {m_ownerName});
    const std::optional<WireMessage> info = m_owner->Next(u"RGetRoomAdminInfo");
    QVERIFY(info);
    // Field 1 is the room, not "Renamed", so the name stays; field 4 holds the owner's name where
    // "host" was sent; the static text moves up to field 10.
    const QStringList expected{m_room, "lockword",           "Speex16",      m_ownerName, "0",
                               "50",   "http://example.org", "Welcome, all", "code1",     "Be kind"};
    for (int field = 1; field <= expected.size(); ++field)
        QCOMPARE(info->Field(field), expected.at(field - 1));
    // An admin sees neither the lock word nor the admin code, and may not save.
    const QString adminName = m_fixture.NewAccount("admin");
    m_owner->Send(u"makeSuperAdmin", {adminName, kSub, m_room, kAdmin});
    QVERIFY(m_owner->Sync());
    Member admin = m_fixture.LogIn(adminName);
    admin->Send(u"GetRoomAdminInfo", {kSub, m_room});
    const std::optional<WireMessage> seen = admin->Next(u"RGetRoomAdminInfo");
    QVERIFY(seen);
    QCOMPARE(seen->Field(2), QString());
    // Fields 2 and 9, the lock word and the admin code, are blank for an admin.
    QCOMPARE(seen->Field(9), QString());
    admin->Send(u"RoomUpdate", {m_room, "", "Speex8", "", "0", "0", "", "Mine now", "", kSub, m_room, "x"});
    QVERIFY(admin->Sync());
    // No RRoomUpdate and one refusal box show the admin's save was refused.
    QVERIFY(admin->TakeAll(u"RRoomUpdate").isEmpty());
    QCOMPARE(ModerationFixture::Boxes(admin),
             QStringList{"Only the room's owner or its admins may do this."});
}

void TestServerModerationPanel::badRoomTextsAreRefused_data()
{
    // field is the 1-based position in RoomUpdate's list, value what is put there; a
    // whitespace-only welcome counts as blank.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("blank welcome") << 8 << "   ";
    QTest::newRow("blank static text") << 12 << "";
    // 501 characters is refused; longestRoomTextsOutliveARestart shows 500 is taken.
    QTest::newRow("long static text") << 12 << QString(501, u'x');
    QTest::newRow("unknown codec") << 3 << "Opus";
    QTest::newRow("maximum not a number") << 6 << "lots";
    QTest::newRow("long lock word") << 2 << QString(21, u'k');
}

void TestServerModerationPanel::badRoomTextsAreRefused()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    // Otherwise a valid update, so each row has one fault; its welcome "Welcome" would show in the
    // readback had anything been saved.
    QStringList fields{m_room, "", "Speex8", "", "0", "0", "", "Welcome", "", kSub, m_room, "Static"};
    fields[field - 1] = value;
    m_owner->Clear();
    m_owner->Send(u"RoomUpdate", fields);
    QVERIFY(m_owner->Sync());
    QVERIFY(m_owner->TakeAll(u"RRoomUpdate").isEmpty());
    // Each refusal gives exactly one message box.
    QCOMPARE(ModerationFixture::Boxes(m_owner).size(), 1);
    m_owner->Send(u"GetRoomAdminInfo", {kSub, m_room});
    const std::optional<WireMessage> info = m_owner->Next(u"RGetRoomAdminInfo");
    QVERIFY(info);
    // The stored welcome is still the one saved earlier ("Welcome, all"), so no field of the
    // refused update was written.
    QVERIFY(info->Field(8) != u"Welcome");
}

// The longest texts the panel takes are stored whole: the database's columns are as
// wide as the checks (PostgreSQL refuses a longer value where SQLite keeps it).
void TestServerModerationPanel::longestRoomTextsOutliveARestart()
{
    // 500 is the static text's upper bound, one under the refused 501.
    const QString welcome(400, u'w'), staticText(500, u's');
    m_owner->Clear();
    m_owner->Send(u"RoomUpdate",
                  {m_room, "", "Speex8", "", "0", "0", "", welcome, "", kSub, m_room, staticText});
    QVERIFY(m_owner->Next(u"RRoomUpdate"));
    // A restart forces the texts to come back from the database rather than memory.
    QVERIFY(m_fixture.Server->Restart());

    // A new login after the restart; the session in m_owner is not reused.
    Member owner = m_fixture.LogIn(m_ownerName);
    QVERIFY(owner.Client);
    owner->Send(u"GetRoomAdminInfo", {kSub, m_room});
    const std::optional<WireMessage> info = owner->Next(u"RGetRoomAdminInfo");
    QVERIFY(info);
    QCOMPARE(info->Field(8), welcome);
    // The static text sent as field 12 reads back as field 10.
    QCOMPARE(info->Field(10), staticText);
}

QTEST_GUILESS_MAIN(TestServerModerationPanel)
#include "tst_servermoderationpanel.moc"
