/*
 * Drives the room window against RoomWindowPeer, a loopback peer that plays the server. Send and
 * Arrive push server messages, Handled waits until they are processed, and Sent returns the
 * requests the client wrote since the previous call, as Name[field|field]. Tests call Sent with
 * the result ignored just to clear it. Each test checks what a server message does to the window's
 * rows, lines, labels, timers and menus, or which requests a user action sends. Dm gives the
 * client's data tables, rooms gives its room windows, and client records dialog texts and opened
 * URLs, so every check runs without a real server.
 */
#include "ContactModel.h"
#include "ContactTree.h"
#include "ConversationRegistry.h"
#include "FileHelpers.h"
#include "RoomTextChat.h"
#include "RoomUserView.h"
#include "LocalFiles.h"
#include "RoomWindowPeer.h"
#include "TMsgForm.h"
#include "WebPane.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The room window against a loopback peer that plays the server: what each server
// message does to the window, and the requests the window sends, field by field.
class TestRoomWindowPeer : public QObject
{
    Q_OBJECT

    // The pane's lines as the user reads them.
    static QStringList Lines(TChatForm *window)
    {
        static const QRegularExpression breaks(QStringLiteral("[\n\u2028]"));
        // Same splitting as in the other room tests: newline or U+2028, with blank lines dropped.
        return window->ChatPane->PlainText().split(breaks, Qt::SkipEmptyParts);
    }

    // Right-clicks the row of a user and returns the menu that opened (hidden again).
    static QMenu *RightClick(TChatForm *window, const QString &user)
    {
        // Returns null when the user has no row or when the menu did not open.
        const int row = window->Users().RowOf(user);
        if (row < 0)
            return nullptr;
        RoomUserView *view = window->UserList;
        const QModelIndex index = window->Users().index(row, 0);
        // Clicks the centre of the user's row so the view selects that user before the menu opens.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
        if (!window->ListMenu->isVisible())
            return nullptr;
        // The menu is hidden again so the test goes on without a popup open, and is returned so
        // its items can be inspected.
        window->ListMenu->hide();
        return window->ListMenu;
    }

private Q_SLOTS:
    void joinAnswerOpensTheWindow()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby Two!");
        QVERIFY(window);
        // Both the space and the "!" become "_", so "Lobby Two!" becomes "room_Lobby_Two_".
        QCOMPARE(window->objectName(), QString("room_Lobby_Two_"));
        QCOMPARE(window->windowTitle(), QString("Lobby Two!"));
        QVERIFY(window->isVisible());
        // Closing deletes the window, which is why later tests hold windows in QPointer.
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(p.Dm().ChatFormTable.Text(u"FormName"), QString("room_Lobby_Two_"));
        QCOMPARE(p.rooms->CurrentWindow(), window);
        QVERIFY(window->State().FirstRoom);
        QCOMPARE(window->State().Codec, QString("Speex8"));
        QVERIFY(window->RoomPropertiesTimer->isActive());
        // The properties timer polls every 5000 ms.
        QCOMPARE(window->RoomPropertiesTimer->interval(), 5000);
        QVERIFY(!window->BannerPanel->isHidden()); // level 0 sees the banner

        // The welcome lines: date and time, the room, the welcome text.
        QCOMPARE(window->ChatPane->LineCount(), 3);
        const QStringList lines = Lines(window);
        QVERIFY2(lines.value(1).contains("Parlomex: Welcome To Lobby Two!"), qPrintable(lines.join('\n')));
        QVERIFY(lines.value(2).contains("Be nice"));

        // The requests sent on opening, in order: the banner (only at level 0), then the room
        // number and owner, the rating, and the user list.
        QCOMPARE(p.Sent(), (QStringList{"GetBanner[0|room_Lobby_Two_|Lobby Two!]",
                                        "GetRoomNoOwner[General|Lobby Two!]", "GetRoomRate[General|Lobby Two!]",
                                        "GetChatUsers[Lobby Two!]"}));

        // The same room again only brings the window forward.
        QVERIFY(p.Join("Lobby Two!") == window);
        QVERIFY(p.Handled());
        QCOMPARE(p.rooms->Windows().size(), 1);
        QCOMPARE(p.Dm().ChatFormTable.RecordCount(), 1);
        QCOMPARE(window->ChatPane->LineCount(), 3);
        QVERIFY(!p.Sent().contains("GetChatUsers[Lobby Two!]"));

