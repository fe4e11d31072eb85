/*
 * Tests ModerationRights::Decide, which turns an action and a Case into a Verdict. A Case holds an
 * actor and a target, each a site level plus a room role, a self flag and the room name. It also
 * tests RefusalText, which turns an action and verdict into the refusal message shown for a named
 * target. Each decide row is built into a Case and compared to the expected verdict, so the rows
 * themselves record who may do what. Room-level actions depend on room roles and on how the
 * actor's level compares with the target's. Site-level actions depend on level alone.
 */
#include "ModerationRights.h"

#include <QTest>

using namespace ModerationRights;

// Registering the enums lets QTest store them in data columns and read them back with QFETCH.
Q_DECLARE_METATYPE(ModerationRights::Action)
Q_DECLARE_METATYPE(ModerationRights::Verdict)
Q_DECLARE_METATYPE(ModerationRights::RoomRole)

class TstModerationRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data();
    void decide();
    void refusalTexts_data();
    void refusalTexts();
};

void TstModerationRights::decide_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("actorLevel");
    QTest::addColumn<RoomRole>("actorRole");
    QTest::addColumn<int>("targetLevel");
    QTest::addColumn<RoomRole>("targetRole");
    QTest::addColumn<bool>("self");
    QTest::addColumn<QString>("room");
    QTest::addColumn<Verdict>("verdict");

    const RoomRole none = RoomRole::None, admin = RoomRole::Admin, super = RoomRole::SuperAdmin,
                   owner = RoomRole::Owner;
    // The room name matters only in the CloseRoom rows, where the staff room needs a higher level
    // than other rooms.
    const QString den = QStringLiteral("Alice's Den"), staff = QStringLiteral("Staff Room");

    // Bounce and red dot share their reach.
    for (Action a : {Action::Bounce, Action::RedDot}) {
        // The prefix gives each action its own set of row names.
        const QByteArray n = a == Action::Bounce ? "bounce " : "reddot ";
        // For a room admin, targets at levels 0 and 1 can be reached, while levels 2, 3 and 5 are
        // Protected.
        QTest::newRow(n + "room admin on a member")
            << a << 1 << admin << 0 << none << false << den << Verdict::Allowed;
        QTest::newRow(n + "room admin on level 1")
            << a << 0 << admin << 1 << none << false << den << Verdict::Allowed;
        QTest::newRow(n + "room admin on level 3")
            << a << 1 << admin << 3 << none << false << den << Verdict::Protected;
        QTest::newRow(n + "room admin on level 2")
            << a << 1 << admin << 2 << none << false << den << Verdict::Protected;
        QTest::newRow(n + "room admin on level 5")
            << a << 1 << admin << 5 << none << false << den << Verdict::Protected;
        // The owner role protects its holder from an admin. A super admin can act on an admin, and
        // so can another admin.
        QTest::newRow(n + "admin on the owner")
            << a << 0 << admin << 0 << owner << false << den << Verdict::Protected;
        QTest::newRow(n + "super admin on an admin")
            << a << 0 << super << 0 << admin << false << den << Verdict::Allowed;
        QTest::newRow(n + "admin on an admin")
            << a << 0 << admin << 0 << admin << false << den << Verdict::Allowed;
        // Level 1 with no room role gives no rights at all.
        QTest::newRow(n + "plain member") << a << 1 << none << 0 << none << false << den << Verdict::NoRights;
        // With self set, the verdict is OnSelf even though level 4 on level 4 would otherwise give
        // FullPowerAdmin. So the self check comes before the level checks.
        QTest::newRow(n + "own row") << a << 4 << owner << 4 << owner << true << den << Verdict::OnSelf;
        // A level 4 target can be reached only from level 5; from level 4 the answer is
        // FullPowerAdmin. Level 3 reaches levels 3 and below, but not 4.
        QTest::newRow(n + "level 4 on level 4")
            << a << 4 << none << 4 << none << false << den << Verdict::FullPowerAdmin;
        QTest::newRow(n + "level 4 on level 5")
            << a << 4 << none << 5 << none << false << den << Verdict::FullPowerAdmin;
        QTest::newRow(n + "level 5 on level 4")
            << a << 5 << none << 4 << none << false << den << Verdict::Allowed;
        QTest::newRow(n + "level 4 on level 3")
            << a << 4 << none << 3 << none << false << den << Verdict::Allowed;
        QTest::newRow(n + "level 3 on level 3")
            << a << 3 << none << 3 << none << false << den << Verdict::Allowed;
        QTest::newRow(n + "level 3 on level 2")
            << a << 3 << none << 2 << none << false << den << Verdict::Allowed;
        QTest::newRow(n + "level 3 on level 4")
            << a << 3 << none << 4 << none << false << den << Verdict::Protected;
        // Level 2 cannot act on an equal the way level 3 can, yet it needs no room role to act on
        // the room owner.
        QTest::newRow(n + "level 2 on level 2")
            << a << 2 << none << 2 << none << false << den << Verdict::Protected;
        QTest::newRow(n + "level 2 on the owner")
            << a << 2 << none << 0 << owner << false << den << Verdict::Allowed;
    }

    // Removing a red dot is Allowed between two level 4 users, unlike placing one. Self and the
    // protection of level 2 from an admin still hold.
    QTest::newRow("remove red dot: level 4 on level 4")
        << Action::RemoveRedDot << 4 << none << 4 << none << false << den << Verdict::Allowed;
    QTest::newRow("remove red dot: own row")
        << Action::RemoveRedDot << 4 << none << 4 << none << true << den << Verdict::OnSelf;
    QTest::newRow("remove red dot: admin on level 2")
        << Action::RemoveRedDot << 0 << admin << 2 << none << false << den << Verdict::Protected;
    QTest::newRow("remove red dot: plain member")
        << Action::RemoveRedDot << 0 << none << 0 << none << false << den << Verdict::NoRights;

    // When an admin restricts a kind, level 4 is reachable but level 3 is Protected. Allowing a
    // kind is open to an admin even on level 3.
    QTest::newRow("restrict kind: admin on level 4")
        << Action::RestrictKind << 0 << admin << 4 << none << false << den << Verdict::Allowed;
    QTest::newRow("restrict kind: admin on level 3")
        << Action::RestrictKind << 0 << admin << 3 << none << false << den << Verdict::Protected;
    QTest::newRow("restrict kind: no rights")
        << Action::RestrictKind << 1 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("allow kind: admin on level 3")
        << Action::AllowKind << 0 << admin << 3 << none << false << den << Verdict::Allowed;

    // An admin or a level 2 user may close a room. In the staff room, level 2 gets StaffRoom and
    // level 3 is needed.
    QTest::newRow("close: admin") << Action::CloseRoom << 0 << admin << 0 << none << false << den
                                  << Verdict::Allowed;
    QTest::newRow("close: plain member")
        << Action::CloseRoom << 1 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("close: level 2 in the staff room")
        << Action::CloseRoom << 2 << none << 0 << none << false << staff << Verdict::StaffRoom;
    QTest::newRow("close: level 3 in the staff room")
        << Action::CloseRoom << 3 << none << 0 << none << false << staff << Verdict::Allowed;
    QTest::newRow("close: level 2 elsewhere")
        << Action::CloseRoom << 2 << none << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("clear text: level 2")
        << Action::ClearText << 2 << none << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("clear text: plain")
        << Action::ClearText << 1 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("red dot new users: plain")
        << Action::RedDotNewUsers << 0 << none << 0 << none << false << den << Verdict::NoRights;

    // Panel rows: admin is enough to open the panel. Managing admins and editing the room need
    // super admin. Managing super admins needs the owner role or level 3. Panel red dots need the
    // owner role, and even the owner cannot mark a level 2 user.
    QTest::newRow("panel: admin") << Action::OpenOwnerPanel << 0 << admin << 0 << none << false << den
                                  << Verdict::Allowed;
    QTest::newRow("panel: plain level 1")
        << Action::OpenOwnerPanel << 1 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("admins: admin") << Action::ManageAdmins << 0 << admin << 0 << none << false << den
                                   << Verdict::NoRights;
    QTest::newRow("admins: super admin")
        << Action::ManageAdmins << 0 << super << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("super admins: super admin")
        << Action::ManageSuperAdmins << 0 << super << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("super admins: owner")
        << Action::ManageSuperAdmins << 0 << owner << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("super admins: level 3")
        << Action::ManageSuperAdmins << 3 << none << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("super admins: level 2")
        << Action::ManageSuperAdmins << 2 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("edit room: admin")
        << Action::EditRoom << 0 << admin << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("edit room: super admin")
        << Action::EditRoom << 0 << super << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("panel red dot: super admin")
        << Action::PanelRedDot << 0 << super << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("panel red dot: owner on a member")
        << Action::PanelRedDot << 0 << owner << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("panel red dot: owner on staff")
        << Action::PanelRedDot << 0 << owner << 2 << none << false << den << Verdict::Protected;
    QTest::newRow("remove bounce: admin")
        << Action::RemoveBounce << 0 << admin << 0 << none << false << den << Verdict::Allowed;

    // Site actions ignore room roles: a level 1 room owner cannot ban. Restricting and banning
    // need level 3, with the same equal-level and level 4 rules as bouncing. Lookup needs level 2,
    // and lifting a ban needs more than level 2.
    QTest::newRow("site restrict: level 2")
        << Action::SiteRestrict << 2 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("site restrict: level 3 on 1")
        << Action::SiteRestrict << 3 << none << 1 << none << false << den << Verdict::Allowed;
    QTest::newRow("site restrict: level 3 on 3")
        << Action::SiteRestrict << 3 << none << 3 << none << false << den << Verdict::Protected;
    QTest::newRow("site restrict: level 4 on 4")
        << Action::SiteRestrict << 4 << none << 4 << none << false << den << Verdict::FullPowerAdmin;
    QTest::newRow("site ban: owner level 1")
        << Action::SiteBan << 1 << owner << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("site ban: self") << Action::SiteBan << 4 << none << 4 << none << true << den
                                    << Verdict::OnSelf;
    QTest::newRow("site ban: level 3 on 0")
        << Action::SiteBan << 3 << none << 0 << none << false << den << Verdict::Allowed;
    QTest::newRow("lookup: level 2") << Action::StaffLookup << 2 << none << 0 << none << false << den
                                     << Verdict::Allowed;
    QTest::newRow("lookup: room owner")
        << Action::StaffLookup << 1 << owner << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("lift ban: level 2")
        << Action::LiftBan << 2 << none << 0 << none << false << den << Verdict::NoRights;
    QTest::newRow("confirm: level 3")
        << Action::ConfirmAccount << 3 << none << 0 << none << false << den << Verdict::Allowed;
}

