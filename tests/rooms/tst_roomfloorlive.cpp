#include "ConversationWindows.h"
#include "MainFormClient.h"
#include "RoomUserView.h"
#include "RoomVoice.h"
#include "RoomWindows.h"
#include "ServerProcess.h"
#include "SyntheticAudio.h"
#include "TChatForm.h"
#include "TestClient.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const QString Password = QStringLiteral("secret-pw");

bool Until(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 10000);
}

// The whole client logged in as one member, with its room windows; its voice link goes
// to the server's voice port, on synthetic devices.
struct FloorMember
{
    Client client;
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;
    SyntheticAudioDevices audio{false};
    TChatForm *window = nullptr;

    explicit FloorMember(quint16 port)
        : client(port)
    {
    }

    bool LogInAndJoin(const QString &name, const QString &room)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, Password);
        if (!client.WaitLoggedIn())
            return false;
        TDM &dm = *client.dm;
        conversations = std::make_unique<ConversationWindows>(dm, *client.res, client.dialogs, client.shell,
                                                              *client.window, [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(dm, *client.res, client.dialogs, client.shell, *client.window,
                                              *conversations, [](const QString &) { return false; });
        dm.Audio = &audio;
        dm.SendRequest(u"JoinCatRoom", {dm.OwnName, QStringLiteral("1"), room, QString(), QStringLiteral("0"), {}});
        if (!Until([&] { return (window = rooms->WindowOfRoom(room)) != nullptr; }))
            return false;
        // The first room window opens its voice link when it is first shown; the server
        // names the room's mode right after the join.
        RoomVoice *voice = window->Voice();
        return voice && Until([&] { return voice->LinkActive() && !window->State().VoiceMode.isEmpty(); });
    }

    QStringList Names() const { return window->Users().Names(); }
    bool Holds(const QString &user) const
    {
        const RoomUser *row = window->Users().Find(user);
        return row && row->Mic;
    }
    bool HandUp(const QString &user) const
    {
        const RoomUser *row = window->Users().Find(user);
        return row && row->Hand;
    }
    bool Talkable() const { return window->SpeakButton->isEnabled(); }
    bool Capturing() const { return window->Voice()->Capturing(); }
    void Talk() { QTest::mouseClick(window->SpeakButton, Qt::LeftButton); }
    void RaiseHand() { QTest::mouseClick(window->RaiseHandButton, Qt::LeftButton); }
    void Select(const QString &user)
    {
        RoomUserView *view = window->UserList;
        const QModelIndex index = window->Users().index(window->Users().RowOf(user), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // The row's name and its floor marks: "name", "name*" (microphone), "name^" (hand).
    QStringList Floor() const
    {
        QStringList rows;
        for (const QString &name : Names())
            rows << name + (Holds(name) ? "*" : HandUp(name) ? "^" : "");
        return rows;
    }
};

} // namespace

// The room floor end to end: the real client offscreen (two of them) against the real
// parlomexd, with a scripted third member; each voice mode, hands, grants, releases and
// the automatic queue.
class TestRoomFloorLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    int m_round = 0;

    quint16 Port() const { return m_server->TextPort(); }

    QString NewAccount(const QString &base, int level = 0)
    {
        const QStringList names = m_server->ImportAccounts({base}, QString::number(++m_round), Password);
        if (names.isEmpty())
            return {};
        if (level > 0 &&
            m_server->Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0)
            return {};
        return names.first();
    }

    std::unique_ptr<TestClient> ScriptedMember(const QString &name, const QString &room)
    {
        auto member = std::make_unique<TestClient>(Port());
        if (!member->LogInWithList(name, Password))
            return nullptr;
        member->Send(u"JoinCatRoom", {name, QStringLiteral("1"), room, QString(), QStringLiteral("0"), QString()});
        if (!member->Next(u"RJoinRoom"))
            return nullptr;
        return member;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        m_server->SetSetting(QStringLiteral("limits/requests_per_second"), 100000);
        m_server->SetSetting(QStringLiteral("limits/request_burst"), 100000);
        QCOMPARE(m_server->Admin({"category", "add", "Test Rooms"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", "Test Rooms", "Floor Tests"}).ExitCode, 0);
        for (const char *room : {"Free Room", "Admin Room", "Auto Room"})
            QCOMPARE(m_server->Admin({"room", "add", room, "--subcategory", "Floor Tests"}).ExitCode, 0);
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    void freeVoiceBetweenTwoClients()
    {
        const QString a = NewAccount("fann"), b = NewAccount("fbob");
        FloorMember ann(Port()), bob(Port());
        QVERIFY(ann.LogInAndJoin(a, "Free Room"));
        QVERIFY(bob.LogInAndJoin(b, "Free Room"));
        QVERIFY(Until([&] { return ann.Names().size() == 2; }));
        QCOMPARE(ann.window->lblVoiceType->text(), QString("Voice type: \"Free voice\""));
        QVERIFY(ann.Talkable() && bob.Talkable());

        // ann takes the floor: both lists show her first, speaking; bob cannot talk.
        ann.Talk();
        QVERIFY(ann.Capturing());
        QVERIFY(Until([&] { return bob.Holds(a) && bob.window->Users().Find(a)->Speaking; }));
        QVERIFY(Until([&] { return ann.Holds(a) && ann.window->Users().Find(a)->Speaking; }));
        QCOMPARE(bob.Names().first(), a);
        QVERIFY(!bob.Talkable());
        QVERIFY(ann.Talkable());

        // Her microphone's tone reaches bob's speaker through the server (enough of it to
        // fill the receiver's start cushion).
        ann.audio.LastCapture()->Produce(8000);
        QVERIFY2(Until([&] {
            RecordingPlayback *speaker = bob.audio.LastPlayback();
            return speaker && !speaker->Pull(4096).isEmpty();
        }), qPrintable(m_server->Log().right(3000)));

        // She lets go: everyone may talk again; then bob takes it.
        ann.Talk();
        QVERIFY(!ann.Capturing());
        QVERIFY(Until([&] { return !bob.Holds(a) && bob.Talkable(); }));
        QVERIFY(Until([&] { return !ann.Holds(a); }));
        bob.Talk();
        QVERIFY(Until([&] { return ann.Holds(b) && !ann.Talkable(); }));
        QVERIFY(bob.Capturing());
        QCOMPARE(ann.Names(), (QStringList{b, a}));

        // Leaving releases: the other client gets its button back.
        bob.window->close();
        QVERIFY(Until([&] { return ann.Names() == QStringList{a} && ann.Talkable(); }));
    }

    void adminVoiceGivesAndTakes()
    {
        const QString a = NewAccount("aann"), b = NewAccount("aboss", 2), c = NewAccount("acid");
        FloorMember ann(Port()), boss(Port());
        QVERIFY(ann.LogInAndJoin(a, "Admin Room"));
        QVERIFY(boss.LogInAndJoin(b, "Admin Room"));
        std::unique_ptr<TestClient> cid = ScriptedMember(c, "Admin Room");
        QVERIFY(cid);
        QVERIFY(Until([&] { return ann.Names().size() == 3 && boss.Names().size() == 3; }));

        // The admin's "Red Dot New User" turns the room to admin voice everywhere.
        boss.window->VoiceTypeMenu->actions().at(1)->trigger();
        QVERIFY(Until([&] { return ann.window->State().VoiceMode == "2"; }));
        QCOMPARE(ann.window->lblVoiceType->text(), QString("Voice type: \"Admin controlled voice\""));
        QCOMPARE(boss.window->ModerationItem("Voice Type")->text(), QString("Voice type \"Admin voice\""));
        QVERIFY(!ann.Talkable());

        // Hands in the order raised, in both windows.
        cid->Send(u"SetHand", {c, "Admin Room", "Test Rooms"});
        QVERIFY(Until([&] { return ann.HandUp(c); }));
        ann.RaiseHand();
        QVERIFY(Until([&] { return ann.Floor() == QStringList{c + "^", a + "^", b}; }));
        QVERIFY(Until([&] { return boss.Floor() == QStringList{c + "^", a + "^", b}; }));

        // "Give Mic" to ann: she leads, cid is still first in the queue, and she may talk.
        boss.Select(a);
        boss.window->ModerationItem("Give Mic")->trigger();
        QVERIFY(Until([&] { return ann.Floor() == QStringList{a + "*", c + "^", b}; }));
        QVERIFY(ann.Talkable());
        QVERIFY(ann.rooms->Floor().MicGranted);
        ann.Talk();
        QVERIFY(ann.Capturing());
        QVERIFY(Until([&] { return boss.window->Users().Find(a)->Speaking; }));

        // Given to cid while ann talks: her transmission stops and her button goes off.
        boss.Select(c);
        boss.window->ModerationItem("Give Mic")->trigger();
        QVERIFY(Until([&] { return ann.Holds(c); }));
        QVERIFY(!ann.Capturing());
        QVERIFY(!ann.Talkable());
        QCOMPARE(ann.window->SpeakButton->toolTip(), QString("Voice"));
        // The server released ann first: she went after the last hand, then cid led.
        QVERIFY(Until([&] { return boss.Floor() == QStringList{c + "*", a, b}; }));

        // "Remove Mic" and "Remove All Hands".
        boss.window->ModerationItem("Remove Mic")->trigger();
        QVERIFY(Until([&] { return !ann.Holds(c) && !boss.Holds(c); }));
        ann.RaiseHand();
        QVERIFY(Until([&] { return boss.HandUp(a); }));
        boss.window->ModerationItem("Remove All Hands")->trigger();
        QVERIFY(Until([&] { return !boss.HandUp(a) && !ann.HandUp(a); }));

        // Back to free voice: ann's button comes back.
        boss.window->VoiceTypeMenu->actions().at(0)->trigger();
        QVERIFY(Until([&] { return ann.window->State().VoiceMode == "1" && ann.Talkable(); }));
    }

    void autoVoiceQueueAdvances()
    {
        const QString a = NewAccount("uann"), b = NewAccount("uboss", 2), c = NewAccount("ucid");
        FloorMember ann(Port()), boss(Port());
        QVERIFY(ann.LogInAndJoin(a, "Auto Room"));
        QVERIFY(boss.LogInAndJoin(b, "Auto Room"));
        std::unique_ptr<TestClient> cid = ScriptedMember(c, "Auto Room");
        QVERIFY(cid);
        QVERIFY(Until([&] { return ann.Names().size() == 3; }));
        boss.window->VoiceTypeMenu->actions().at(2)->trigger();
        QVERIFY(Until([&] { return ann.window->State().VoiceMode == "3" && boss.window->State().VoiceMode == "3"; }));

        // The admin's hand on an empty floor is a microphone request; the grant starts
        // its transmission by itself.
        boss.RaiseHand();
        QVERIFY(Until([&] { return ann.Holds(b); }));
        QVERIFY(Until([&] { return boss.Capturing(); }));
        QVERIFY(!boss.HandUp(b));

        // ann and cid queue, in that order.
        ann.RaiseHand();
        QVERIFY(Until([&] { return boss.HandUp(a); }));
        cid->Send(u"SetHand", {c, "Auto Room", "Test Rooms"});
        QVERIFY(Until([&] { return ann.Floor() == QStringList{b + "*", a + "^", c + "^"}; }));

        // The holder stops: ann, at the head, asks by herself and starts talking.
        boss.Talk();
        QVERIFY(Until([&] { return boss.Holds(a) && ann.Capturing(); }));
        QVERIFY(!boss.Capturing());
        QVERIFY(Until([&] { return ann.Floor() == QStringList{a + "*", c + "^", b}; }));
        QVERIFY(ann.Talkable());
        QVERIFY(!boss.Talkable());

        // ann stops: cid is the head but a scripted member asks nothing, and neither
        // client asks in its place. Each then raises a hand: a request either had sent
        // on the release would have reached the room before its hand.
        ann.Talk();
        QVERIFY(Until([&] { return !boss.Holds(a) && !ann.Holds(a); }));
        QVERIFY(!ann.Capturing());
        ann.RaiseHand();
        QVERIFY(Until([&] { return boss.HandUp(a); }));
        boss.RaiseHand();
        QVERIFY2(Until([&] { return ann.Floor() == QStringList{c + "^", a + "^", b + "^"}; }),
                 qPrintable(ann.Floor().join(' ')));
        QVERIFY(Until([&] { return boss.Floor() == QStringList{c + "^", a + "^", b + "^"}; }));
    }
};

QTEST_MAIN(TestRoomFloorLive)
#include "tst_roomfloorlive.moc"