        // A second room has no media and becomes current; activating the first makes it
        // current again. An arrival's notice goes to the room entered, not the current
        // one.
        TChatForm *second = p.Join("Quiet");
        QVERIFY(second && second != window);
        QVERIFY(!second->State().FirstRoom);
        // Only the first room gets the audio panel and mute button. The second starts with sound
        // off.
        QVERIFY(second->pnlAudio->isHidden());
        QVERIFY(second->MuteButton->isHidden());
        QVERIFY(!second->State().SoundOn);
        QVERIFY(!window->pnlAudio->isHidden());
        QCOMPARE(p.rooms->CurrentWindow(), second);
        // bob's ChatOnLine and showJoinMessage arrive as one batch, so the notice goes to bob's
        // room, Lobby Two!, although the second window is current.
        p.Send({{"ChatOnLine", {"bob", "Lobby Two!", "0", "0", "0000", "0", "0", "", "", "0", "", ""}},
                {"showJoinMessage", {"bob"}}});
        p.Send("showJoinMessage", {"cid"}); // no arrival before it: the current window
        QVERIFY(p.Handled());
        QVERIFY(Lines(window).last().contains("***bob has joined the room"));
        QVERIFY(Lines(second).filter("bob").isEmpty());
        QVERIFY(Lines(second).last().contains("***cid has joined the room"));
        // Activation is asynchronous, so the test waits for the window to become active before
        // checking the current window.
        second->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(second));
        QCOMPARE(p.rooms->CurrentWindow(), second);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(p.rooms->CurrentWindow(), window);
    }

    void roomAdminDecision_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("adminFlag");
        QTest::addColumn<bool>("roomAdmin");

        // A member becomes room admin through the admin flag or level 2 and above. In the "Public
        // private Rooms" category, matched in any letter case, only level 4 counts, and the flag
        // and level 3 are ignored.
        QTest::newRow("member") << "0" << "General" << "0" << false;
        QTest::newRow("admin flag") << "0" << "General" << "1" << true;
        QTest::newRow("level 2") << "2" << "General" << "0" << true;
        QTest::newRow("public private room, admin flag") << "1" << "Public private Rooms" << "1" << false;
        QTest::newRow("public private room, level 3") << "3" << "PUBLIC PRIVATE ROOMS" << "0" << false;
        QTest::newRow("public private room, level 4") << "4" << "Public private Rooms" << "0" << true;
    }

    void roomAdminDecision()
    {
        QFETCH(QString, level);
        QFETCH(QString, category);
        QFETCH(QString, adminFlag);
        QFETCH(bool, roomAdmin);

        RoomWindowPeer p;
        QVERIFY(p.Start("ann", level));
        TChatForm *window = p.Join("Lobby", category, adminFlag);
        QVERIFY(window);
        QCOMPARE(window->State().RoomAdmin, roomAdmin);
        QCOMPARE(window->ModerationItem("Red Dot")->isVisible(), roomAdmin);
        QCOMPARE(window->ModerationItem("Bounce")->isVisible(), roomAdmin);
        QCOMPARE(window->ModerationItem("Give Mic")->isVisible(), roomAdmin);
        // isVisibleTo checks the panel's own visibility within the window, so its shown state is
        // tested regardless of whether the window itself is on screen.
        QCOMPARE(window->pnlAdmin->isVisibleTo(window), roomAdmin);
        // Every item shown acts but "Ban", which has no action in the room window.
        for (QAction *item : window->RoomControlsMenu->actions())
            if (item->isVisible())
                QCOMPARE(item->isEnabled(), item->objectName() != "Ban");
    }

    void presenceRowsAndLines()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);

        // The own arrival is listed but not announced; others are both.
        p.Send({{"ChatOnLine", {"ann", "Lobby", "0", "0", "0000", "0", "0", "", "", "0", "", "276"}},
                {"showJoinMessage", {"ann"}}});
        p.Send({{"ChatOnLine", {"bob", "Lobby", "0", "1", "0100", "1", "0", "", "", "255", "", "826"}},
                {"showJoinMessage", {"bob"}}});
        p.Arrive("cid", "Lobby", "0");
        // A second arrival for a user already present is ignored, and an arrival for a room with
        // no open window changes nothing.
        p.Arrive("bob", "Lobby", "0");    // already there: ignored
        p.Arrive("dan", "Elsewhere", "0"); // no such room open
        QVERIFY(p.Handled());
        // bob leads because his hand is up; ann and cid follow in arrival order.
        QCOMPARE(window->Users().Names(), (QStringList{"bob", "ann", "cid"})); // bob's hand is up
        const RoomUser *bob = window->Users().Find("bob");
        QCOMPARE(bob->VideoFlag, QString("1"));
        QCOMPARE(bob->Colour, 255);
        QCOMPARE(bob->FlagIndex, QString("826"));
        QCOMPARE(window->UserTable().RecordCount(), 3);
        QStringList lines = Lines(window);
        // Only bob's arrival is announced: ann is the user herself, and cid, added through Arrive,
        // gets no join line.
        QCOMPARE(lines.filter("has joined the room").size(), 1);
        QVERIFY2(lines.last().contains("Parlomex: ***bob has joined the room ***"), qPrintable(lines.join('\n')));

        // Leaving: plain, bounced, invisible; an unknown user changes nothing.
        const int before = window->ChatPane->LineCount();
        p.Send("ChatOffLine", {"bob", "Lobby", "", ""});
        p.Send("ChatOffLine", {"cid", "Lobby", "Bounced", "boss"});
        p.Arrive("eve", "Lobby", "0");
        p.Send("ChatOffLine", {"eve", "Lobby", "Inv", ""});
        p.Send("ChatOffLine", {"zed", "Lobby", "", ""});
        QVERIFY(p.Handled());
        QCOMPARE(window->Users().Names(), QStringList{"ann"});
        QCOMPARE(window->UserTable().RecordCount(), 1);
        lines = Lines(window);
        // Three new lines: bob's leave, cid's bounce line and cid's leave line. eve's invisible
        // leave and zed's unknown leave add nothing.
        QCOMPARE(window->ChatPane->LineCount(), before + 3);
        QVERIFY(lines.filter("Parlomex: ***** bob has Left the room *****").size() == 1);
        QVERIFY(lines.filter("cid has been bounced from room by : boss |00").size() == 1);
        QVERIFY(lines.filter("Parlomex: ***** cid has Left the room *****").size() == 1);
        QVERIFY(lines.filter("eve").isEmpty());

        // Marks and colours of present users.
        p.Arrive("fay", "Lobby", "0");
        // VCapON marks the webcam of a present user. For "ghost", who is absent, nothing is added
        // to the table.
        p.Send("VCapON", {"fay", "Lobby"});
        p.Send("VCapON", {"ghost", "Lobby"});
        QVERIFY(p.Handled());
        QVERIFY(window->Users().Find("fay")->Webcam);
        QVERIFY(window->UserTable().IndexOf(u"Name", "ghost") < 0);
        p.Send("VCapOFF", {"fay", "Lobby"});
        QVERIFY(p.Handled());
        QVERIFY(!window->Users().Find("fay")->Webcam);
    }

    void invisibleArrivalsByLevel_data()
    {
        QTest::addColumn<QString>("ownLevel");
        QTest::addColumn<QStringList>("listed");

        // Arrivals: vic level 3 invisible, val level 2 invisible, vis level 4 visible.
        QTest::newRow("level 2") << "2" << QStringList{"ann", "val", "vis"};
        QTest::newRow("level 3") << "3" << QStringList{"ann", "vic", "val", "vis"};
    }

    void invisibleArrivalsByLevel()
    {
        QFETCH(QString, ownLevel);
        QFETCH(QStringList, listed);
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", ownLevel));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        p.Arrive("ann", "Lobby", ownLevel, "Inv");
        p.Arrive("vic", "Lobby", "3", "Inv");
        p.Arrive("val", "Lobby", "2", "Inv");
        p.Arrive("vis", "Lobby", "4");
        QVERIFY(p.Handled());
        QCOMPARE(window->Users().Names(), listed);
        // Every arrival is in the table of present users, listed or not.
        QCOMPARE(window->UserTable().RecordCount(), 4);
        // From level 3 on, the own invisible arrival makes the stay invisible.
        QCOMPARE(window->State().InvisibleMarker, QString(ownLevel >= "3" ? "Inv" : ""));
    }

    void leavingSendsTheRequests_data()
    {
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<bool>("handRaised");
        QTest::addColumn<QString>("invisible");
        QTest::addColumn<QStringList>("requests");

        // DelMic always precedes the exit. A raised hand first sends SetHand, a favourite room
        // uses ExitRoomF, and the invisible marker is appended as an extra ExitRoom field. DelMic
        // lists the room before the category, while ExitRoom lists the category first.
        QTest::newRow("plain") << false << false << ""
                               << QStringList{"DelMic[ann|Lobby|General]", "ExitRoom[ann|General|Lobby]"};
        QTest::newRow("favourite") << true << false << ""
                                   << QStringList{"DelMic[ann|Lobby|General]", "ExitRoomF[ann|General|Lobby]"};
        QTest::newRow("hand raised") << false << true << ""
                                     << QStringList{"SetHand[ann|Lobby|General]", "DelMic[ann|Lobby|General]",
                                                    "ExitRoom[ann|General|Lobby]"};
        QTest::newRow("invisible") << false << false << "Inv"
                                   << QStringList{"DelMic[ann|Lobby|General]", "ExitRoom[ann|General|Lobby|Inv]"};
    }

    void leavingSendsTheRequests()
    {
        QFETCH(bool, favourite);
        QFETCH(bool, handRaised);
        QFETCH(QString, invisible);
        QFETCH(QStringList, requests);

        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        // The favourite is added before the join, so the opening requests already use the F forms.
        if (favourite)
            p.favourites << "Lobby";
        QPointer<TChatForm> window = p.Join("Lobby");
        QVERIFY(window);
        // The fifth Arrive argument is the hand, so the own row starts with the hand raised or
        // lowered.
        p.Arrive("ann", "Lobby", "0", {}, handRaised ? "1" : "0");
        // The server's SetInvisibleOption sets the marker that the leave request carries.
        p.Send("SetInvisibleOption", {invisible});
        QVERIFY(p.Handled());
        // Sent also clears the list, so after the timer tick only the properties request is left.
        const QStringList opening = p.Sent();
        QVERIFY2(opening.contains(favourite ? "GetRoomRateF[General|Lobby]" : "GetRoomRate[General|Lobby]"),
                 qPrintable(opening.join(' ')));
        window->RoomPropertiesTimerTimer();
        QCOMPARE(p.Sent(), QStringList{favourite ? "GetRoomPropertiesF[General|Lobby]"
                                                 : "GetRoomProperties[General|Lobby]"});

        // Leaving is done inside the close: the row is gone at once.
        QVERIFY(window->close());
        QCOMPARE(p.Dm().ChatFormTable.RecordCount(), 0);
        QVERIFY(!p.rooms->WindowOfRoom("Lobby"));
        QVERIFY(!window->RoomPropertiesTimer->isActive());
        QCOMPARE(p.Sent(), requests);
        // The window is deleted later through WA_DeleteOnClose, so the test polls until the
        // QPointer is null.
        QTRY_VERIFY(window.isNull());
    }

    void ownLeaveFromTheServerClosesQuietly()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        QPointer<TChatForm> window = p.Join("Lobby");
        QVERIFY(window);
        p.Arrive("ann", "Lobby", "0");
        QVERIFY(p.Handled());
        // Discards the opening requests so that the later check sees only what the leave sent.
        p.Sent();
        const int lines = window->ChatPane->LineCount();
        p.Send("ChatOffLine", {"ann", "Lobby", "", ""});
        QVERIFY(p.Handled());
        // By this point the window is either already deleted or at least hidden.
        QVERIFY(window.isNull() || !window->isVisible());
        QCOMPARE(p.Dm().ChatFormTable.RecordCount(), 0);
        // The server ended the stay: nothing more to tell it, and no leave line.
        QCOMPARE(p.Sent(), QStringList{});
        if (window)
            QCOMPARE(window->ChatPane->LineCount(), lines);
        QTRY_VERIFY(window.isNull());
    }

    void staffRoomStaysOpenForLevel4_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("stays");

        // The window stays only for level 4 in a room named "Staff Room"; level 3 there, or level
        // 4 in another room, leaves normally.
        QTest::newRow("level 4, staff room") << "4" << "Staff Room" << true;
        QTest::newRow("level 3, staff room") << "3" << "Staff Room" << false;
        QTest::newRow("level 4, other room") << "4" << "Lobby" << false;
    }

    void staffRoomStaysOpenForLevel4()
    {
        QFETCH(QString, level);
        QFETCH(QString, room);
        QFETCH(bool, stays);

        RoomWindowPeer p;
        QVERIFY(p.Start("boss", level));
        QPointer<TChatForm> window = p.Join(room);
        QVERIFY(window);
        p.Sent();
        window->RoomCloseAction->trigger();
        QCOMPARE(window->isVisible(), stays);
        QCOMPARE(p.Dm().ChatFormTable.RecordCount(), stays ? 1 : 0);
        QCOMPARE(p.Sent().filter("ExitRoom").size(), stays ? 0 : 1);
        if (!stays)
            return;
        // Esc in the chat is the same close; the server can still end the stay.
        Q_EMIT window->ChatPane->EscapePressed();
        QVERIFY(window->isVisible());
        // A ChatOffLine for the user's own name still ends the stay and deletes the window.
        p.Send("ChatOffLine", {"boss", room, "", ""});
        QTRY_VERIFY(window.isNull());
        QCOMPARE(p.Dm().ChatFormTable.RecordCount(), 0);
    }

    void roomLimitClosesTheWindowOverIt()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0", RankColor::Basic)); // one room at a time
        QPointer<TChatForm> first = p.Join("Lobby");
        QVERIFY(first);
        // An RJoinRoom arrives for a second room that the basic rank cannot hold alongside the
        // first. The form count is polled back down to one.
        p.Send("RJoinRoom", {"Second", "0", "General", "", "0000", "", "Speex8", "", "", "Hi"});
        QVERIFY(p.Handled());
        QTRY_COMPARE(p.Dm().ChatFormTable.RecordCount(), 1);
        QVERIFY(!p.rooms->WindowOfRoom("Second"));
        QVERIFY(first && first->isVisible());
        // The over-limit window left the room the server had just let it into.
        QVERIFY(p.Sent().contains("ExitRoom[ann|General|Second]"));
    }

    void chatRowsReachThePane()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        const int before = window->ChatPane->LineCount();

        // The fourth field is left empty.
        p.Send("ChatMsg", {"Lobby", "bob", "<font color=\"#c33\">bob</font><font>hello there</font>", ""});
        QVERIFY(p.Handled());
        QCOMPARE(window->ChatPane->LineCount(), before + 1);
        QVERIFY(window->ChatPane->PlainText().contains("hello there"));

        // A blank message ends its body: the notice after it is not shown.
        p.Send({{"ChatMsg", {"Lobby", "bob", "   ", ""}}, {"TechMsg1", {"dropped notice"}}});
        // A message for a room with no open window is not shown, but the notice after it in the
        // same batch still is.
        p.Send({{"ChatMsg", {"Nowhere", "bob", "lost", ""}}, {"TechMsg1", {"kept notice"}}});
        QVERIFY(p.Handled());
        QVERIFY(!window->ChatPane->PlainText().contains("dropped notice"));
        QVERIFY(window->ChatPane->PlainText().contains("kept notice"));
        QVERIFY(!window->ChatPane->PlainText().contains("lost"));

        // TechMsg and TechMsg0 are boxes that end their body.
        p.Send({{"TechMsg", {"first box"}}, {"TechMsg0", {"never"}}});
        p.Send("TechMsg0", {"second box"});
        QVERIFY(p.Handled());
        QCOMPARE(p.client->dialogs.Texts(), (QStringList{"first box", "second box"}));

        // The name in the second field appears in the notice line.
        p.Send("RNotWhisperMsg", {"", "cid"});
        QVERIFY(p.Handled());
        QVERIFY(window->ChatPane->PlainText().contains("cid has not added you in his contact list"));
    }

    void historyKeepsTheLast1000Lines()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        QCOMPARE(window->ChatPane->LineCount(), 3);
        const QString dateLine = Lines(window).first();
        // 997 lines are added to the three welcome lines, filling the pane to exactly 1000 lines.
        for (int n = 4; n <= 1000; ++n)
            window->AddChatLine(QString("line %1").arg(n));
        QCOMPARE(window->ChatPane->LineCount(), 1000);
        QVERIFY(Lines(window).first() == dateLine);
        window->AddChatLine("line 1001");
        // The 1001st line pushes out the date line, so the welcome line is now first.
        QCOMPARE(window->ChatPane->LineCount(), 1000);
        const QStringList lines = Lines(window);
        QVERIFY(lines.first().contains("Welcome To"));
        QVERIFY(lines.last().contains("line 1001"));
    }

    void headerRows()
    {
        RoomWindowPeer p;
        // Level 1 gets no banner panel and no banner request.
        QVERIFY(p.Start("ann", "1"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        QVERIFY(window->BannerPanel->isHidden()); // not level 0
        QVERIFY(!p.Sent().join(' ').contains("GetBanner"));

        p.Send("RGetRoomProperties", {"Lobby", "olga", "", "12"});
        // The SysMsg batched after RGetRoomNoOwner is dropped; the SysMsg sent on its own later
        // sets the status label.
        p.Send({{"RGetRoomNoOwner", {"Lobby", "77", "olga"}}, {"SysMsg", {"dropped"}}});
        // 500 characters are sent, and the notice keeps only the first 400.
        p.Send("setStaticRoomText", {QString(500, 'n')});
        p.Send("SysMsg", {"status words"});
        // Rating "r" shows the imRestricted picture at size 24.
        p.Send("RGetRoomRate", {"Lobby", "r", "http://example.invalid/lobby", "1"});
        p.Send("SetCodec", {"Lobby", "Speex16"});
        QVERIFY(p.Handled());
        QCOMPARE(window->lblOwner->text(), QString("Owner : olga"));
        QCOMPARE(window->lblMembers->text(), QString("Members : 12"));
        QCOMPARE(window->edNotice->text(), QString(400, 'n'));
        QVERIFY(window->edNotice->isReadOnly());
        QCOMPARE(window->lblStatus->text(), QString("status words"));
        QCOMPARE(window->State().Codec, QString("Speex16"));
        QCOMPARE(window->lblUrl->text(), QString("Room URL : http://example.invalid/lobby"));
        QCOMPARE(window->imRating->pixmap().toImage(),
                 p.client->res->Pixmap(TResForm::Picture::imRestricted, 24).toImage());
        // Live: the pane opens beside the chat on the room's live page.
        QVERIFY(!window->wbLive->isHidden());
        // The live page path takes the room number 77 from RGetRoomNoOwner.
        QCOMPARE(window->wbLive->Url().path(), QString("/Live-Parlomex-77"));
        QCOMPARE(window->ChatSplitter->handleWidth(), 7);

        // A click on the URL label opens the address after its first colon.
        QTest::mouseClick(window->lblUrl, Qt::LeftButton);
        QCOMPARE(p.client->shell.opened, QList<QUrl>{QUrl("http://example.invalid/lobby")});

        // One-field codec: the current window's.
        p.Send("SetCodec", {"Speex4"});
        QVERIFY(p.Handled());
        QCOMPARE(window->State().Codec, QString("Speex4"));

        // The status box joins its lines with "\r"; the text is compared exactly, including "Room
        // Name :" with no space after the colon.
        window->RoomStatusAction->trigger();
        QCOMPARE(p.client->dialogs.Texts().last(),
                 QString("Group : General\rRoom Name :Lobby\rRoom no: 77\rOwner : olga"));

        // The banner: the server's message restarts the timer; its tick asks again.
        p.Sent();
        // The fourth Banner field, "30", becomes a 30000 ms interval. The fifth field names the
        // form.
        p.Send("Banner", {"", "a", "b", "30", "room_Lobby"});
        QVERIFY(p.Handled());
        QVERIFY(window->BannerTimer->isActive());
        QCOMPARE(window->BannerTimer->interval(), 30000);
        // The tick stops the timer and sends a new banner request; the server's next Banner starts
        // the timer again.
        window->BannerTimerTimer();
        QVERIFY(!window->BannerTimer->isActive());
        QCOMPARE(p.Sent(), QStringList{"GetBanner[|room_Lobby|Lobby]"});
    }

    void colourReachesRowAndContact()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TDM &dm = p.Dm();
        // bob must be in AUserTable and in the contact tree so the colour can also reach his
        // contact node.
        dm.AUserTable.AppendRecord({"bob"});
        p.client->window->VTS->BuildContactGroups();
        p.client->window->VTS->AddContactNode("AIM", "bob", 0, {}, {});
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        p.Arrive("bob", "Lobby", "0");
        // The colour arrives as decimal text and becomes the same int in both the room row and the
        // contact row.
        p.Send("SetUColor", {"bob", "16711680"});
        QVERIFY(p.Handled());
        QCOMPARE(window->Users().Find("bob")->Colour, 16711680);
        ContactModel *model = p.client->window->VTS->Model();
        int contactColour = -1;
        // The contact is found by walking the tree in order and matching the shown text "bob".
        for (const QModelIndex &index : model->RowsInTreeOrder())
            if (model->Row(index)->DisplayText == u"bob")
                contactColour = model->Row(index)->Colour;
        QCOMPARE(contactColour, 16711680);
    }

    void listMenuAndItsRules_data()
    {
        QTest::addColumn<QString>("ownLevel");
        QTest::addColumn<QString>("userLevel");
        QTest::addColumn<bool>("conversation"); // PM opens one (else the refusal box)
        QTest::addColumn<bool>("banVisible");
        QTest::addColumn<bool>("controlsVisible");

        QTest::newRow("member to member") << "0" << "1" << true << false << false;
        QTest::newRow("member to staff") << "1" << "3" << false << false << false;
        QTest::newRow("helper to staff") << "2" << "4" << true << false << true; // level 2 is room admin
        QTest::newRow("level 3") << "3" << "4" << true << false << true;
        QTest::newRow("level 4") << "4" << "0" << true << true << true;
    }

    void listMenuAndItsRules()
    {
        QFETCH(QString, ownLevel);
        QFETCH(QString, userLevel);
        QFETCH(bool, conversation);
        QFETCH(bool, banVisible);
        QFETCH(bool, controlsVisible);

        RoomWindowPeer p;
        QVERIFY(p.Start("ann", ownLevel));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        p.Arrive("bob", "Lobby", userLevel);
        QVERIFY(p.Handled());
        QMenu *menu = RightClick(window, "bob");
        QVERIFY(menu);
        // The right-click also selects the user, and the menu's name item shows that user's name.
        QCOMPARE(window->State().SelectedUser.Name, QString("bob"));
        QCOMPARE(window->SelectedNameItem->text(), QString("bob"));
        QCOMPARE(window->ModerationItem("Ban")->isVisible(), banVisible);
        QCOMPARE(window->RoomControlsMenu->menuAction()->isVisible(), controlsVisible);
        QVERIFY(window->ViewWebCamItem->isEnabled());

        // PM either opens a conversation with bob or shows the refusal box, depending on the data
        // row.
        window->PMItem->trigger();
        QCOMPARE(p.conversations->Registry().WindowOfPeer("bob") != nullptr, conversation);
        if (!conversation)
            QCOMPARE(p.client->dialogs.Texts(), QStringList{"You can not do private message to user ( bob )"});
    }

    void profileAndBuddyItems()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        // cid is in PUserTable, so the buddy item treats cid as already a contact.
        p.Dm().PUserTable.AppendRecord({"cid"});
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        for (const char *name : {"ann", "bob", "cid"})
            p.Arrive(name, "Lobby", "0");
        QVERIFY(p.Handled());
        p.Sent();

        QVERIFY(RightClick(window, "bob"));
        window->ViewProfileItem->trigger();
        QVERIFY(p.Dm().ProfileRequestPending);
        window->AddBuddyItem->trigger();
        QVERIFY(RightClick(window, "cid")); // already a contact: told, nothing sent
        window->AddBuddyItem->trigger();
        QVERIFY(RightClick(window, "ann")); // the user himself: nothing
        window->AddBuddyItem->trigger();
        // Viewing the profile sends GetUserIdDColor and then GetInfo, and adding bob sends
        // AddCList. cid gets a box and no request, and ann gets neither.
        QCOMPARE(p.Sent(), (QStringList{"GetUserIdDColor[bob]", "GetInfo[bob]", "AddCList[ann|bob]"}));
        QCOMPARE(p.client->dialogs.Texts().size(), 1);
        QVERIFY(p.client->dialogs.Texts().first().contains(" cid "));
    }

    void doubleClickOpensTheConversation_data()
    {
        QTest::addColumn<QString>("ownLevel");
        QTest::addColumn<QString>("userLevel");
        QTest::addColumn<bool>("opens");

        QTest::newRow("member, member") << "0" << "0" << true;
        QTest::newRow("level 3, member: red dot, later") << "3" << "0" << false;
        QTest::newRow("level 3, staff") << "3" << "2" << true;
    }

    void doubleClickOpensTheConversation()
    {
        QFETCH(QString, ownLevel);
        QFETCH(QString, userLevel);
        QFETCH(bool, opens);

        RoomWindowPeer p;
        QVERIFY(p.Start("ann", ownLevel));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        p.Arrive("ann", "Lobby", ownLevel);
        p.Arrive("bob", "Lobby", userLevel);
        QVERIFY(p.Handled());
        RoomUserView *view = window->UserList;
        const auto centre = [&](const QString &name) {
            return view->visualRect(window->Users().index(window->Users().RowOf(name), 0)).center();
        };
        // Double-clicking the user's own row opens nothing.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre("ann"));
        QVERIFY(!p.conversations->Registry().WindowOfPeer("ann"));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre("bob"));
        QCOMPARE(p.conversations->Registry().WindowOfPeer("bob") != nullptr, opens);
    }

    void muteAndRecordingVolume()
    {
        // A mixer of our own on the PATH, which notes how it was started.
        QTemporaryDir bin;
        const QString marker = bin.filePath("started");
        const QString script = bin.filePath("pavucontrol");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes its arguments to the marker file, so the test can see how the mixer
        // was started.
        file.write(QString("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // PATH is changed only around the join: the mixer is looked up while the window is
        // created, and the original PATH is restored right after.
        qputenv("PATH", bin.path().toUtf8() + ':' + path);

        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        qputenv("PATH", path);
        QVERIFY(window);
        QVERIFY(window->RecordVolumeButton->isEnabled());
        QTest::mouseClick(window->RecordVolumeButton, Qt::LeftButton);
        // The process starts asynchronously, so the test waits until the marker holds exactly one
        // line.
        QTRY_VERIFY(QFile::exists(marker) && ReadTextLines(marker).value_or(QStringList{}).size() == 1);
        QCOMPARE(ReadTextLines(marker)->first().trimmed(), QString("--tab=4"));

        QVERIFY(window->State().SoundOn);
        QTest::mouseClick(window->MuteButton, Qt::LeftButton);
        QVERIFY(!window->State().SoundOn);
        QVERIFY(Lines(window).last().contains("Parlomex > Sound Off."));
        // Voice barred for the whole site: sound stays off.
        p.Dm().Restrictions.voiceBarred = true;
        QTest::mouseClick(window->MuteButton, Qt::LeftButton);
        QVERIFY(!window->State().SoundOn);
        p.Dm().Restrictions.voiceBarred = false;
        QTest::mouseClick(window->MuteButton, Qt::LeftButton);
        QVERIFY(window->State().SoundOn);
        QVERIFY(Lines(window).last().contains("Parlomex > Sound On."));
    }

    void noMixerNoButton()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        // An empty PATH during the join leaves no mixer to find, so the button is disabled.
        qputenv("PATH", empty.path().toUtf8());
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        qputenv("PATH", path);
        QVERIFY(window);
        QVERIFY(!window->RecordVolumeButton->isEnabled());
    }

    void restrictionsHidePanels_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("video");

        // Own restriction "0100" hides the video panel. "0010" hides the audio panel and the mute
        // button and starts with sound off. "0001" hides both. A three-character text clears all
        // of them.
        QTest::newRow("none") << "0000" << true << true;
        QTest::newRow("video") << "0100" << true << false;
        QTest::newRow("voice") << "0010" << false << true;
        QTest::newRow("all") << "0001" << false << false;
        QTest::newRow("short text clears all") << "011" << true << true;
    }

    void restrictionsHidePanels()
    {
        QFETCH(QString, own);
        QFETCH(bool, audio);
        QFETCH(bool, video);
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby", "General", "0", own);
        QVERIFY(window);
        QCOMPARE(!window->pnlAudio->isHidden(), audio);
        QCOMPARE(!window->MuteButton->isHidden(), audio);
        QCOMPARE(window->State().SoundOn, audio);
        QCOMPARE(!window->pnlVideo->isHidden(), video);
        // The own room restrictions force the marks of members, not of room admins.
        p.Send("ChatOnLine", {"bob", "Lobby", "0", "0", "0000", "0", "0", "", "", "0", "", ""});
        p.Send("ChatOnLine", {"cid", "Lobby", "1", "0", "0000", "0", "0", "", "", "0", "", ""});
        QVERIFY(p.Handled());
        // bob (room admin "0") gets a forced video flag only when the own text is "0100". cid
        // (room admin "1") never does.
        QCOMPARE(window->Users().Find("bob")->VideoFlag == "1", own == "0100");
        QCOMPARE(window->Users().Find("cid")->VideoFlag, QString("0"));
    }

    void favouriteAdded()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        // The favourite file lives under the program folder. Its entry is the user name, the
        // U+00E6 character, then "General(Lobby)".
        const QString file = p.Dm().ProgramFolder() + "Data/favorite.dat";
        window->AddFavoriteAction->trigger();
        QCOMPARE(p.client->dialogs.Texts(), QStringList{"Room had been added successfully"});
        QVERIFY(ReadFavoriteLines(file).value_or(QStringList{}).contains(QString("ann") + QChar(0x00E6) + "General(Lobby)"));
        // Without the favourites' controller the window cannot open the favourites.
        QVERIFY(!window->ManageFavoritesAction->isEnabled());
    }
};

QTEST_MAIN(TestRoomWindowPeer)
#include "tst_roomwindowpeer.moc"
