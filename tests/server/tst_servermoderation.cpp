/*
 * Checks room moderation on a running server: who may red-dot or bounce whom, how long a bounce
 * keeps a member out, how restrictions follow a member across rooms and logins, and how rooms are
 * cleared, closed and given admins. A shared ModerationFixture is started once, and most tests
 * make fresh accounts and rooms in it. One test starts its own fixture because it restarts the
 * server and changes a setting. Stage builds a Scene of owner, actor, target and observer joined
 * to one new room, appointing admins through Appoint, and rights then drives each row of its table
 * through the same red-dot and bounce steps.
 */
#include "ModerationFixture.h"

#include <QTest>

using Member = ModerationFixture::Member;

namespace {

// Subcategory sent alongside the room in the messages below; it is taken from the fixture so both
// agree.
const QString kSub = ModerationFixture::kSub;

// How a member stands: a room role, or a level and no role.
int LevelOf(const QString &kind)
{
    // "staff3" gives 3 from its last character, while "member", "admin", "super" and "owner" give
    // 0 and get their standing from a room role instead.
    return kind.startsWith(u"staff") ? kind.back().digitValue() : 0;
}

} // namespace

class TestServerModeration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rights_data();
    void rights();
    void bounceBlocksForTheDayOnly();
    void restrictionsStayWithTheRoom();
    void newArrivalsStartRedDotted();
    void restrictedHolderLosesTheMicrophone();
    void siteRestrictionsReachEveryRoomAndTheNextLogin();
    void clearAndCloseTheRoom();
    void levelTwoMayNotCloseTheStaffRoom();
    void appointedByTheCommandLine();

private:
    // The room's owner and a member of each kind asked for, all in the room.
    struct Scene
    {
        QString Room;
        // Holds the owner's connection until Stage moves it into Actor; Boss then finds it there.
        // In "super admin on an admin", Owner is still connected, so both appointments go through
        // it.
        Member Owner;
        Member Actor;
        // May have no connection when it stands for the owner or for the actor itself.
        Member Target;
        Member Observer;
        // The owner's connection, which is the actor's when the owner acts.
        Member &Boss() { return Owner.Client ? Owner : Actor; }
    };
    // Returns false if any login, appointment or join fails, leaving the scene unusable.
    bool Stage(Scene &scene, const QString &actorKind, const QString &targetKind);
    // Appoints name to role ("Super Room Admin" or "Room Admin") through the owner.
    bool Appoint(Member &owner, const QString &room, const QString &name, const QString &role);

    // Shared by every test except bounceBlocksForTheDayOnly, which needs a server it may restart.
    ModerationFixture m_fixture;
};

void TestServerModeration::initTestCase()
{
    QVERIFY(m_fixture.Start());
}

bool TestServerModeration::Appoint(Member &owner, const QString &room, const QString &name,
                                   const QString &role)
{
    // Sends the appointment, then reads back the list for that role. The reply to wait for is
    // getAdminsInfo for Room Admin and getSuperAdminInfo otherwise, and success means the name is
    // among the returned rows.
    owner->Send(u"makeSuperAdmin", {name, kSub, room, role});
    const QStringList rows =
        ModerationFixture::Rows(owner, u"getSuperAdminInfo", {kSub, room, role},
                                role == u"Room Admin" ? u"getAdminsInfo" : u"getSuperAdminInfo");
    return rows.contains(name);
}

