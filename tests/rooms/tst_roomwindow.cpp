/*
 * Runs the client's real room window offscreen against a real server process, checking what a
 * member sees when joining, when others arrive and leave, which invisible members each level sees,
 * how chat lines arrive, the 1000-line history and the staff room that will not close.
 * initTestCase raises the server's rate limits, creates the category, subcategory, owner account
 * and six rooms, and then starts the server once for every test. Each test makes its own accounts
 * through NewAccount and its members either as RoomMember windows or as TestClient connections
 * from ScriptedMember. Because the server is shared, tests check rows by name rather than assuming
 * a room is empty.
 */
#include "RoomMember.h"
#include "RoomTextChat.h"
#include "ServerProcess.h"
#include "TChatForm.h"
#include "TestClient.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// The same password RoomMember logs in with, so the accounts imported here and the scripted
// connections all agree with it.
const QString Password = RoomMember::Password;

// The pane's lines as the user reads them.
QStringList Lines(const TChatForm *window)
{
    // Splits on both newline and U+2028, because the pane's plain text may break lines either way.
    // Empty pieces are dropped so that blank lines are not counted. The expression is static, so
    // it is built only once.
    static const QRegularExpression breaks(QStringLiteral("[\n\u2028]"));
    return window->ChatPane->PlainText().split(breaks, Qt::SkipEmptyParts);
}

bool HasLine(const TChatForm *window, const QString &text)
{
    // filter matches substrings, so partial text such as "has joined the room" matches any arrival
    // line.
    return !Lines(window).filter(text).isEmpty();
}

} // namespace

