#include "ModerationWindows.h"
#include "RoomMember.h"
#include "RoomTextChat.h"
#include "RoomUserView.h"
#include "RoomVoice.h"
#include "ServerProcess.h"
#include "TRoomAdminPanel.h"
#include "TestClient.h"
#include "TfrmBounce.h"
#include "TfrmComplain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

// Moderation end to end: whole clients offscreen (an owner, a room admin who came in
// with the admin code, staff, members) and scripted members against the real parlomexd.
class TestModeration : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    int m_round = 0;

    quint16 Port() const { return m_server->TextPort(); }

    QString NewAccount(const QString &base, int level = 0)
    {
        const QStringList names =
            m_server->ImportAccounts({base}, QString::number(++m_round), RoomMember::Password);
        if (names.isEmpty())
            return {};
        if (level > 0 &&
            m_server->Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0)
            return {};
        return names.first();
    }

    // Rooms made before the server starts (it reads its directory at start), each owned
    // by an account of its own and opened with the admin code "sesame".
    QList<std::pair<QString, QString>> m_rooms; // room, owner

    // A fresh room and its owner.
    QString NewRoom(QString *owner)
    {
        if (m_rooms.isEmpty())
            return {};
        const auto [room, name] = m_rooms.takeFirst();
        *owner = name;
        return room;
    }

    // Clicks a row of the window's user list: it becomes the selected user.
    static void Select(TChatForm *window, const QString &user)
    {
        const QModelIndex index = window->Users().index(window->Users().RowOf(user), 0);
        QTest::mouseClick(window->UserList->viewport(), Qt::LeftButton, {}, window->UserList->visualRect(index).center());
    }

    static bool Present(TChatForm *window, const QString &user) { return window->Users().RowOf(user) >= 0; }

    // A whole client logged in and in the room.
    std::unique_ptr<RoomMember> Member(const QString &name, const QString &room, TChatForm **window)
    {
        auto member = std::make_unique<RoomMember>(Port());
        if (!member->LogIn(name))
            return nullptr;
        *window = member->Join(room);
        return *window ? std::move(member) : nullptr;
    }

    // A scripted member in the room.
    std::unique_ptr<TestClient> Scripted(const QString &name, const QString &room)
    {
        auto member = std::make_unique<TestClient>(Port());
        if (!member->LogInWithList(name, RoomMember::Password))
            return nullptr;
        member->Send(u"JoinCatRoom", {name, QStringLiteral("1"), room, QString(), QStringLiteral("0"), QString()});
        if (!member->Next(u"RJoinRoom"))
            return nullptr;
        member->Clear();
        return member;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        m_server->SetSetting(QStringLiteral("limits/requests_per_second"), 100000);
        m_server->SetSetting(QStringLiteral("limits/request_burst"), 100000);
        m_server->SetSetting(QStringLiteral("rooms/messages_per_second"), 100000);
        m_server->SetSetting(QStringLiteral("rooms/message_burst"), 100000);
        QCOMPARE(m_server->Admin({"category", "add", "Mod Rooms"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", "Mod Rooms", "Moderated"}).ExitCode, 0);
        for (int n = 1; n <= 12; ++n) {
            const QString owner = NewAccount("own");
            const QString room = QStringLiteral("Mod Room %1").arg(n);
            QVERIFY(!owner.isEmpty());
            QCOMPARE(m_server->Admin({"room", "add", room, "--subcategory", "Moderated", "--owner", owner,
                                      "--admin-code", "sesame", "--welcome", "Hello", "--static", "Be kind"})
                         .ExitCode,
                     0);
            m_rooms.append({room, owner});
        }
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // Red dot, both ways: what the client allows reaches the target through the server;
    // what it refuses shows the table's text and never leaves (the target's next
    // message is the actor's chat line that followed).
    void redDotRightsSeenFromTheClient_data()
    {
        QTest::addColumn<QString>("actor");  // owner, admin, staff, member
        QTest::addColumn<QString>("target"); // member, staff, owner
        QTest::addColumn<QString>("box");    // empty: allowed

        QTest::newRow("owner on a member") << "owner" << "member" << "";
        QTest::newRow("room admin on a member") << "admin" << "member" << "";
        QTest::newRow("staff on staff") << "staff" << "staff" << "";
        QTest::newRow("room admin on staff") << "admin" << "staff" << "You can not reddot user ( %1 ) in room";
        QTest::newRow("room admin on the owner") << "admin" << "owner" << "You can not reddot user ( %1 ) in room";
        QTest::newRow("member on a member") << "member" << "member" << "You can not reddot user ( %1 ) in room";
    }

    void redDotRightsSeenFromTheClient()
    {
        QFETCH(QString, actor);
        QFETCH(QString, target);
        QFETCH(QString, box);

        QString owner;
        const QString room = NewRoom(&owner);
        QVERIFY(!room.isEmpty());
        // The target is scripted: it sees exactly what the server sends it.
        const QString targetName = target == "owner" ? owner : NewAccount("tgt", target == "staff" ? 3 : 0);
        std::unique_ptr<TestClient> scripted = Scripted(targetName, room);
        QVERIFY(scripted);

        const QString actorName =
            actor == "owner" ? owner : NewAccount("act", actor == "staff" ? 3 : 0);
        auto client = std::make_unique<RoomMember>(Port());
        QVERIFY(client->LogIn(actorName));
        TDM &dm = client->Dm();
        if (actor == "admin")
            dm.SendRequest(u"JoinRoom", {actorName, "Mod Rooms", room, QString(), "0", "sesame"});
        TChatForm *window = actor == "admin" ? nullptr : client->Join(room);
        if (actor == "admin")
            QVERIFY(QTest::qWaitFor([&] { return (window = client->rooms->WindowOfRoom(room)) != nullptr; }, 10000));
        QVERIFY(window);
        QCOMPARE(window->State().RoomAdmin, actor != "member");
        QTRY_VERIFY(Present(window, targetName));
        if (actor == "owner")
            QTRY_COMPARE(window->State().Owner, owner);

        Select(window, targetName);
        if (actor == "member")
            window->RedDotClick(); // the item is not offered to members; its rule holds all the same
        else
            window->ModerationItem("Red Dot")->trigger();
        dm.SendRequest(u"ChatMsg", {room, actorName, "<font>x</font>marker"});

        if (box.isEmpty()) {
            const std::optional<WireMessage> dot = scripted->Next(u"RSetRoomRDot");
            QVERIFY(dot);
            QCOMPARE(dot->Field(1), targetName);
            QCOMPARE(dot->Field(2), QString("1111"));
            QCOMPARE(dot->Field(3), room);
            QTRY_COMPARE(window->Users().Find(targetName)->AllFlag, QString("1"));
            QVERIFY(client->client.dialogs.shown.isEmpty());
        } else {
            QVERIFY(scripted->Next(u"ChatMsg"));
            QVERIFY(!scripted->Pending().contains("RSetRoomRDot"));
            QCOMPARE(client->client.dialogs.Texts(), QStringList{box.arg(targetName)});
        }
    }

    void fullRedDotOnTheOwnUser()
    {
        QString owner;
        const QString room = NewRoom(&owner);
        TChatForm *ownerWindow = nullptr;
        std::unique_ptr<RoomMember> own = Member(owner, room, &ownerWindow);
        QVERIFY(own);
        TChatForm *bobWindow = nullptr;
        const QString bob = NewAccount("bob");
        std::unique_ptr<RoomMember> member = Member(bob, room, &bobWindow);
        QVERIFY(member);
        QTRY_VERIFY(bobWindow->Voice() && bobWindow->Voice()->LinkActive() && !bobWindow->State().VoiceMode.isEmpty());
        QTRY_VERIFY(Present(ownerWindow, bob));
        // The member's own row comes with the room's list, which may follow the window.
        QTRY_VERIFY(Present(bobWindow, bob));

        // A raised hand and, in free voice, talking.
        QTest::mouseClick(bobWindow->RaiseHandButton, Qt::LeftButton);
        QTRY_VERIFY(bobWindow->Users().Find(bob)->Hand);
        QVERIFY(bobWindow->SpeakButton->isEnabled());
        QTest::mouseClick(bobWindow->SpeakButton, Qt::LeftButton);
        QVERIFY(bobWindow->Voice()->Capturing());
        QTRY_VERIFY(bobWindow->Users().Find(bob)->Mic);

        QTRY_COMPARE(ownerWindow->State().Owner, owner);
        Select(ownerWindow, bob);
        ownerWindow->ModerationItem("Red Dot")->trigger();
        QTRY_VERIFY(bobWindow->State().Own.All);
        QVERIFY(!bobWindow->Voice()->Capturing());
        QVERIFY(!bobWindow->SpeakButton->isEnabled());
        QVERIFY(bobWindow->pnlAudio->isHidden() && bobWindow->pnlVideo->isHidden());
        QTRY_VERIFY(!bobWindow->Users().Find(bob)->Mic);
        QVERIFY(!bobWindow->Users().Find(bob)->Hand);
        // The server keeps the restriction: a hand is refused.
        QTest::mouseClick(bobWindow->RaiseHandButton, Qt::LeftButton);
        QTRY_COMPARE(ownerWindow->Users().Find(bob)->AllFlag, QString("1"));
        QVERIFY(!ownerWindow->Users().Find(bob)->Hand);

        // Lifted: talking is offered again.
        Select(ownerWindow, bob);
        ownerWindow->ModerationItem("Remove Red Dot")->trigger();
        QTRY_VERIFY(!bobWindow->State().Own.All);
        QTRY_VERIFY(bobWindow->SpeakButton->isEnabled());
        QVERIFY(!bobWindow->pnlAudio->isHidden());
    }

    void bounceRemovesAndBlocksReentry()
    {
        QString owner;
        const QString room = NewRoom(&owner);
        TChatForm *ownerWindow = nullptr;
        std::unique_ptr<RoomMember> own = Member(owner, room, &ownerWindow);
        QVERIFY(own);
        const QString bob = NewAccount("bob");
        TChatForm *bobWindow = nullptr;
        std::unique_ptr<RoomMember> member = Member(bob, room, &bobWindow);
        QVERIFY(member);
        QTRY_VERIFY(Present(ownerWindow, bob));
        QTRY_COMPARE(ownerWindow->State().Owner, owner);

        Select(ownerWindow, bob);
        ownerWindow->ModerationItem("Bounce")->trigger();
        TfrmBounce *note = own->rooms->Moderation().BounceWindow();
        QVERIFY(note);
        note->edReason->setText("flooding the room");
        QTest::mouseClick(note->btnBounce, Qt::LeftButton);

        // The member's window closes; the others see the bounce; the note closes.
        QTRY_VERIFY(!member->rooms->WindowOfRoom(room));
        QTRY_VERIFY(!Present(ownerWindow, bob));
        QVERIFY(ownerWindow->ChatPane->PlainText().contains(bob + " has been bounced from room by : " + owner));
        QTRY_VERIFY(!own->rooms->Moderation().BounceWindow());
        QVERIFY(member->client.dialogs.shown.isEmpty()); // one room: silently

        // Coming back is refused for the day.
        member->client.dialogs.shown.clear();
        QVERIFY(!member->Join(room));
        QTRY_VERIFY(!member->client.dialogs.Texts().filter("may not enter it again for a day").isEmpty());

        // The owner's panel lists the bounce; taking it off lets the member in again.
        QTest::mouseClick(ownerWindow->btnRoomControlPanel, Qt::LeftButton);
        QTRY_VERIFY(own->rooms->Moderation().OwnerPanel() && own->rooms->Moderation().OwnerPanel()->isVisible());
        TRoomAdminPanel *panel = own->rooms->Moderation().OwnerPanel();
        QTRY_COMPARE(panel->listBounce->count(), 1);
        QCOMPARE(panel->listBounce->item(0)->text(), bob);
        panel->SelectAction("Remove Bounce");
        panel->listBounce->item(0)->setSelected(true);
        QTest::mouseClick(panel->btnRemove, Qt::LeftButton);
        QCOMPARE(panel->listBounce->count(), 0);
        QTRY_VERIFY(member->Join(room));
    }

    void ownerPanelFillsAndEdits()
    {
        QString owner;
        const QString room = NewRoom(&owner);
        TChatForm *ownerWindow = nullptr;
        std::unique_ptr<RoomMember> own = Member(owner, room, &ownerWindow);
        QVERIFY(own);
        const QString bob = NewAccount("bob");
        std::unique_ptr<TestClient> scripted = Scripted(bob, room);
        QVERIFY(scripted);
        const QString helper = NewAccount("hlp");

        QTest::mouseClick(ownerWindow->btnRoomControlPanel, Qt::LeftButton);
        QTRY_VERIFY(own->rooms->Moderation().OwnerPanel() && own->rooms->Moderation().OwnerPanel()->isVisible());
        TRoomAdminPanel *panel = own->rooms->Moderation().OwnerPanel();
        QCOMPARE(panel->Actions().size(), 6); // the owner keeps every action
        QTRY_COMPARE(panel->edStaticText->text(), QString("Be kind"));
        QCOMPARE(panel->edWelcome->text(), QString("Hello"));

        // An admin appointed: the list asks again and shows it.
        panel->SelectAction("Admin");
        panel->edNickName->setText(helper);
        QTest::mouseClick(panel->btnAdd, Qt::LeftButton);
        QTRY_COMPARE(panel->listAdmin->count(), 1);
        QCOMPARE(panel->listAdmin->item(0)->text(), helper);

        // The room's texts: the members see the new static text.
        panel->edStaticText->setText("  No links please ");
        QTest::mouseClick(panel->btnSave, Qt::LeftButton);
        const std::optional<WireMessage> notice = scripted->Next(u"setStaticRoomText");
        QVERIFY(notice);
        QCOMPARE(notice->Field(1), QString("No links please"));

        // A red dot by name: the member gets it, the panel closes with the server's word.
        panel->SelectAction("Red Dot");
        panel->edNickName->setText(bob);
        panel->chkNoText->setChecked(true);
        QTest::mouseClick(panel->btnAdd, Qt::LeftButton);
        const std::optional<WireMessage> dot = scripted->Next(u"RSetRoomRDot");
        QVERIFY(dot);
        QCOMPARE(dot->Field(2), QString("1000"));
        QTRY_VERIFY(!own->rooms->Moderation().OwnerPanel());
        QTRY_VERIFY(!own->client.dialogs.Texts().filter(bob).isEmpty());

        // A new panel lists the red dot; removing it lifts it.
        QTest::mouseClick(ownerWindow->btnRoomControlPanel, Qt::LeftButton);
        QTRY_VERIFY(own->rooms->Moderation().OwnerPanel() && own->rooms->Moderation().OwnerPanel()->isVisible());
        panel = own->rooms->Moderation().OwnerPanel();
        QTRY_COMPARE(panel->lstRedDot->count(), 1);
        panel->lstRedDot->item(0)->setSelected(true);
        QCOMPARE(panel->cbAction->currentText(), QString("Remove Red Dot"));
        QTest::mouseClick(panel->btnRemove, Qt::LeftButton);
        const std::optional<WireMessage> lifted = scripted->Next(u"RSetRoomRDot");
        QVERIFY(lifted);
        QCOMPARE(lifted->Field(2), QString("0000"));
    }

    void roomWideActions()
    {
        QString owner;
        const QString room = NewRoom(&owner);
        TChatForm *ownerWindow = nullptr;
        std::unique_ptr<RoomMember> own = Member(owner, room, &ownerWindow);
        QVERIFY(own);
        const QString bob = NewAccount("bob");
        TChatForm *bobWindow = nullptr;
        std::unique_ptr<RoomMember> member = Member(bob, room, &bobWindow);
        QVERIFY(member);
        member->Dm().SendRequest(u"ChatMsg", {room, bob, "<font>bob</font>first words"});
        QTRY_VERIFY(bobWindow->ChatPane->PlainText().contains("first words"));

        QTest::mouseClick(ownerWindow->btnClearText, Qt::LeftButton);
        QTRY_COMPARE(bobWindow->ChatPane->LineCount(), 0);

        // A complaint from the member reaches the staff's store and is answered.
        QTRY_VERIFY(Present(bobWindow, owner));
        Select(bobWindow, owner);
        bobWindow->ComplainItem->trigger();
        TfrmComplain *complaint = member->rooms->Moderation().ComplaintWindow();
        QVERIFY(complaint);
        QTRY_VERIFY(!complaint->Subject().RoomId.isEmpty());
        complaint->Body->setPlainText("clears the room for no reason");
        QTest::mouseClick(complaint->btnSend, Qt::LeftButton);
        QTRY_VERIFY(bobWindow->ChatPane->PlainText().contains("received by the Parlomex staff"));

        // Closing the room: everyone's window closes with the server's notice.
        own->client.dialogs.answers = {true};
        QTest::mouseClick(ownerWindow->btnCloseRoom, Qt::LeftButton);
        QTRY_VERIFY(!member->rooms->WindowOfRoom(room));
        QTRY_VERIFY(!own->rooms->WindowOfRoom(room));
        QTRY_VERIFY(!member->client.dialogs.Texts().filter("The room has been closed").isEmpty());
    }
};

QTEST_MAIN(TestModeration)
#include "tst_moderation.moc"