bool TestServerModeration::Stage(Scene &scene, const QString &actorKind, const QString &targetKind)
{
    const QString ownerName = m_fixture.NewAccount(QStringLiteral("owner"));
    scene.Room = m_fixture.NewRoom(ownerName);
    scene.Owner = m_fixture.LogIn(ownerName);
    // The owner joins first, and any failure here ends staging.
    if (scene.Room.isEmpty() || !scene.Owner.Client || !ModerationFixture::Join(scene.Owner, scene.Room))
        return false;
    // Builds a logged-in member of a kind: "owner" logs the owner in again, and every other kind
    // gets a new account at LevelOf(kind). An admin or super is then appointed through Boss(), and
    // a failed appointment yields an empty Member.
    const auto make = [&](const QString &kind) -> Member {
        if (kind == u"owner")
            return m_fixture.LogIn(ownerName);
        Member member = m_fixture.NewMember(kind, LevelOf(kind));
        if (member.Client && (kind == u"admin" || kind == u"super") &&
            !Appoint(scene.Boss(), scene.Room, member.Name,
                     kind == u"admin" ? "Room Admin" : "Super Room Admin"))
            return {};
        return member;
    };
    // A second login would end the owner's first connection: the owner acts on its own.
    if (actorKind == u"owner")
        scene.Actor = std::move(scene.Owner);
    else
        scene.Actor = make(actorKind);
    // For "self" the target is the actor's own name with no connection; for "owner" it is the
    // owner's name with no connection, so no second owner login is made while Owner or Actor holds
    // the first.
    if (targetKind == u"self")
        scene.Target = {nullptr, scene.Actor.Name};
    else
        scene.Target = targetKind == u"owner" ? Member{nullptr, ownerName} : make(targetKind);
    // The observer holds no role, and its view of the room is what the checks read.
    scene.Observer = m_fixture.NewMember(QStringLiteral("observer"));
    // Members without a connection are skipped, which covers the owner and self targets.
    for (Member *member : {&scene.Actor, &scene.Target, &scene.Observer})
        if (member->Client && !ModerationFixture::Join(*member, scene.Room))
            return false;
    // Target is not required to have a connection; settling the boss's connection makes sure the
    // appointments and joins are handled before the test acts.
    return scene.Actor.Client && scene.Observer.Client &&
           ModerationFixture::Settle({scene.Boss().Client.get()});
}

void TestServerModeration::rights_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("redDotRefusal");
    QTest::addColumn<QString>("bounceRefusal");

    // "*": the refusal that names the target.
    QTest::newRow("owner on a member") << "owner"
                                       << "member" << true << QString() << QString();
    QTest::newRow("admin on a member") << "admin"
                                       << "member" << true << QString() << QString();
    QTest::newRow("super admin on an admin") << "super"
                                             << "admin" << true << QString() << QString();
    QTest::newRow("level 2 on a member") << "staff2"
                                         << "member" << true << QString() << QString();
    QTest::newRow("level 3 on level 2") << "staff3"
                                        << "staff2" << true << QString() << QString();
    QTest::newRow("level 4 on level 3") << "staff4"
                                        << "staff3" << true << QString() << QString();
    QTest::newRow("level 5 on level 4") << "staff5"
                                        << "staff4" << true << QString() << QString();
    QTest::newRow("plain member") << "member"
                                  << "member" << false << "*"
                                  << "*";
    QTest::newRow("admin on the owner") << "admin"
                                        << "owner" << false << "*"
                                        << "*";
    QTest::newRow("admin on level 3") << "admin"
                                      << "staff3" << false << "*"
                                      << "*";
    QTest::newRow("level 2 on level 2") << "staff2"
                                        << "staff2" << false << "*"
                                        << "*";
    QTest::newRow("level 3 on level 4") << "staff3"
                                        << "staff4" << false << "*"
                                        << "*";
    // Both are level 4, and this pair gets its own refusal text, naming Full Power Admin instead
    // of the target.
    QTest::newRow("level 4 on level 4") << "staff4"
                                        << "staff4" << false << "You can not RedDot Full Power Admin"
                                        << "You can not bounce Full Power Admin";
    // Target "self" makes Stage name the actor, here the owner, as its own target.
    QTest::newRow("own row") << "owner"
                             << "self" << false << "You can not reddot yourself..."
                             << "You can not bounce yourself.";
}

