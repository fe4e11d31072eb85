/*
 * Drives a room window through a loopback peer that plays the server, then checks the requests the
 * window writes (read back as bracketed command strings from p.Sent()) and the dialogs it raises
 * (read from the scripted dialog list). Each slot builds a fresh Room or RoomWindowPeer, so no
 * state carries from one slot to the next. The usual order is: start the peer, join, let the
 * roster arrive, drain what the join sent, then act and compare. Restriction strings are four
 * characters; the per-kind test shows they read text, video, voice, all, so "0010" bars voice
 * only.
 */
#include "ModerationRules.h"
#include "ModerationWindows.h"
#include "RoomTextChat.h"
#include "RoomUserView.h"
#include "RoomVoice.h"
#include "RoomWindowPeer.h"
#include "SyntheticAudio.h"
#include "TRoomAdminPanel.h"
#include "TfrmBounce.h"
#include "TfrmComplain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// Moderation in the room window against a loopback peer that plays the server: the
// rights the window tests before it asks (refusal texts, nothing sent), the requests
// field by field, and what the server's moderation messages do to the windows.
class TestModerationPeer : public QObject
{
    Q_OBJECT

    // A client in the room "Lobby" with bob, cid (level 3) and dan present.
    struct Room
    {
        // Plays the server: Send feeds messages to the client, Sent returns the requests the
        // client wrote, and Handled is checked after each feed.
        RoomWindowPeer p;
        // Second listening port for the room's voice link; Start must Accept on it before the link
        // can turn active.
        LoopbackPeer voicePort;
        SyntheticAudioDevices audio{false};
        // Null until Start joins; the helpers below dereference it, so they may only run after a
        // successful Start.
        TChatForm *window = nullptr;

        // Brings one client up in a joined room with voice connected and the standard roster,
        // returning false at the first step that fails so the caller's QVERIFY reports it.
        // adminFlag goes to Join; the refusal rows show that "1" gives a level-0 client room-admin
        // moderation.
        bool Start(const QString &level, const QString &adminFlag = QStringLiteral("0"),
                   const QString &room = QStringLiteral("Lobby"))
        {
            if (!p.Start(QStringLiteral("ann"), level))
                return false;
            // Voice port and audio are set on the client before Join, so the window that Join
            // creates finds them when it opens its voice link.
            p.Dm().VoicePort = voicePort.Port();
            p.Dm().Audio = &audio;
            window = p.Join(room, QStringLiteral("General"), adminFlag);
            if (!window)
                return false;
            RoomVoice *voice = window->Voice();
            // Three gates in order: the window must have a voice object, the loopback must accept
            // its connection, and the link must turn active within five seconds.
            if (!voice || !voicePort.Accept() || !QTest::qWaitFor([&] { return voice->LinkActive(); }, 5000))
                return false;
            // The own row arrives too, so the client sees itself in the list like any other
            // member; bob, cid and dan arrive at levels 0, 3 and 4.
            Arrive(QStringLiteral("ann"), level);
            Arrive(QStringLiteral("bob"), QStringLiteral("0"));
            Arrive(QStringLiteral("cid"), QStringLiteral("3"));
            Arrive(QStringLiteral("dan"), QStringLiteral("4"));
            // Sent with this room's name; the trailing fields are left empty.
            Broadcast(QStringLiteral("SetVoiceType"), {QStringLiteral("1"), room, {}, {}});
            // Drains everything the join and setup wrote, so a test's first Sent() holds only its
            // own requests.
            p.Sent();
            return p.Handled();
        }
        // Feeds a roster arrival. restrictions defaults to "0000" (nothing barred) and roomAdmin
        // to "0". Unlike Broadcast it does not check Handled, so callers check it after a batch.
        void Arrive(const QString &user, const QString &level, const QString &restrictions = QStringLiteral("0000"),
                    const QString &roomAdmin = QStringLiteral("0"))
        {
            p.Send(QStringLiteral("ChatOnLine"), {user, window->Room(), roomAdmin, level, restrictions,
                                                  QStringLiteral("0"), QStringLiteral("0"), {}, {},
                                                  QStringLiteral("0"), {}, QStringLiteral("276")});
        }
        // Feeds one message and fails the test if it is not handled. Because this QVERIFY sits
        // inside a helper, a failure only returns from the helper, and the test's later steps
        // still run.
        void Broadcast(const QString &command, const QStringList &fields = {})
        {
            p.Send(command, fields);
            QVERIFY(p.Handled());
        }
        // Clicks the user's row: it becomes the selected user.
        void Select(const QString &user)
        {
            // RowOf finds the model row by name, and the click lands in the middle of that row's
            // visual rectangle, so the row must be on screen in the list.
            const QModelIndex index = window->Users().index(window->Users().RowOf(user), 0);
            QTest::mouseClick(window->UserList->viewport(), Qt::LeftButton, {},
                              window->UserList->visualRect(index).center());
        }
        // Uses the same geometry as Select. A double click toggles a member's red dot or, on a
        // staff row, opens a private message, as doubleClickTogglesTheRedDot shows.
        void DoubleClick(const QString &user)
        {
            const QModelIndex index = window->Users().index(window->Users().RowOf(user), 0);
            QTest::mouseDClick(window->UserList->viewport(), Qt::LeftButton, {},
                               window->UserList->visualRect(index).center());
        }
        // Looks up the sub-menu and then its action by object name, for example RedDotKinds and
        // Mic; both names must exist for the caller to trigger it.
        QAction *SubItem(const QString &menu, const QString &item)
        {
            return window->ChatRoomControlMenu->findChild<QMenu *>(menu)->findChild<QAction *>(item);
        }
        // Texts of the dialogs the scripted dialog list has shown; tests compare the whole list or
        // only its last entry.
        QStringList Boxes() { return p.client->dialogs.Texts(); }
        // Registry of the moderation windows (bounce note, complaint, owner panel) shared by all
        // rooms of the peer.
        ModerationWindows &Moderation() { return p.rooms->Moderation(); }
    };

private Q_SLOTS:
    // Each row gives the client's level and room-admin flag, the target row, the moderation item,
    // the refusal text ("" for none) and the exact requests. SetRDot carries the target, the
    // restrictions, the target's level and the room, so bob's request shows "0" and cid's shows
    // "3".
    void rightsBeforeAsking_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("adminFlag");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("sent");