void TstModerationRights::decide()
{
    QFETCH(Action, action);
    QFETCH(int, actorLevel);
    QFETCH(RoomRole, actorRole);
    QFETCH(int, targetLevel);
    QFETCH(RoomRole, targetRole);
    QFETCH(bool, self);
    QFETCH(QString, room);
    QFETCH(Verdict, verdict);
    // Fields are set in order: actor {level, role}, target {level, role}, the self flag, then the
    // room name.
    const Case c{{actorLevel, actorRole}, {targetLevel, targetRole}, self, room};
    QCOMPARE(Decide(action, c), verdict);
}

void TstModerationRights::refusalTexts_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("text");

    // The target's name goes inside "( bob )". For Bounce, Protected and NoRights share one text.
    QTest::newRow("bounce self") << Action::Bounce << Verdict::OnSelf
                                 << QStringLiteral("You can not bounce yourself.");
    QTest::newRow("bounce full power")
        << Action::Bounce << Verdict::FullPowerAdmin << QStringLiteral("You can not bounce Full Power Admin");
    QTest::newRow("bounce protected") << Action::Bounce << Verdict::Protected
                                      << QStringLiteral("You can not bounce user ( bob ) from room");
    QTest::newRow("bounce no rights")
        << Action::Bounce << Verdict::NoRights << QStringLiteral("You can not bounce user ( bob ) from room");
    QTest::newRow("reddot self") << Action::RedDot << Verdict::OnSelf
                                 << QStringLiteral("You can not reddot yourself...");
    QTest::newRow("reddot full power")
        << Action::RedDot << Verdict::FullPowerAdmin << QStringLiteral("You can not RedDot Full Power Admin");
    QTest::newRow("reddot protected")
        << Action::RedDot << Verdict::Protected << QStringLiteral("You can not reddot user ( bob ) in room");
    // An empty expected text means no message for that pair. This is the case for removing a red
    // dot, for closing the staff room, and for any Allowed verdict.
    QTest::newRow("remove red dot is silent") << Action::RemoveRedDot << Verdict::OnSelf << QString();
    QTest::newRow("close room is silent") << Action::CloseRoom << Verdict::StaffRoom << QString();
    QTest::newRow("allowed has no text") << Action::Bounce << Verdict::Allowed << QString();
    QTest::newRow("panel") << Action::OpenOwnerPanel << Verdict::NoRights
                           << QStringLiteral("You are not the admin or owner of this room");
}

void TstModerationRights::refusalTexts()
{
    QFETCH(Action, action);
    QFETCH(Verdict, verdict);
    QFETCH(QString, text);
    // "bob" is the target name substituted into the texts above.
    QCOMPARE(RefusalText(action, verdict, QStringLiteral("bob")), text);
}

QTEST_APPLESS_MAIN(TstModerationRights)
#include "tst_moderationrights.moc"