// Every row of the rights table, both ways, for red dots and bounces: the server acts
// only on an allowed request and answers a refusal with the text the client shows.
void TestServerModeration::rights()
{
    QFETCH(QString, actor);
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    QFETCH(QString, redDotRefusal);
    QFETCH(QString, bounceRefusal);

    Scene scene;
    QVERIFY(Stage(scene, actor, target));
    const QString name = scene.Target.Name;
    if (redDotRefusal == u"*")
        redDotRefusal = QStringLiteral("You can not reddot user ( %1 ) in room").arg(name);
    if (bounceRefusal == u"*")
        bounceRefusal = QStringLiteral("You can not bounce user ( %1 ) from room").arg(name);
    Member &watcher = scene.Observer;

    // A red dot, with a level in the request that claims the target is a plain member.
    scene.Actor->Send(u"SetRDot", {name, "1111", "0", scene.Room});
    // Had the server believed the "0" level, refused rows such as admin on level 3 would pass this
    // step.
    QVERIFY(ModerationFixture::Settle({scene.Actor.Client.get(), watcher.Client.get()}));
    const QList<WireMessage> seen = watcher->TakeAll(u"RSetRoomRDot");
    // Allowed: the observer sees one broadcast of name, flags and room, the target is listed as
    // name:1111, and the actor gets no message box.
    if (allowed) {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().Field(1), name);
        QCOMPARE(seen.first().Field(2), QStringLiteral("1111"));
        QCOMPARE(seen.first().Field(3), scene.Room);
        QVERIFY(ModerationFixture::Present(watcher, scene.Room).contains(name + QStringLiteral(":1111")));
        QVERIFY(ModerationFixture::Boxes(scene.Actor).isEmpty());
    } else {
        QVERIFY(seen.isEmpty());
        QCOMPARE(ModerationFixture::Boxes(scene.Actor), QStringList{redDotRefusal});
        QVERIFY(ModerationFixture::Present(watcher, scene.Room).contains(name + QStringLiteral(":0000")));
    }

    // The bounce: asked first, then done.
    scene.Actor->Clear();
    // Both queues are cleared so the red-dot traffic does not count in the bounce checks.
    watcher->Clear();
    // Asks whether the bounce may be done, with "spamming" as the reason; SimpleUserCanKick is the
    // approval.
    scene.Actor->Send(u"checkKikUserStatus", {name, kSub, scene.Room, "spamming", "0"});
    QVERIFY(scene.Actor->Sync());
    const QList<WireMessage> approvals = scene.Actor->TakeAll(u"SimpleUserCanKick");
    if (!allowed) {
        QVERIFY(approvals.isEmpty());
        QCOMPARE(ModerationFixture::Boxes(scene.Actor), QStringList{bounceRefusal});
        // Sent without asking, the bounce is refused all the same.
        scene.Actor->Send(u"KikUser", {name, scene.Room});
        QVERIFY(ModerationFixture::Settle({scene.Actor.Client.get(), watcher.Client.get()}));
        QVERIFY(watcher->TakeAll(u"ChatOffLine").isEmpty());
        // Presence is checked by name with any flags, since here only whether the target left the
        // room matters.
        QVERIFY(
            ModerationFixture::Present(watcher, scene.Room).join(u' ').contains(name + QStringLiteral(":")));
        return;
    }
    QCOMPARE(approvals.size(), 1);
    QCOMPARE(approvals.first().Field(1), name);
    QCOMPARE(approvals.first().Field(2), scene.Room);
    // The bounce echoes the approval's name and room back, as a client acting on it would.
    scene.Actor->Send(u"KikUser", {approvals.first().Field(1), approvals.first().Field(2)});
    QVERIFY(ModerationFixture::Settle(
        {scene.Actor.Client.get(), watcher.Client.get(), scene.Target.Client.get()}));
    QCOMPARE(scene.Actor->TakeAll(u"closeBounceWindow").size(), 1);
    const QList<WireMessage> leaves = watcher->TakeAll(u"ChatOffLine");
    QCOMPARE(leaves.size(), 1);
    QCOMPARE(leaves.first().Field(1), name);
    // Field 3 gives the cause of leaving and field 4 who did the bounce.
    QCOMPARE(leaves.first().Field(3), QStringLiteral("Bounced"));
    QCOMPARE(leaves.first().Field(4), scene.Actor.Name);
    const QList<WireMessage> closes = scene.Target->TakeAll(u"CloseChat");
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes.first().Field(1), scene.Room);
    QCOMPARE(closes.first().Field(3), scene.Room);
    QVERIFY(!ModerationFixture::Present(watcher, scene.Room).join(u' ').contains(name + QStringLiteral(":")));
    // The bounce list holds the target, with the reason asked with.
    QCOMPARE(ModerationFixture::Rows(scene.Boss(), u"GetRoomBounceList", {scene.Room}, u"RGetRoomBounceList"),
             QStringList{name});
}