        const QStringList none;
        QTest::newRow("room admin red-dots a member") << "0" << "1" << "bob" << "Red Dot" << ""
                                                     << QStringList{"SetRDot[bob|1111|0|Lobby]"};
        QTest::newRow("room admin red-dots level 3")
            << "1" << "1" << "cid" << "Red Dot" << "You can not reddot user ( cid ) in room" << none;
        QTest::newRow("room admin bounces level 3")
            << "0" << "1" << "cid" << "Bounce" << "You can not bounce user ( cid ) from room" << none;
        QTest::newRow("red dot on the own row") << "0" << "1" << "ann" << "Red Dot" << "You can not reddot yourself..."
                                               << none;
        QTest::newRow("bounce on the own row") << "0" << "1" << "ann" << "Bounce" << "You can not bounce yourself."
                                              << none;
        // Level-4 clients are refused against dan, the other level 4, while a level-3 client may
        // red-dot cid at level 3.
        QTest::newRow("full power red-dots full power")
            << "4" << "0" << "dan" << "Red Dot" << "You can not RedDot Full Power Admin" << none;
        QTest::newRow("full power bounces full power")
            << "4" << "0" << "dan" << "Bounce" << "You can not bounce Full Power Admin" << none;
        QTest::newRow("level 3 red-dots level 3") << "3" << "0" << "cid" << "Red Dot" << ""
                                                 << QStringList{"SetRDot[cid|1111|3|Lobby]"};
        // Lifting writes "0000" and is allowed between level-4 users. Lifting on the own row, or
        // as a room admin on a level-3 row, sends nothing and shows nothing.
        QTest::newRow("full power lifts a full power's red dot")
            << "4" << "0" << "dan" << "Remove Red Dot" << "" << QStringList{"SetRDot[dan|0000|4|Lobby]"};
        QTest::newRow("lifting on the own row is silent") << "0" << "1" << "ann" << "Remove Red Dot" << "" << none;
        QTest::newRow("room admin lifts from level 3 silently") << "0" << "1" << "cid" << "Remove Red Dot" << ""
                                                               << none;
    }

    // Starts the room, clicks the target so it becomes SelectedUser, triggers the item, then
    // compares the shown dialogs and written requests with the row.
    void rightsBeforeAsking()
    {
        QFETCH(QString, level);
        QFETCH(QString, adminFlag);
        QFETCH(QString, target);
        QFETCH(QString, item);
        QFETCH(QString, box);
        QFETCH(QStringList, sent);

        Room r;
        QVERIFY(r.Start(level, adminFlag));
        r.Select(target);
        // Makes sure the click hit the intended row before the item acts on the selection.
        QCOMPARE(r.window->State().SelectedUser.Name, target);
        r.window->ModerationItem(item)->trigger();
        // An empty box column means no dialog at all, not a dialog with empty text.
        QCOMPARE(r.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(r.p.Sent(), sent);
        // A bounce allowed opens the note; a refused one does not.
        QVERIFY(!r.Moderation().BounceWindow());
    }

    // A level-0 room admin with eve (level 1, text barred) and fay, whose restrictions "1a" are
    // not four 0/1 characters.
    void perKindRestrictionsFromTheClickedRow()
    {
        Room r;
        QVERIFY(r.Start("0", "1"));
        r.Arrive("eve", "1", "1000");
        r.Arrive("fay", "0", "1a");
        QVERIFY(r.p.Handled());

        r.Select("eve");
        // Mic sets the third character, so eve's "1000" becomes "1010".
        r.SubItem("RedDotKinds", "Mic")->trigger();
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[eve|1010|1|Lobby]"});
        // The server's answer changes the row, not the selected text: without a new
        // click the next action starts from the old one.
        r.Broadcast("RSetRoomRDot", {"eve", "1010", "Lobby"});
        QCOMPARE(r.window->Users().Find("eve")->Restrictions, QString("1010"));
        // Allowing Text clears the first character of the selection's stored "1000", giving
        // "0000"; the row's newer "1010" is ignored until the row is clicked again.
        r.SubItem("AllowKinds", "Text")->trigger();
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[eve|0000|1|Lobby]"});
        r.Select("eve");
        // After the new click the row's "1010" is used, so allowing Text gives "0010".
        r.SubItem("AllowKinds", "Text")->trigger();
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[eve|0010|1|Lobby]"});

        // Characters other than "0" and "1", and missing ones, become "0".
        r.Select("fay");
        // fay's "1a" is read as "1000", and Video sets the second character, giving "1100".
        r.SubItem("RedDotKinds", "Video")->trigger();
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[fay|1100|0|Lobby]"});

        // The restricting sub-items spare levels 2 and 3 silently; allowing is open.
        r.Select("cid");
        // Restricting Text sends nothing for cid. The single request is the allow, which writes
        // "0000" because cid's restrictions are all clear.
        r.SubItem("RedDotKinds", "Text")->trigger();
        r.SubItem("AllowKinds", "Video")->trigger();
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[cid|0000|3|Lobby]"});
        QVERIFY(r.Boxes().isEmpty());
    }

    // As a level-0 room admin, a double click toggles the whole red dot: bob's "0000" becomes
    // "1111" and eve's "1111" becomes "0000".
    void doubleClickTogglesTheRedDot()
    {
        Room r;
        QVERIFY(r.Start("0", "1"));
        r.Arrive("eve", "0", "1111");
        QVERIFY(r.p.Handled());
        r.DoubleClick("bob");
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[bob|1111|0|Lobby]"});
        r.DoubleClick("eve");
        QCOMPARE(r.p.Sent(), QStringList{"SetRDot[eve|0000|0|Lobby]"});
        // A staff member's row goes to the private message instead (which a member may
        // not write to level 3).
        r.DoubleClick("cid");
        QVERIFY(r.p.Sent().isEmpty());
        // For a level-3 row the refusal replaces the toggle, and no SetRDot is written.
        QCOMPARE(r.Boxes(), QStringList{"You can not do private message to user ( cid )"});
    }

    // A room admin's bounce goes through a reason note and a server round trip before the kick.
    void bounceThroughTheNote()
    {
        Room r;
        QVERIFY(r.Start("0", "1"));
        r.Select("bob");
        r.window->ModerationItem("Bounce")->trigger();
        TfrmBounce *note = r.Moderation().BounceWindow();
        // The note is its own window, held by the shared moderation registry; its title names the
        // target.
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->windowTitle(), QString("Ready to bounce:bob"));
        QVERIFY(note->lblNote->text().contains("seen only by us internally"));

        // An empty reason shows a prompt. A whitespace-only reason also sends nothing, so the
        // reason is checked after trimming.
        QTest::mouseClick(note->btnBounce, Qt::LeftButton);
        QCOMPARE(r.Boxes(), QStringList{"Please specify Bounce Reason"});
        note->edReason->setText("  ");
        QTest::mouseClick(note->btnBounce, Qt::LeftButton);
        QVERIFY(r.p.Sent().isEmpty());
        // The reason field caps input at 180 characters.
        QCOMPARE(note->edReason->maxLength(), 180);

        note->edReason->setText("shouting ");
        QTest::mouseClick(note->btnBounce, Qt::LeftButton);
        // The reason goes out untrimmed, trailing space included, after target, group and room and
        // before a final "0"; the note stays open while the server decides.
        QCOMPARE(r.p.Sent(), QStringList{"checkKikUserStatus[bob|General|Lobby|shouting |0]"});
        QVERIFY(note->isVisible());
        // The server allows it and asks for the bounce; then it closes the note, which
        // ends the body.
        r.p.Send({{"SimpleUserCanKick", {"bob", "Lobby"}}, {"closeBounceWindow", {}}, {"ChatMsg", {"Lobby", "x", "late"}}});
        QVERIFY(r.p.Handled());
        // SimpleUserCanKick turns into KikUser with the target and room.
        QCOMPARE(r.p.Sent(), QStringList{"KikUser[bob|Lobby]"});
        QTRY_VERIFY(!r.Moderation().BounceWindow());
        QVERIFY(!r.window->ChatPane->PlainText().contains("late"));
        // The others see the bounce line.
        r.Broadcast("ChatOffLine", {"bob", "Lobby", "Bounced", "ann"});
        QVERIFY(!r.window->UserPresent("bob"));
        // ChatOffLine with the reason Bounced removes the row and writes a line that names the
        // actor from the fourth field.
        QVERIFY(r.window->ChatPane->PlainText().contains("bob has been bounced from room by : ann"));
    }

    // A level-4 client skips the server check: one click both kicks and records the bounce.
    void fullPowerBouncesAtOnce()
    {
        Room r;
        QVERIFY(r.Start("4"));
        r.Select("cid");
        r.window->ModerationItem("Bounce")->trigger();
        TfrmBounce *note = r.Moderation().BounceWindow();
        QVERIFY(note);
        note->edReason->setText("spam");
        QTest::mouseClick(note->btnBounce, Qt::LeftButton);
        // KikUser carries only the target here. The bounce-list entry has the actor, the target,
        // an empty field, the reason and the room.
        QCOMPARE(r.p.Sent(), (QStringList{"KikUser[cid]", "AddRoomBounceList[ann|cid||spam|Lobby]"}));
        // Cancel closes the note; QTRY gives a deferred close time to finish.
        QTest::mouseClick(note->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!r.Moderation().BounceWindow());
    }

    // Rows: the client's level, the room named in CloseChat, the rooms expected to stay open, and
    // how many notices appear.
    void bouncedFromOneRoomOrAll_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<int>("notices");

        // A single-room bounce closes that window without a dialog. ALL closes every window with
        // one notice each, except at level 3. A room the client never joined changes nothing.
        QTest::newRow("one room, silently") << "0" << "Lobby" << QStringList{"Den"} << 0;
        QTest::newRow("all rooms, a notice each") << "1" << "ALL" << QStringList{} << 2;
        QTest::newRow("staff keep their rooms") << "3" << "ALL" << QStringList{"Lobby", "Den"} << 0;
        QTest::newRow("a room not open") << "0" << "Attic" << QStringList{"Lobby", "Den"} << 0;
    }

    void bouncedFromOneRoomOrAll()
    {
        QFETCH(QString, level);
        QFETCH(QString, room);
        QFETCH(QStringList, open);
        QFETCH(int, notices);

        RoomWindowPeer p;
        QVERIFY(p.Start("ann", level));
        QVERIFY(p.Join("Lobby"));
        QVERIFY(p.Join("Den"));
        p.Sent();
        // The third field is the room list quoted in the notice; for ALL it lists both joined
        // rooms.
        p.Send("CloseChat", {room, "bob", room == "ALL" ? "Lobby, Den" : room});
        QVERIFY(p.Handled());
        QStringList rooms;
        for (TChatForm *window : p.rooms->Windows())
            if (!window->HasLeft())
                rooms << window->Room();
        QCOMPARE(rooms, open);
        QCOMPARE(p.client->dialogs.shown.size(), notices);
        // Each notice is an information box whose text starts with the room list and ends with the
        // indefinite line; \r separates its lines.
        for (const ScriptedDialogs::Shown &box : p.client->dialogs.shown) {
            QCOMPARE(box.title, QString("Parlomex Attention!"));
            QCOMPARE(box.kind, Dialogs::Kind::Information);
            QVERIFY(box.text.startsWith("you have been bounced from the Room Lobby, Den\rby the room moderator"));
            QVERIFY(box.text.endsWith("\rfrom all groups indefinitely."));
        }
        // The server removed the member already: the windows leave without asking.
        QVERIFY(p.Sent().filter("ExitRoom").isEmpty());
    }

    // A full red dot on the own user while speaking: capture stops, the mic is released and every
    // media control goes away.
    void ownFullRedDotStopsMedia()
    {
        Room r;
        QVERIFY(r.Start("0"));
        // Hands raised in the order bob, ann, cid set the row order checked below; dan, with no
        // hand raised, stays last.
        r.Broadcast("SetHand", {"bob"});
        r.Broadcast("SetHand", {"ann"});
        r.Broadcast("SetHand", {"cid"});
        QCOMPARE(r.window->Users().Names(), (QStringList{"bob", "ann", "cid", "dan"}));
        // The click starts capture. The drain that follows drops whatever that click wrote, so
        // only the red dot's effect is compared.
        QTest::mouseClick(r.window->SpeakButton, Qt::LeftButton);
        QVERIFY(r.window->Voice()->Capturing());
        r.p.Sent();

        r.Broadcast("RSetRoomRDot", {"ann", "1111", "Lobby"});
        QVERIFY(!r.window->Voice()->Capturing());
        // The only request is DelMic with the own user, the room and the group.
        QCOMPARE(r.p.Sent(), QStringList{"DelMic[ann|Lobby|General]"});
        QVERIFY(!r.window->SpeakButton->isEnabled());
        QVERIFY(r.window->pnlAudio->isHidden() && r.window->pnlVideo->isHidden());
        QVERIFY(!r.window->State().SoundOn);
        // The window's own-restriction state records both the all flag and the text flag.
        QVERIFY(r.window->State().Own.All && r.window->State().Own.Text);
        // The hand is down; the row goes after the hands still raised.
        QVERIFY(!r.window->Users().Find("ann")->Hand);
        QCOMPARE(r.window->Users().Names(), (QStringList{"bob", "cid", "ann", "dan"}));
        QCOMPARE(r.window->Users().Find("ann")->AllFlag, QString("1"));
        // Room chat is barred too: nothing leaves.
        r.window->ChatPane->findChild<QTextEdit *>("SendMemo")->setPlainText("hello");
        r.window->ChatPane->SendButClick();
        QVERIFY(r.p.Sent().filter("ChatMsg").isEmpty());

        // Lifted: talking is offered again in free voice, the panels and sound return.
        r.Broadcast("RSetRoomRDot", {"ann", "0000", "Lobby"});
        QVERIFY(r.window->SpeakButton->isEnabled());
        QVERIFY(!r.window->pnlAudio->isHidden() && !r.window->pnlVideo->isHidden());
        QVERIFY(r.window->State().SoundOn);
        // Lifting reconnects voice: the loopback must accept a fresh connection, and the link
        // turns active again.
        QVERIFY(r.voicePort.Accept());
        QTRY_VERIFY(r.window->Voice()->LinkActive());
    }

    // Another member's restrictions only change that row: the hand drops and the four flags follow
    // the string, with "1000" barring text.
    void anotherMembersRestrictionsMarkItsRow()
    {
        Room r;
        QVERIFY(r.Start("0"));
        r.Broadcast("SetHand", {"bob"});
        r.Broadcast("RSetRoomRDot", {"bob", "1000", "Lobby"});
        const RoomUser *bob = r.window->Users().Find("bob");
        QVERIFY(!bob->Hand);
        QCOMPARE(bob->TextFlag + bob->VideoFlag + bob->VoiceFlag + bob->AllFlag, QString("1000"));
        // Not this room: nothing.
        r.Broadcast("RSetRoomRDot", {"cid", "1111", "Elsewhere"});
        QCOMPARE(r.window->Users().Find("cid")->Restrictions, QString("0000"));
        // The own floor is untouched, as the speak button stays enabled.
        QVERIFY(r.window->SpeakButton->isEnabled());
    }

    // SetRDot without a room field is site-wide. It updates the user's row in every open window
    // and, for the own user, the client-wide restrictions.
    void siteRestrictionsInEveryRoom()
    {
        Room r;
        QVERIFY(r.Start("0"));
        TChatForm *den = r.p.Join("Den");
        QVERIFY(den);
        // bob arrives in Den by a direct Send because Arrive always uses the first window's room.
        r.p.Send("ChatOnLine", {"bob", "Den", "0", "0", "0000", "0", "0", "", "", "0", "", "276"});
        r.Broadcast("SetRDot", {"bob", "0010"});
        QCOMPARE(r.window->Users().Find("bob")->VoiceFlag, QString("1"));
        QCOMPARE(den->Users().Find("bob")->VoiceFlag, QString("1"));
        // Another user's voice bar leaves the client-wide voiceBarred untouched.
        QVERIFY(!r.p.Dm().Restrictions.voiceBarred);

        r.Broadcast("SetRDot", {"ann", "0010"});
        QVERIFY(r.p.Dm().Restrictions.voiceBarred);
        QVERIFY(!r.window->SpeakButton->isEnabled());
        QVERIFY(r.window->pnlAudio->isHidden());
        // A voice-only bar hides the audio panel and disables the speak button but keeps video.
        QVERIFY(!r.window->pnlVideo->isHidden());
        r.Broadcast("SetRDot", {"ann", "0000"});
        QVERIFY(!r.p.Dm().Restrictions.voiceBarred);
        QVERIFY(r.window->SpeakButton->isEnabled());

        // Everyone's red dot, asked by the server.
        r.p.Sent();
        // The server asks the client to set or lift a red dot for everyone. The client answers
        // with a two-field SetRDot, "1111" for Set and "0000" for Remove.
        r.Broadcast("RSetAllRedDots", {"bob", "Set"});
        r.Broadcast("RSetAllRedDots", {"bob", "Remove"});
        QCOMPARE(r.p.Sent(), (QStringList{"SetRDot[bob|1111]", "SetRDot[bob|0000]"}));
    }

    // Uses a bare peer with two windows and no voice, because only text and window lifetime matter
    // here.
    void roomClosedAndCleared()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *lobby = p.Join("Lobby");
        TChatForm *den = p.Join("Den");
        QVERIFY(lobby && den);
        // The message text carries markup; the pane check goes by its plain text.
        p.Send("ChatMsg", {"Den", "bob", "<font>bob</font>something rude"});
        QVERIFY(p.Handled());
        QVERIFY(den->ChatPane->PlainText().contains("something rude"));
        // ClearChat names one room and empties only that window's pane.
        p.Send("ClearChat", {"Den"});
        QVERIFY(p.Handled());
        QCOMPARE(den->ChatPane->LineCount(), 0);
        QVERIFY(lobby->ChatPane->LineCount() > 0);

        p.Sent();
        // The second field is appended to the notice text as it stands, leading space included.
        p.Send("CloseRoom", {"Lobby", " by bob."});
        QVERIFY(p.Handled());
        // Either outcome passes: the Lobby window has left or is gone from the registry. Den stays
        // either way.
        QVERIFY(lobby->HasLeft() || !p.rooms->WindowOfRoom("Lobby"));
        QVERIFY(p.rooms->WindowOfRoom("Den"));
        QCOMPARE(p.client->dialogs.Texts(), QStringList{"The room has been closed by bob."});
        // No ExitRoom goes out, because the server closed the room itself.
        QVERIFY(p.Sent().filter("ExitRoom").isEmpty());
    }

    // Room-wide actions for a room admin. Closing asks for confirmation through the scripted
    // dialogs.
    void roomActionsAskFirst()
    {
        Room r;
        QVERIFY(r.Start("0", "1"));
        QVERIFY(r.window->pnlAdmin->isVisible());
        // No answer is queued yet: the confirmation is shown but nothing goes out.
        QTest::mouseClick(r.window->btnCloseRoom, Qt::LeftButton);
        QCOMPARE(r.Boxes(), QStringList{"Close Room Lobby ?"});
        QVERIFY(r.p.Sent().isEmpty());
        r.p.client->dialogs.answers = {true};
        // With a yes queued, the menu item sends DelRoom with the group, the room and the role
        // name.
        r.window->ModerationItem("Close Room")->trigger();
        QCOMPARE(r.p.Sent(), QStringList{"DelRoom[General|Lobby|RoomOwner]"});

        // The button and the menu item each send one ClearChat with the group and the room.
        QTest::mouseClick(r.window->btnClearText, Qt::LeftButton);
        r.window->ModerationItem("Clear Room Text")->trigger();
        QCOMPARE(r.p.Sent(), (QStringList{"ClearChat[General|Lobby]", "ClearChat[General|Lobby]"}));

        // The new-user red-dot checkbox writes "1111" when ticked and "0000" when unticked.
        QTest::mouseClick(r.window->chkRedDotNewUser, Qt::LeftButton);
        QTest::mouseClick(r.window->chkRedDotNewUser, Qt::LeftButton);
        QCOMPARE(r.p.Sent(), (QStringList{"addRoomRedDot[General|Lobby|1111]", "addRoomRedDot[General|Lobby|0000]"}));
    }

    // A level-2 client in the room named Staff Room: even with a yes queued, the close button
    // shows nothing and sends nothing.
    void helpStaffKeepTheStaffRoom()
    {
        Room r;
        QVERIFY(r.Start("2", "0", "Staff Room"));
        r.p.client->dialogs.answers = {true};
        QTest::mouseClick(r.window->btnCloseRoom, Qt::LeftButton);
        QVERIFY(r.Boxes().isEmpty());
        QVERIFY(r.p.Sent().isEmpty());
    }

    // Block and complaint on the own row are silent and open nothing.
    void blockListAndComplaints()
    {
        Room r;
        QVERIFY(r.Start("0"));
        r.Select("ann");
        r.window->TemporaryBlockItem->trigger();
        r.window->ComplainItem->trigger();
        QVERIFY(r.Boxes().isEmpty());
        QVERIFY(!r.Moderation().ComplaintWindow());

        r.Select("bob");
        // Answers are used in order: yes for the mute and no for the removal, so only RAddBUsers
        // goes out.
        r.p.client->dialogs.answers = {true, false};
        r.window->TemporaryBlockItem->trigger();
        r.window->UnBlockItem->trigger();
        QCOMPARE(r.Boxes(), (QStringList{"Are you sure you want to mute bob", "Are you sure you want to remove bob"}));
        QCOMPARE(r.p.Sent(), QStringList{"RAddBUsers[ann|bob]"});

        r.window->ComplainItem->trigger();
        TfrmComplain *complaint = r.Moderation().ComplaintWindow();
        QVERIFY(complaint && complaint->isVisible());
        QCOMPARE(complaint->windowTitle(), QString("Complain About bob"));
        // Opening the complaint asks for the ids the message needs, sending the group, room, own
        // name and target.
        QCOMPARE(r.p.Sent(), QStringList{"GetWholeIds[General|Lobby|ann|bob]"});
        // The reply fields end up in the message below as category 7, room number 12, own UID 1
        // and target UID 2.
        r.Broadcast("RGetWholeIds", {"7", "12", "1", "2"});

        r.p.client->dialogs.shown.clear();
        // A whitespace-only body gets one dialog titled Reason?; the window stays open and nothing
        // is sent.
        complaint->Body->setPlainText("   ");
        QTest::mouseClick(complaint->btnSend, Qt::LeftButton);
        QCOMPARE(r.p.client->dialogs.shown.size(), 1);
        QCOMPARE(r.p.client->dialogs.shown.first().title, QString("Reason?"));
        QVERIFY(complaint->isVisible());
        QVERIFY(r.p.Sent().isEmpty());

        // The body is trimmed and HTML-escaped before it goes into the forwarded message's markup.
        // The room name and group come from the window.
        complaint->Body->setPlainText(" keeps posting <b>links</b> ");
        QTest::mouseClick(complaint->btnSend, Qt::LeftButton);
        QCOMPARE(r.p.Sent(),
                 QStringList{"RComplainsForward[ann|911: Room No: 12 Room Name: Lobby , Category: 7 General<br>"
                             "From UID: 1 , Nick: ann<br><b>Complaind About: UID: 2, Nick: bob</b><br>"
                             "<b>Reason: </b>keeps posting &lt;b&gt;links&lt;/b&gt;]"});
        // After sending, an error-kind box appears, the window hides, and its body is emptied for
        // the next use.
        QCOMPARE(r.p.client->dialogs.shown.last().title, QString("Parlomex Message!"));
        QCOMPARE(r.p.client->dialogs.shown.last().kind, Dialogs::Kind::Error);
        QVERIFY(!complaint->isVisible());
        QVERIFY(complaint->Body->toPlainText().isEmpty());

        // The server's result is written to the room pane, followed by a separator line.
        r.Broadcast("RComplainsResult", {"Received."});
        const QString pane = r.window->ChatPane->PlainText();
        QVERIFY(pane.contains("Received."));
        QVERIFY(pane.indexOf("=========================================") > pane.indexOf("Received."));
    }

    // The owner path: ask, get confirmed by the server, then the panel opens and fetches its
    // lists.
    void ownerPanelFillsAndEdits()
    {
        Room r;
        QVERIFY(r.Start("0", "1"));
        QTest::mouseClick(r.window->btnRoomControlPanel, Qt::LeftButton);
        // The click only asks; the panel opens once RcheckRoomAdmin names the role.
        QCOMPARE(r.p.Sent(), QStringList{"checkRoomAdmin[ann|Lobby|General]"});
        r.Broadcast("RcheckRoomAdmin", {"ann", "Lobby", "Room Owner", "General"});
        TRoomAdminPanel *panel = r.Moderation().OwnerPanel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->cbAction->currentText(), QString("Remove Red Dot"));
        QCOMPARE(panel->Actions().size(), 6);
        // Seven list requests go out on opening. The super-admin and plain-admin lists each come
        // through getSuperAdminInfo with their own role.
        QCOMPARE(r.p.Sent(), (QStringList{"banList[Lobby]", "redDotList[Lobby]", "GetRoomAdminInfo[General|Lobby]",
                                          "GetRoomBounceList[Lobby]", "GetGroups[ann]",
                                          "getSuperAdminInfo[General|Lobby|Super Room Admin]",
                                          "getSuperAdminInfo[General|Lobby|Room Admin]"}));

        // Replies fill the lists, and the two bounce-list replies add two entries.
        // RGetRoomAdminInfo fills the welcome and static text from its eighth and tenth fields.
        r.p.Send({{"RGetBlackList", {"spammer"}},
                  {"RGetRoomBounceList", {"loud"}},
                  {"RGetRoomBounceList", {"louder"}},
                  {"getSuperAdminInfo", {"sue"}},
                  {"getAdminsInfo", {"al"}},
                  {"RredDotList", {"quiet"}},
                  {"RGetRoomAdminInfo", {"Lobby", "lock", "Speex8", "ann", "0", "50", "http://x", "Hi all", "code",
                                         "Be nice"}}});
        QVERIFY(r.p.Handled());
        QCOMPARE(panel->lstBan->item(0)->text(), QString("spammer"));
        QCOMPARE(panel->listBounce->count(), 2);
        QCOMPARE(panel->listSuper->item(0)->text(), QString("sue"));
        QCOMPARE(panel->listAdmin->item(0)->text(), QString("al"));
        QCOMPARE(panel->lstRedDot->item(0)->text(), QString("quiet"));
        QCOMPARE(panel->edWelcome->text(), QString("Hi all"));
        QCOMPARE(panel->edStaticText->text(), QString("Be nice"));

        // Remove: nothing selected sends nothing; the selected entry nearest the end goes.
        panel->SelectAction("Remove Bounce");
        QTest::mouseClick(panel->btnRemove, Qt::LeftButton);
        QVERIFY(r.p.Sent().isEmpty());
        // With both entries selected, only louder, the later one, is removed and sent, together
        // with the actor and the room.
        panel->listBounce->item(0)->setSelected(true);
        panel->listBounce->item(1)->setSelected(true);
        QTest::mouseClick(panel->btnRemove, Qt::LeftButton);
        QCOMPARE(r.p.Sent(), QStringList{"removedBounceList[ann|louder|Lobby]"});
        QCOMPARE(panel->listBounce->count(), 1);
        // Removing an admin sends remroomSuperAdmin with the name, group, room and the Room Admin
        // role.
        panel->SelectAction("Admin");
        panel->listAdmin->item(0)->setSelected(true);
        QTest::mouseClick(panel->btnRemove, Qt::LeftButton);
        QCOMPARE(r.p.Sent(), QStringList{"remroomSuperAdmin[al|General|Lobby|Room Admin]"});

        // Add: an admin, then a red dot, with their checks.
        QTest::mouseClick(panel->btnAdd, Qt::LeftButton);
        QCOMPARE(r.Boxes().last(), QString("Please Enter to Make him as a Room Admin"));
        panel->edNickName->setText("newbie");
        // A successful add is followed by a refresh of the admin list.
        QTest::mouseClick(panel->btnAdd, Qt::LeftButton);
        QCOMPARE(r.p.Sent(), (QStringList{"makeSuperAdmin[newbie|General|Lobby|Room Admin]",
                                          "getSuperAdminInfo[General|Lobby|Room Admin]"}));
        // The red-dot add is refused while All is ticked. The nickname typed for the admin add is
        // reused.
        panel->SelectAction("Red Dot");
        QTest::mouseClick(panel->btnAdd, Qt::LeftButton);
        QCOMPARE(r.Boxes().last(), QString("Please Select on of the Red Dot Option"));
        QVERIFY(panel->chkAll->isChecked());
        QVERIFY(r.p.Sent().isEmpty());
        panel->chkAll->setChecked(false);
        panel->chkNoVoice->setChecked(true);
        panel->edBanReason->setText("mic spam");
        QTest::mouseClick(panel->btnAdd, Qt::LeftButton);
        // Unticking All and ticking No Voice gives "0010", sent with the nickname, the
        // restrictions, the actor, the room and the reason.
        QCOMPARE(r.p.Sent(), QStringList{"SetRoomAdminDot[newbie|0010|ann|Lobby|mic spam]"});

        // Save: a blank static text keeps the panel and sends nothing.
        panel->edStaticText->setText("  ");
        QTest::mouseClick(panel->btnSave, Qt::LeftButton);
        QCOMPARE(r.Boxes().last(), QString("Please Enter At least one character for Room Static Text Banner"));
        QVERIFY(r.p.Sent().isEmpty());
        panel->edWelcome->setText(" Welcome! ");
        panel->edStaticText->setText("No spam");
        // RoomUpdate repeats the first nine RGetRoomAdminInfo fields with the trimmed welcome in
        // eighth place, then adds the group, the room and the new static text.
        QTest::mouseClick(panel->btnSave, Qt::LeftButton);
        QCOMPARE(r.p.Sent(), QStringList{"RoomUpdate[Lobby|lock|Speex8|ann|0|50|http://x|Welcome!|code|General|"
                                         "Lobby|No spam]"});

        // Refresh asks again with the own name; the server's verdict closes the panel.
        QTest::mouseClick(panel->btnRefresh, Qt::LeftButton);
        // Refresh empties the ban, bounce and red-dot lists before asking again with the own name.
        QCOMPARE(panel->lstBan->count() + panel->listBounce->count() + panel->lstRedDot->count(), 0);
        QVERIFY(r.p.Sent().contains("GetRoomAdminInfo[ann]"));
        // RBannerAdminUpdate shows its text and closes the panel; QTRY allows for a deferred
        // close.
        r.Broadcast("RBannerAdminUpdate", {"Red dots of newbie have been set."});
        QCOMPARE(r.Boxes().last(), QString("Red dots of newbie have been set."));
        QTRY_VERIFY(!r.Moderation().OwnerPanel());
    }

    // Rows map each server role to the panel's action list and to whether Save is enabled. Super
    // Admin and Room Admin share the limited list, and only Room Admin loses Save.
    void ownerPanelByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("save");

        const QStringList limited = {"Remove Bounce", "Remove Red Dot", "Admin"};
        QTest::newRow("owner") << "Room Owner"
                               << QStringList{"Remove Bounce", "Remove Red Dot", "Red Dot", "Remove Ban", "Super Admin",
                                              "Admin"}
                               << true;
        QTest::newRow("super admin") << "Room Super Admin" << limited << true;
        QTest::newRow("room admin") << "Room Admin" << limited << false;
    }

    void ownerPanelByRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, actions);
        QFETCH(bool, save);

        Room r;
        QVERIFY(r.Start("0", "1"));
        QTest::mouseClick(r.window->btnRoomControlPanel, Qt::LeftButton);
        r.Broadcast("RcheckRoomAdmin", {"ann", "Lobby", role, "General"});
        TRoomAdminPanel *panel = r.Moderation().OwnerPanel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->Actions(), actions);
        QCOMPARE(panel->btnSave->isEnabled(), save);
        // Leaving the room takes the panel along.
        r.window->close();
        QTRY_VERIFY(!r.Moderation().OwnerPanel());
    }

    // One panel is shared across rooms; a new verdict for another room points it at that room.
    void ownerPanelFollowsTheRoomAskedFor()
    {
        Room r;
        QVERIFY(r.Start("0", "1"));
        TChatForm *den = r.p.Join("Den", "General", "1");
        QVERIFY(den);
        r.Broadcast("RcheckRoomAdmin", {"ann", "Lobby", "Room Owner", "General"});
        // The blacklist reply goes to the panel opened for the Lobby.
        r.Broadcast("RGetBlackList", {"spammer"});
        TRoomAdminPanel *panel = r.Moderation().OwnerPanel();
        QCOMPARE(panel->lstBan->count(), 1);
        r.p.Sent();

        // Asked for the other room while open: that room's lists, from empty.
        QTest::mouseClick(den->btnRoomControlPanel, Qt::LeftButton);
        r.Broadcast("RcheckRoomAdmin", {"ann", "Den", "Room Owner", "General"});
        // The same panel object, now for Den; the Lobby's ban entry is cleared before Den's lists
        // are fetched.
        QCOMPARE(r.Moderation().OwnerPanel(), panel);
        QCOMPARE(panel->Room(), QString("Den"));
        QCOMPARE(panel->lstBan->count(), 0);
        const QStringList sent = r.p.Sent();
        QCOMPARE(sent.first(), QString("checkRoomAdmin[ann|Den|General]"));
        QVERIFY(sent.contains("banList[Den]"));
        // Leaving the Lobby leaves the Den's panel open.
        r.window->close();
        QVERIFY(r.p.Handled());
        QVERIFY(r.Moderation().OwnerPanel() && panel->isVisible());
    }

    // A level-0 member without the room-admin flag gets no admin panel, and calling the click
    // handler directly still only shows the refusal.
    void ownerPanelRefusedToMembers()
    {
        Room r;
        QVERIFY(r.Start("0"));
        QVERIFY(!r.window->pnlAdmin->isVisible());
        QVERIFY(!r.window->btnRoomControlPanel->isEnabled());
        r.window->RoomControlPanelClick();
        QCOMPARE(r.Boxes(), QStringList{"You are not the admin or owner of this room"});
        QVERIFY(r.p.Sent().isEmpty());
    }

    // Rows: the raw text, what Normalised makes of it, what Toggled gives, and whether
    // BarsTheFloor holds.
    void restrictionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<QString>("toggled");
        QTest::addColumn<bool>("barsTheFloor");

        // Normalised pads to four characters with "0", cuts longer text to four, and reads
        // anything but 1 as 0. In these rows Toggled gives "0000" when the fourth character is 1
        // and "1111" otherwise. BarsTheFloor holds when any of the first three characters is 1, so
        // "0001" does not bar.
        QTest::newRow("none") << "0000" << "0000" << "1111" << false;
        QTest::newRow("full") << "1111" << "1111" << "0000" << true;
        QTest::newRow("all only") << "0001" << "0001" << "0000" << false;
        QTest::newRow("voice") << "0010" << "0010" << "1111" << true;
        QTest::newRow("letters and short") << "1x" << "1000" << "1111" << true;
        QTest::newRow("empty") << "" << "0000" << "1111" << false;
        QTest::newRow("long") << "001101" << "0011" << "0000" << true;
    }

    void restrictionTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QFETCH(QString, toggled);
        QFETCH(bool, barsTheFloor);
        QCOMPARE(ModerationRules::Normalised(text), normalised);
        QCOMPARE(ModerationRules::Toggled(text), toggled);
        QCOMPARE(ModerationRules::BarsTheFloor(text), barsTheFloor);
    }
};

// Builds the test runner; the moc include supplies the meta-object code for the Q_OBJECT class
// declared here.
QTEST_MAIN(TestModerationPeer)
#include "tst_moderationpeer.moc"