// The room window of the real client, offscreen, against the real parlomexd; other
// members are scripted clients or further whole clients.
class TestRoomWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    // Incremented before each import, so each ImportAccounts call gets a different round number as
    // its suffix argument within one run.
    int m_round = 0;

    // Only valid after initTestCase has created m_server.
    quint16 Port() const { return m_server->TextPort(); }

    // A fresh account of that level.
    QString NewAccount(const QString &base, int level = 0)
    {
        // Only the first imported name is used. With a nonzero level, the level is then set
        // through the admin command. Any failure returns an empty name, so the caller's LogIn or
        // QVERIFY fails.
        const QStringList names = m_server->ImportAccounts({base}, QString::number(++m_round), Password);
        if (names.isEmpty())
            return {};
        if (level > 0 &&
            m_server->Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0)
            return {};
        return names.first();
    }

    // A scripted member, logged in and in the room.
    std::unique_ptr<TestClient> ScriptedMember(const QString &name, const QString &room,
                                               const QString &invisible = QStringLiteral("0"))
    {
        auto member = std::make_unique<TestClient>(Port());
        // Returns null if the login or the join fails, so callers check the pointer before using
        // it.
        if (!member->LogInWithList(name, Password))
            return nullptr;
        // The fifth field is the invisible marker: "0" by default, or "Inv" for the invisible
        // members in the hidden-room test.
        member->Send(u"JoinCatRoom", {name, QStringLiteral("1"), room, QString(), invisible, QString()});
        if (!member->Next(u"RJoinRoom"))
            return nullptr;
        // Drops everything received so far, so that later Next and TakeAll calls see only messages
        // that arrive after the join.
        member->Clear();
        return member;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before all tests. Settings must be applied before Start so the server reads
        // them.
        m_server = std::make_unique<ServerProcess>();
        // Room chat as fast as a test sends it.
        m_server->SetSetting(QStringLiteral("rooms/messages_per_second"), 100000);
        m_server->SetSetting(QStringLiteral("rooms/message_burst"), 100000);
        // The per-connection request limits are raised as well, because the history test sends
        // close to a thousand messages from one scripted connection.
        m_server->SetSetting(QStringLiteral("limits/requests_per_second"), 100000);
        m_server->SetSetting(QStringLiteral("limits/request_burst"), 100000);
        // The category and subcategory must exist before any room is added under "Window Tests".
        QCOMPARE(m_server->Admin({"category", "add", "Test Rooms"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", "Test Rooms", "Window Tests"}).ExitCode, 0);
        // In each entry the first item is the room name; the rest are appended as extra admin
        // arguments after the subcategory. Welcome Room therefore gets welcome text, owner
        // ownerbob and a rating.
        const QList<QStringList> rooms{
            {"Welcome Room", "--welcome", "Be kind to each other", "--owner", "ownerbob", "--rating", "R"},
            {"Presence Room"},
            {"Hidden Room"},
            {"Chat Room"},
            {"History Room"},
            {"Staff Room"},
        };
        // ownerbob must exist before Welcome Room names it as owner.
        QVERIFY(m_server->AddAccount("ownerbob", Password));
        for (const QStringList &room : rooms)
            QVERIFY2(m_server->Admin(QStringList{"room", "add", room.first(), "--subcategory", "Window Tests"} +
                                     room.mid(1))
                             .ExitCode == 0,
                     qPrintable(room.first()));
        // Started last, after all settings and data are in place. On failure the server log
        // becomes the message.
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    void joinOpensTheWindow()
    {
        RoomMember ann(Port());
        const QString name = NewAccount("ann");
        QVERIFY(ann.LogIn(name));
        TChatForm *window = ann.Join("Welcome Room");
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The object name is "room_" plus the room name with the space turned into "_", so
        // "Welcome Room" becomes "room_Welcome_Room".
        QCOMPARE(window->objectName(), QString("room_Welcome_Room"));
        QCOMPARE(window->State().Category, QString("Test Rooms"));

        // The three welcome lines, then the own row from GetChatUsers.
        const QStringList lines = Lines(window);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        QVERIFY(lines.at(1).contains("Parlomex: Welcome To Welcome Room"));
        QVERIFY(lines.at(2).contains("Be kind to each other"));
        // QTRY is needed because the user list fills asynchronously from the server's GetChatUsers
        // answers.
        QTRY_COMPARE(window->Users().Names(), QStringList{name});
        QVERIFY(!HasLine(window, "has joined the room")); // not for the own arrival

        // The header fills from the server's answers.
        QTRY_COMPARE(window->State().Owner, QString("ownerbob"));
        QVERIFY(!window->State().RoomNumber.isEmpty());
        // Calls the properties timer's slot directly rather than waiting for it to fire; the
        // answer then fills the owner, members and URL labels.
        window->RoomPropertiesTimerTimer();
        QTRY_COMPARE(window->lblOwner->text(), QString("Owner : ownerbob"));
        // Only ann is in the room, so the member count is 1.
        QCOMPARE(window->lblMembers->text(), QString("Members : 1"));
        QTRY_VERIFY(window->lblUrl->text().startsWith("Room URL : "));
    }

    void membersSeeEachOtherArriveAndLeave()
    {
        const QString annName = NewAccount("ann");
        const QString bobName = NewAccount("bob");
        const QString cidName = NewAccount("cid");
        RoomMember ann(Port());
        QVERIFY(ann.LogIn(annName));
        TChatForm *annWindow = ann.Join("Presence Room");
        QVERIFY(annWindow);
        RoomMember bob(Port());
        QVERIFY(bob.LogIn(bobName));
        TChatForm *bobWindow = bob.Join("Presence Room");
        QVERIFY(bobWindow);

        // Two: each sees the other; only the one already there is told of the arrival.
        QTRY_COMPARE(annWindow->Users().Names(), (QStringList{annName, bobName}));
        QTRY_COMPARE(bobWindow->Users().Names(), (QStringList{annName, bobName}));
        QTRY_VERIFY(HasLine(annWindow, "Parlomex: ***" + bobName + " has joined the room ***"));
        QVERIFY(!HasLine(bobWindow, "has joined the room"));

        // Three, the third a scripted member.
        std::unique_ptr<TestClient> cid = ScriptedMember(cidName, "Presence Room");
        QVERIFY(cid);
        QTRY_COMPARE(annWindow->Users().Names(), (QStringList{annName, bobName, cidName}));
        QTRY_COMPARE(bobWindow->Users().Names(), (QStringList{annName, bobName, cidName}));

        // The third leaves: both windows drop the row and say so.
        cid->Send(u"ExitRoom", {cidName, "Test Rooms", "Presence Room", ""});
        QTRY_COMPARE(annWindow->Users().Names(), (QStringList{annName, bobName}));
        // Leave lines use five asterisks on each side and a capital "Left", unlike the
        // three-asterisk join line.
        QTRY_VERIFY(HasLine(bobWindow, "Parlomex: ***** " + cidName + " has Left the room *****"));
        QVERIFY(HasLine(annWindow, "Parlomex: ***** " + cidName + " has Left the room *****"));

        // Closing the window leaves the room: the others see it go.
        annWindow->close();
        // Closing leaves the room synchronously: the form table is empty at once. The other
        // windows only see the leave once the server relays it.
        QCOMPARE(ann.client.dm->ChatFormTable.RecordCount(), 0);
        QTRY_COMPARE(bobWindow->Users().Names(), QStringList{bobName});
        QTRY_VERIFY(HasLine(bobWindow, "Parlomex: ***** " + annName + " has Left the room *****"));

        // A scripted member now asks who is there: the server took the leave.
        std::unique_ptr<TestClient> dan = ScriptedMember(NewAccount("dan"), "Presence Room");
        QVERIFY(dan);
        dan->Send(u"GetChatUsers", {"Presence Room"});
        QVERIFY(dan->Sync());
        QStringList present;
        // The names are collected from every ChatOnLine answer. bob must be present and ann must
        // be gone.
        for (const WireMessage &m : dan->TakeAll(u"ChatOnLine"))
            present << m.Field(1);
        QVERIFY(present.contains(bobName));
        QVERIFY(!present.contains(annName));
    }

    void invisibleMembersByLevel_data()
    {
        QTest::addColumn<int>("ownLevel");
        QTest::addColumn<bool>("seesLevel3");
        QTest::addColumn<bool>("seesLevel4");

        // A level 2 viewer sees neither invisible member, level 3 sees the invisible level 3
        // member only, and level 4 sees both.
        QTest::newRow("level 2") << 2 << false << false;
        QTest::newRow("level 3") << 3 << true << false;
        QTest::newRow("level 4") << 4 << true << true;
    }

    void invisibleMembersByLevel()
    {
        QFETCH(int, ownLevel);
        QFETCH(bool, seesLevel3);
        QFETCH(bool, seesLevel4);

        const QString viewer = NewAccount("viewer", ownLevel);
        const QString three = NewAccount("three", 3);
        const QString four = NewAccount("four", 4);
        const QString plain = NewAccount("plain");
        RoomMember member(Port());
        QVERIFY(member.LogIn(viewer));
        // The viewer joins first, so all later arrivals are pushed to its window.
        TChatForm *window = member.Join("Hidden Room");
        QVERIFY(window);
        // Each ScriptedMember waits for its own join answer, so three and four are in the room
        // before plain joins. Once plain's row shows, the checks on the invisible rows below need
        // no waiting.
        auto threeClient = ScriptedMember(three, "Hidden Room", "Inv");
        auto fourClient = ScriptedMember(four, "Hidden Room", "Inv");
        auto plainClient = ScriptedMember(plain, "Hidden Room");
        QVERIFY(threeClient && fourClient && plainClient);
        QTRY_VERIFY(window->Users().RowOf(plain) >= 0);
        QCOMPARE(window->Users().RowOf(three) >= 0, seesLevel3);
        QCOMPARE(window->Users().RowOf(four) >= 0, seesLevel4);
        // Even where an invisible member is listed, its arrival is not announced.
        QVERIFY(!HasLine(window, three + " has joined"));

        // An invisible leave goes silently, where it was seen at all.
        threeClient->Send(u"ExitRoom", {three, "Test Rooms", "Hidden Room", "Inv"});
        plainClient->Send(u"ExitRoom", {plain, "Test Rooms", "Hidden Room", ""});
        // The two leave on two connections: the server may handle either first.
        QTRY_VERIFY(window->Users().RowOf(plain) < 0);
        QTRY_VERIFY(window->Users().RowOf(three) < 0);
        // No line mentions three at all: neither its arrival nor its leave was printed.
        QVERIFY(!HasLine(window, three));
        // Every window the member has open is closed, so the form table is empty and this data row
        // leaves no window behind.
        for (TChatForm *open : member.rooms->Windows())
            open->close();
        QTRY_COMPARE(member.client.dm->ChatFormTable.RecordCount(), 0);
        fourClient->Send(u"ExitRoom", {four, "Test Rooms", "Hidden Room", "Inv"});
    }

    void messagesOfOthersArrive()
    {
        const QString annName = NewAccount("ann");
        const QString bobName = NewAccount("bob");
        RoomMember ann(Port());
        QVERIFY(ann.LogIn(annName));
        TChatForm *window = ann.Join("Chat Room");
        QVERIFY(window);
        auto bob = ScriptedMember(bobName, "Chat Room");
        QVERIFY(bob);
        QTRY_VERIFY(window->Users().RowOf(bobName) >= 0);
        // The body is HTML: the first font element holds the sender's name and the second holds
        // the text. The pane shows this as "bob: good evening".
        bob->Send(u"ChatMsg", {"Chat Room", bobName,
                               "<font color=\"#c33\">" + bobName + "</font><font size=\"2\">good evening</font>"});
        QTRY_VERIFY(HasLine(window, bobName + ": good evening"));
        // A blank message from the server shows nothing.
        const int lines = window->ChatPane->LineCount();
        bob->Send(u"ChatMsg", {"Chat Room", bobName, "<font>x</font>"});
        QTRY_COMPARE(window->ChatPane->LineCount(), lines + 1);
    }

    void the1001stLinePushesOutTheFirst()
    {
        const QString annName = NewAccount("ann");
        const QString bobName = NewAccount("bob");
        RoomMember ann(Port());
        QVERIFY(ann.LogIn(annName));
        TChatForm *window = ann.Join("History Room");
        QVERIFY(window);
        auto bob = ScriptedMember(bobName, "History Room");
        QVERIFY(bob);
        // The test waits for the arrival line so that start includes it.
        QTRY_VERIFY(HasLine(window, bobName + " has joined the room"));
        const QString dateLine = Lines(window).first();
        const int start = window->ChatPane->LineCount(); // welcome lines and the arrival
        // Sends exactly enough messages to fill the pane to 1000 lines. For example, if start is
        // 4, messages 5 to 1000 are sent, which is 996 lines.
        for (int n = start + 1; n <= 1000; ++n)
            bob->Send(u"ChatMsg", {"History Room", bobName, QString("<font>%1</font>message %2").arg(bobName).arg(n)});
        // The timeout is 60 s because about a thousand messages pass through the real server.
        QTRY_VERIFY_WITH_TIMEOUT(HasLine(window, "message 1000"), 60000);
        QCOMPARE(window->ChatPane->LineCount(), 1000);
        // At exactly 1000 lines nothing has been dropped yet, so the date line is still first.
        QCOMPARE(Lines(window).first(), dateLine);
        bob->Send(u"ChatMsg", {"History Room", bobName, QString("<font>%1</font>message 1001").arg(bobName)});
        QTRY_VERIFY(HasLine(window, "message 1001"));
        QCOMPARE(window->ChatPane->LineCount(), 1000);
        // Message 1001 pushes out the date line, so the room's welcome line is now first.
        QVERIFY(Lines(window).first().contains("Welcome To History Room"));
    }

    void staffRoomStaysOpenForLevel4()
    {
        const QString boss = NewAccount("boss", 4);
        RoomMember member(Port());
        QVERIFY(member.LogIn(boss));
        // QPointer turns null if the window is deleted on close, instead of dangling.
        QPointer<TChatForm> window = member.Join("Staff Room");
        QVERIFY(window);
        QTRY_VERIFY(window->Users().RowOf(boss) >= 0);
        // Both the room-close action and a plain close() are tried. For a level 4 member in "Staff
        // Room", the window stays visible and its form record stays.
        window->RoomCloseAction->trigger();
        window->close();
        QVERIFY(window && window->isVisible());
        QCOMPARE(member.client.dm->ChatFormTable.RecordCount(), 1);

        // Still in the room for the server.
        auto other = ScriptedMember(NewAccount("other", 4), "Staff Room");
        QVERIFY(other);
        other->Send(u"GetChatUsers", {"Staff Room"});
        QVERIFY(other->Sync());
        QStringList present;
        for (const WireMessage &m : other->TakeAll(u"ChatOnLine"))
            present << m.Field(1);
        QVERIFY(present.contains(boss));
    }
};

// A full application main is used because these tests show real windows.
QTEST_MAIN(TestRoomWindow)
#include "tst_roomwindow.moc"