void TestServerModeration::bounceBlocksForTheDayOnly()
{
    // A fixture of its own, because this test restarts the server and sets the bounce length to
    // zero, which would carry over into the shared one.
    ModerationFixture fixture;
    QVERIFY(fixture.Start());
    const QString ownerName = fixture.NewAccount("owner");
    const QString room = fixture.NewRoom(ownerName);
    Member owner = fixture.LogIn(ownerName);
    const QString memberName = fixture.NewAccount("member");
    Member member = fixture.LogIn(memberName);
    QVERIFY(ModerationFixture::Join(owner, room) && ModerationFixture::Join(member, room));

    // Waiting for the approval before KikUser, and for CloseChat on the member, makes sure the
    // bounce has landed before the rejoin attempt.
    owner->Send(u"checkKikUserStatus", {memberName, kSub, room, "flooding", "0"});
    QVERIFY(owner->Next(u"SimpleUserCanKick"));
    owner->Send(u"KikUser", {memberName, room});
    QVERIFY(member->Next(u"CloseChat"));

    QString refusal;
    QVERIFY(!ModerationFixture::TryJoin(member, room, &refusal));
    QCOMPARE(refusal,
             QStringLiteral("You have been bounced from the room %1 and may not enter it again for a day.")
                 .arg(room));
    // The owner comes back in whatever happens.
    QVERIFY(ModerationFixture::TryJoin(owner, room));

    // Kept over a restart, and over only as long as the setting says.
    QVERIFY(fixture.Server->Restart());
    // Connections are made anew after each restart before anyone acts.
    member = fixture.LogIn(memberName);
    QVERIFY(!ModerationFixture::TryJoin(member, room));
    // With zero seconds, the bounce recorded earlier no longer holds after the next start: the
    // member gets in and the bounce list is empty.
    fixture.Server->SetSetting("moderation/bounce_seconds", 0);
    QVERIFY(fixture.Server->Restart());
    member = fixture.LogIn(memberName);
    QVERIFY(ModerationFixture::TryJoin(member, room));
    owner = fixture.LogIn(ownerName);
    QVERIFY(ModerationFixture::Rows(owner, u"GetRoomBounceList", {room}, u"RGetRoomBounceList").isEmpty());
}

void TestServerModeration::restrictionsStayWithTheRoom()
{
    const QString ownerName = m_fixture.NewAccount("owner");
    const QString room = m_fixture.NewRoom(ownerName);
    Member owner = m_fixture.LogIn(ownerName);
    Member member = m_fixture.NewMember("member");
    QVERIFY(ModerationFixture::Join(owner, room) && ModerationFixture::Join(member, room));

    // "1000" alone is enough to stop the member's text, as the next step shows.
    owner->Send(u"SetRDot", {member.Name, "1000", "0", room});
    QVERIFY(member->Next(u"RSetRoomRDot"));
    // Text is refused now: nobody gets the line.
    member->Send(u"ChatMsg", {room, member.Name, "hello"});
    QVERIFY(ModerationFixture::Settle({member.Client.get(), owner.Client.get()}));
    QVERIFY(owner->TakeAll(u"ChatMsg").isEmpty());

    // Leaving does not shed it: the next join starts with it, and the others see it.
    member->Send(u"ExitRoom", {member.Name, kSub, room, "0"});
    // TryJoin returns the join reply, whose field 5 holds the member's flags for the room.
    const std::optional<WireMessage> rejoined = ModerationFixture::TryJoin(member, room);
    QVERIFY(rejoined);
    QCOMPARE(rejoined->Field(5), QStringLiteral("1000"));
    QVERIFY(ModerationFixture::Present(owner, room).contains(member.Name + QStringLiteral(":1000")));
    QCOMPARE(ModerationFixture::Rows(owner, u"redDotList", {room}, u"RredDotList"), QStringList{member.Name});

    // Lifted from the panel, it is gone from the room and the list.
    owner->Send(u"removeredDotList", {owner.Name, member.Name, room});
    // Lifting sends the member a fresh RSetRoomRDot with "0000" and empties the list.
    const std::optional<WireMessage> lifted = member->Next(u"RSetRoomRDot");
    QVERIFY(lifted);
    QCOMPARE(lifted->Field(2), QStringLiteral("0000"));
    QVERIFY(ModerationFixture::Rows(owner, u"redDotList", {room}, u"RredDotList").isEmpty());

    // A text that is not four "0"/"1" changes nothing.
    owner->Send(u"SetRDot", {member.Name, "11x1", "0", room});
    // After the lift the member has no flags, so any change would show; none arrives for "11x1".
    QVERIFY(ModerationFixture::Settle({owner.Client.get(), member.Client.get()}));
    QVERIFY(member->TakeAll(u"RSetRoomRDot").isEmpty());
}

void TestServerModeration::newArrivalsStartRedDotted()
{
    const QString ownerName = m_fixture.NewAccount("owner");
    const QString room = m_fixture.NewRoom(ownerName);
    Member owner = m_fixture.LogIn(ownerName);
    QVERIFY(ModerationFixture::Join(owner, room));
    // Sets the flags given to members who join afterwards; Sync makes sure they are in place
    // before the newcomer arrives.
    owner->Send(u"addRoomRedDot", {kSub, room, "1111"});
    QVERIFY(owner->Sync());

    Member newcomer = m_fixture.NewMember("newcomer");
    std::optional<WireMessage> joined = ModerationFixture::TryJoin(newcomer, room);
    QVERIFY(joined);
    QCOMPARE(joined->Field(5), QStringLiteral("1111"));
    // Staff are not red-dotted on arrival.
    Member staff = m_fixture.NewMember("staff", 2);
    joined = ModerationFixture::TryJoin(staff, room);
    QVERIFY(joined);
    QCOMPARE(joined->Field(5), QStringLiteral("0000"));

    // Setting "0000" turns the default off for later arrivals.
    owner->Send(u"addRoomRedDot", {kSub, room, "0000"});
    QVERIFY(owner->Sync());
    Member later = m_fixture.NewMember("later");
    joined = ModerationFixture::TryJoin(later, room);
    QVERIFY(joined);
    QCOMPARE(joined->Field(5), QStringLiteral("0000"));
}

void TestServerModeration::restrictedHolderLosesTheMicrophone()
{
    const QString ownerName = m_fixture.NewAccount("owner");
    const QString room = m_fixture.NewRoom(ownerName);
    Member owner = m_fixture.LogIn(ownerName);
    Member speaker = m_fixture.NewMember("speaker");
    QVERIFY(ModerationFixture::Join(owner, room) && ModerationFixture::Join(speaker, room));
    speaker->Send(u"SetMic", {speaker.Name, room, kSub});
    // The owner seeing SetMic confirms the speaker was granted the microphone.
    QVERIFY(owner->Next(u"SetMic"));

    // Video alone leaves the microphone; voice takes it.
    owner->Send(u"SetRDot", {speaker.Name, "0100", "0", room});
    QVERIFY(ModerationFixture::Settle({owner.Client.get(), speaker.Client.get()}));
    QVERIFY(owner->TakeAll(u"DelMic").isEmpty());
    // Adding a second flag to "0100" makes the server release the microphone, announced as DelMic
    // naming the speaker.
    owner->Send(u"SetRDot", {speaker.Name, "0110", "0", room});
    const std::optional<WireMessage> released = owner->Next(u"DelMic");
    QVERIFY(released);
    QCOMPARE(released->Field(1), speaker.Name);
    // And it cannot be had again.
    speaker->Send(u"SetMic", {speaker.Name, room, kSub});
    QVERIFY(ModerationFixture::Settle({speaker.Client.get(), owner.Client.get()}));
    QVERIFY(owner->TakeAll(u"SetMic").isEmpty());
}

void TestServerModeration::siteRestrictionsReachEveryRoomAndTheNextLogin()
{
    // Two rooms with different owners; the target joins both so a site-wide flag can be seen in
    // each.
    const QString roomA = m_fixture.NewRoom(m_fixture.NewAccount("owner"));
    const QString roomB = m_fixture.NewRoom(m_fixture.NewAccount("owner"));
    Member staff = m_fixture.NewMember("staff", 3);
    // Level 1 may be in more than one room at once.
    const QString targetName = m_fixture.NewAccount("target", 1);
    Member target = m_fixture.LogIn(targetName);
    Member inA = m_fixture.NewMember("ina");
    Member inB = m_fixture.NewMember("inb");
    Member helper = m_fixture.NewMember("helper", 2);
    QVERIFY(ModerationFixture::Join(target, roomA) && ModerationFixture::Join(target, roomB));
    QVERIFY(ModerationFixture::Join(inA, roomA) && ModerationFixture::Join(inB, roomB));

    // Level 2 is refused.
    helper->Send(u"SetRDot", {targetName, "1111"});
    // Without level or room fields the request is site-wide, and a level 2 member is refused with
    // this message box.
    QVERIFY(ModerationFixture::Settle({helper.Client.get(), target.Client.get()}));
    QCOMPARE(ModerationFixture::Boxes(helper), QStringList{"Only Parlomex staff may do this."});
    QVERIFY(target->TakeAll(u"SetRDot").isEmpty());

    staff->Send(u"SetRDot", {targetName, "1111"});
    QVERIFY(ModerationFixture::Settle(
        {staff.Client.get(), target.Client.get(), inA.Client.get(), inB.Client.get()}));
    // The target and the members of both rooms each get one SetRDot with name and flags, not the
    // room form RSetRoomRDot.
    for (Member *told : {&target, &inA, &inB}) {
        const QList<WireMessage> seen = (*told)->TakeAll(u"SetRDot");
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().Field(1), targetName);
        QCOMPARE(seen.first().Field(2), QStringLiteral("1111"));
    }
    target->Send(u"ChatMsg", {roomA, targetName, "hello"});
    QVERIFY(ModerationFixture::Settle({target.Client.get(), inA.Client.get()}));
    QVERIFY(inA->TakeAll(u"ChatMsg").isEmpty());

    // Stored with the account: the next login carries it.
    target = {};
    // The old connection is emptied before a fresh client logs in; field 7 of the login reply
    // carries the stored flags.
    auto again = std::make_unique<TestClient>(m_fixture.Server->TextPort());
    const std::optional<WireMessage> login = again->LogIn(targetName, ModerationFixture::kPassword);
    QVERIFY(login);
    QCOMPARE(login->Field(7), QStringLiteral("1111"));
}

void TestServerModeration::clearAndCloseTheRoom()
{
    const QString ownerName = m_fixture.NewAccount("owner");
    const QString room = m_fixture.NewRoom(ownerName);
    Member owner = m_fixture.LogIn(ownerName);
    Member member = m_fixture.NewMember("member");
    QVERIFY(ModerationFixture::Join(owner, room) && ModerationFixture::Join(member, room));

    owner->Send(u"ClearChat", {kSub, room});
    // Clearing reaches the other members with the room name in field 1.
    const std::optional<WireMessage> cleared = member->Next(u"ClearChat");
    QVERIFY(cleared);
    QCOMPARE(cleared->Field(1), room);

    owner->Send(u"DelRoom", {kSub, room, "RoomOwner"});
    // Closing as owner: every member, the owner included, gets CloseRoom with the closer's name in
    // field 2.
    for (Member *told : {&owner, &member}) {
        const std::optional<WireMessage> closed = (*told)->Next(u"CloseRoom");
        QVERIFY(closed);
        QCOMPARE(closed->Field(1), room);
        QCOMPARE(closed->Field(2), QStringLiteral(" by %1.").arg(ownerName));
    }
    // Nobody is in it any more; it may be entered again.
    Member visitor = m_fixture.NewMember("visitor");
    QVERIFY(ModerationFixture::Join(visitor, room));
    // The visitor sees only itself with no flags, so the closed room kept no earlier member.
    QCOMPARE(ModerationFixture::Present(visitor, room), QStringList{visitor.Name + QStringLiteral(":0000")});
}

void TestServerModeration::levelTwoMayNotCloseTheStaffRoom()
{
    const QString room = m_fixture.NewRoom(m_fixture.NewAccount("owner"), QStringLiteral("Staff Room"));
    // Levels 2 and 3 enter this room with no role in it, so only their levels decide who may close
    // it.
    Member helper = m_fixture.NewMember("helper", 2);
    Member coadmin = m_fixture.NewMember("coadmin", 3);
    QVERIFY(ModerationFixture::Join(helper, room) && ModerationFixture::Join(coadmin, room));

    helper->Send(u"DelRoom", {kSub, room, QString()});
    QVERIFY(ModerationFixture::Settle({helper.Client.get(), coadmin.Client.get()}));
    QVERIFY(coadmin->TakeAll(u"CloseRoom").isEmpty());
    QVERIFY(ModerationFixture::Boxes(helper).isEmpty()); // refused silently

    coadmin->Send(u"DelRoom", {kSub, room, QString()});
    // The level 3 member succeeds, and the level 2 one is told the room closed.
    QVERIFY(helper->Next(u"CloseRoom"));
}

void TestServerModeration::appointedByTheCommandLine()
{
    const QString room = m_fixture.NewRoom(m_fixture.NewAccount("owner"));
    const QString adminName = m_fixture.NewAccount("admin");
    const ServerProcess::Result added =
        m_fixture.Server->Admin({"room", "admin", "add", room, adminName, "--role", "super"});
    QCOMPARE(added.ExitCode, 0);
    QCOMPARE(m_fixture.Server->Admin({"room", "admin", "add", room, "nobody-here"}).ExitCode, 1);

    // The running server takes it with its next reading of the directory.
    Member admin = m_fixture.LogIn(adminName);
    // Polls until the running server answers the role check with Room Super Admin in field 3. Each
    // try clears the queue first and counts as a failed try if Sync fails.
    QVERIFY(QTest::qWaitFor([&] {
        admin->Clear();
        admin->Send(u"checkRoomAdmin", {adminName, room, kSub});
        if (!admin->Sync())
            return false;
        const QList<WireMessage> answers = admin->TakeAll(u"RcheckRoomAdmin");
        return !answers.isEmpty() && answers.first().Field(3) == u"Room Super Admin";
    }));
    const std::optional<WireMessage> joined = ModerationFixture::TryJoin(admin, room);
    QVERIFY(joined);
    QCOMPARE(joined->Field(2), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestServerModeration)
#include "tst_servermoderation.moc"
