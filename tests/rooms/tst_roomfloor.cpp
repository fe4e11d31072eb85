#include "RoomUserView.h"
#include "RoomVoice.h"
#include "RoomWindowPeer.h"
#include "SyntheticAudio.h"
#include "TResForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

// The room window's floor against a loopback peer that plays the server (and a second
// one that takes the voice link): what each floor broadcast does to the list and the
// talk button, and the requests the window sends, field by field.
class TestRoomFloor : public QObject
{
    Q_OBJECT

    // The client with a room window whose voice link is up, on synthetic devices.
    struct Floor
    {
        RoomWindowPeer p;
        LoopbackPeer voicePort;
        SyntheticAudioDevices audio{false};
        TChatForm *window = nullptr;

        bool Start(const QString &level = QStringLiteral("0"), const QString &adminFlag = QStringLiteral("0"),
                   const QString &restrictions = QStringLiteral("0000"))
        {
            if (!p.Start(QStringLiteral("ann"), level))
                return false;
            p.Dm().VoicePort = voicePort.Port();
            p.Dm().Audio = &audio;
            window = p.Join(QStringLiteral("Lobby"), QStringLiteral("General"), adminFlag, restrictions);
            if (!window)
                return false;
            // The first room window opens its voice link when it is first shown.
            RoomVoice *voice = window->Voice();
            if (!voice || !voicePort.Accept() || !QTest::qWaitFor([&] { return voice->LinkActive(); }, 5000))
                return false;
            for (const char *name : {"ann", "bob", "cid", "dan"})
                p.Arrive(name, QStringLiteral("Lobby"), QStringLiteral("0"));
            p.Sent();
            return p.Handled();
        }
        // Server messages, then waits until they are handled.
        void Broadcast(const QString &command, const QStringList &fields = {})
        {
            p.Send(command, fields);
            QVERIFY(p.Handled());
        }
        QStringList Names() { return window->Users().Names(); }
        QString Hint() { return window->SpeakButton->toolTip(); }
        bool Talkable() { return window->SpeakButton->isEnabled(); }
        bool Capturing() { return window->Voice()->Capturing(); }
        bool Marked(const QString &user, bool RoomUser::*mark) { return window->Users().Find(user)->*mark; }
    };

    static const inline QStringList AnnTalks = {"SetMic[ann|Lobby|General]", "MicON[ann|Lobby|General]"};
    static const inline QStringList AnnStops = {"DelMic[ann|Lobby|General]"};

private Q_SLOTS:
    void listFollowsHandsGrantsAndReleases()
    {
        Floor f;
        QVERIFY(f.Start());
        f.Broadcast("SetVoiceType", {"2", "Lobby", "", ""});
        QCOMPARE(f.Names(), (QStringList{"ann", "bob", "cid", "dan"}));

        // Hands in the order raised, after the holder.
        f.Broadcast("SetHand", {"dan"});
        f.Broadcast("SetMic", {"bob"});
        f.Broadcast("SetHand", {"cid"});
        QCOMPARE(f.Names(), (QStringList{"bob", "dan", "cid", "ann"}));
        QVERIFY(f.Marked("bob", &RoomUser::Mic));
        QVERIFY(f.Marked("dan", &RoomUser::Hand) && f.Marked("cid", &RoomUser::Hand));

        f.Broadcast("MicON");
        QVERIFY(f.Marked("bob", &RoomUser::Speaking));

        // The first hand gets the microphone: it leads, the next hand is first in the
        // queue, the former holder stops speaking.
        f.Broadcast("SetMic", {"dan"});
        QCOMPARE(f.Names(), (QStringList{"dan", "cid", "ann", "bob"}));
        QVERIFY(!f.Marked("dan", &RoomUser::Hand));
        QVERIFY(!f.Marked("bob", &RoomUser::Mic) && !f.Marked("bob", &RoomUser::Speaking));

        // The release puts the holder after the last hand; a lowered hand goes last.
        f.Broadcast("SetHand", {"ann"});
        f.Broadcast("DelMic", {"dan"});
        QCOMPARE(f.Names(), (QStringList{"cid", "ann", "dan", "bob"}));
        QVERIFY(!f.Marked("dan", &RoomUser::Mic));
        f.Broadcast("SetHand", {"cid"});
        QCOMPARE(f.Names(), (QStringList{"ann", "dan", "bob", "cid"}));

        // All hands down, places kept; someone not in the list changes nothing.
        f.Broadcast("RemoveAllHand");
        QCOMPARE(f.Names(), (QStringList{"ann", "dan", "bob", "cid"}));
        QVERIFY(!f.Marked("ann", &RoomUser::Hand));
        f.Broadcast("SetHand", {"zed"});
        f.Broadcast("DelMic", {"zed"});
        QCOMPARE(f.Names(), (QStringList{"ann", "dan", "bob", "cid"}));
        // The hand button asks; the list waits for the echo.
        QTest::mouseClick(f.window->RaiseHandButton, Qt::LeftButton);
        QCOMPARE(f.p.Sent(), QStringList{"SetHand[ann|Lobby|General]"});
        QVERIFY(!f.Marked("ann", &RoomUser::Hand));
    }

    void voiceModeSetsTheButtonAndLabels_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("talkable");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");

        QTest::newRow("free, floor empty") << "1" << "" << true << "Voice type \"Free voice\""
                                           << "Voice type: \"Free voice\"";
        QTest::newRow("free, own floor") << "1" << "ann" << true << "Voice type \"Free voice\""
                                         << "Voice type: \"Free voice\"";
        QTest::newRow("free, floor held") << "1" << "bob" << false << "Voice type \"Free voice\""
                                          << "Voice type: \"Free voice\"";
        QTest::newRow("admin") << "2" << "" << false << "Voice type \"Admin voice\""
                               << "Voice type: \"Admin controlled voice\"";
        QTest::newRow("auto") << "3" << "" << false << "Voice type \"Auto voice\""
                              << "Voice type: \"Auto voice\"";
        QTest::newRow("unknown mode") << "7" << "" << false << "Voice Type" << "";
    }

    void voiceModeSetsTheButtonAndLabels()
    {
        QFETCH(QString, mode);
        QFETCH(QString, holder);
        QFETCH(bool, talkable);
        QFETCH(QString, caption);
        QFETCH(QString, label);

        Floor f;
        QVERIFY(f.Start());
        // Nobody talks before the server names the mode.
        QVERIFY(!f.Talkable());
        if (!holder.isEmpty())
            f.Broadcast("SetMic", {holder});
        f.Broadcast("SetVoiceType", {mode, "Lobby", "Room Admin", "Quiet please"});
        QCOMPARE(f.window->State().VoiceMode, mode);
        QCOMPARE(f.Talkable(), talkable);
        QCOMPARE(f.window->ModerationItem("Voice Type")->text(), caption);
        QCOMPARE(f.window->lblVoiceType->text(), label);
        QCOMPARE(f.window->edNotice->text(), QString("Quiet please"));
        QCOMPARE(f.p.rooms->Floor().RoomRoleText, QString("Room Admin"));
    }

    void freeVoice()
    {
        Floor f;
        QVERIFY(f.Start());
        f.Broadcast("SetVoiceType", {"1", "Lobby", "", ""});

        // A member listed after the mode message with the microphone holds the floor.
        f.p.Send("ChatOnLine", {"eve", "Lobby", "0", "0", "0000", "0", "1", "", "", "0", "", "276"});
        QVERIFY(f.p.Handled());
        QCOMPARE(f.Names().first(), QString("eve"));
        QVERIFY(!f.Talkable());
        f.Broadcast("DelMic", {"eve"});
        QVERIFY(f.Talkable());

        // Someone else holds the floor: the button is off until the release.
        f.Broadcast("SetMic", {"bob"});
        QVERIFY(!f.Talkable());
        f.Broadcast("DelMic", {"bob"});
        QVERIFY(f.Talkable());

        // Pressing asks in one go and starts the capture; the list waits for the server.
        QTest::mouseClick(f.window->SpeakButton, Qt::LeftButton);
        QCOMPARE(f.p.Sent(), AnnTalks);
        QCOMPARE(f.Hint(), QString("Stop"));
        QVERIFY(f.Capturing());
        QVERIFY(!f.Marked("ann", &RoomUser::Mic));
        f.Broadcast("SetMic", {"ann"});
        QVERIFY(f.Marked("ann", &RoomUser::Mic));
        QVERIFY(f.p.rooms->Floor().MicGranted);

        // A grant to another while talking stops the own transmission.
        f.Broadcast("SetMic", {"cid"});
        QCOMPARE(f.p.Sent(), AnnStops);
        QCOMPARE(f.Hint(), QString("Voice"));
        QVERIFY(!f.Capturing());
        QVERIFY(!f.Talkable());
        QCOMPARE(f.Names().first(), QString("cid"));
    }

    void adminVoice()
    {
        Floor f;
        QVERIFY(f.Start());
        f.Broadcast("SetVoiceType", {"2", "Lobby", "", ""});
        QVERIFY(!f.Talkable());

        // Only the grant lets the user talk; a press then asks and captures.
        f.Broadcast("SetMic", {"ann"});
        QVERIFY(f.Talkable());
        QVERIFY(!f.Capturing());
        QTest::mouseClick(f.window->SpeakButton, Qt::LeftButton);
        QCOMPARE(f.p.Sent(), AnnTalks);
        QVERIFY(f.Capturing());

        // Stopping releases and turns the button off again.
        QTest::mouseClick(f.window->SpeakButton, Qt::LeftButton);
        QCOMPARE(f.p.Sent(), AnnStops);
        QVERIFY(!f.Capturing());
        QVERIFY(!f.Talkable());
        f.Broadcast("DelMic", {"ann"});
        QVERIFY(!f.p.rooms->Floor().MicGranted);
        QVERIFY(!f.Talkable());
        QVERIFY(f.p.Sent().isEmpty());

        // Released by the server while talking: the transmission stops.
        f.Broadcast("SetMic", {"ann"});
        QTest::mouseClick(f.window->SpeakButton, Qt::LeftButton);
        QCOMPARE(f.p.Sent(), AnnTalks);
        f.Broadcast("DelMic", {"ann"});
        QVERIFY(!f.Capturing());
        QCOMPARE(f.Hint(), QString("Voice"));
        QVERIFY(!f.Talkable());
    }

    void autoVoice()
    {
        Floor f;
        QVERIFY(f.Start());
        f.Broadcast("SetVoiceType", {"3", "Lobby", "", ""});

        // A hand on an empty floor with no queue becomes a microphone request.
        f.Broadcast("SetHand", {"ann"});
        QCOMPARE(f.p.Sent(), QStringList{"SetMic[ann|Lobby|General]"});
        QVERIFY(!f.Marked("ann", &RoomUser::Hand));

        // The grant starts the transmission without a press.
        f.Broadcast("SetMic", {"ann"});
        QCOMPARE(f.p.Sent(), AnnTalks);
        QVERIFY(f.Capturing());
        QCOMPARE(f.Hint(), QString("Stop"));
        f.Broadcast("DelMic", {"ann"});
        QCOMPARE(f.p.Sent(), AnnStops);
        QVERIFY(!f.Capturing());
        QVERIFY(!f.Talkable());

        // With the floor held the hand queues; each release lets the head ask.
        f.Broadcast("SetMic", {"bob"});
        f.Broadcast("SetHand", {"cid"});
        f.Broadcast("SetHand", {"ann"});
        QCOMPARE(f.Names(), (QStringList{"bob", "cid", "ann", "dan"}));
        QVERIFY(f.p.Sent().isEmpty());
        f.Broadcast("DelMic", {"bob"});
        QVERIFY(f.p.Sent().isEmpty()); // cid is the head, not us
        f.Broadcast("SetMic", {"cid"});
        f.Broadcast("DelMic", {"cid"});
        QCOMPARE(f.p.Sent(), QStringList{"SetMic[ann|Lobby|General]"});
    }

    void restrictions()
    {
        // Site-wide voice bar: neither the hand nor the talk request goes out.
        {
            Floor f;
            QVERIFY(f.Start());
            f.Broadcast("SetVoiceType", {"1", "Lobby", "", ""});
            f.p.Dm().Restrictions.voiceBarred = true;
            QTest::mouseClick(f.window->RaiseHandButton, Qt::LeftButton);
            QTest::mouseClick(f.window->SpeakButton, Qt::LeftButton);
            Q_EMIT f.p.client->res->PushToTalkPressed();
            QVERIFY(f.p.Sent().isEmpty());
            QVERIFY(!f.Capturing());
        }
        // The room's own voice restriction: no talking, but the hand still asks.
        {
            Floor f;
            QVERIFY(f.Start("0", "0", "0010"));
            f.Broadcast("SetVoiceType", {"1", "Lobby", "", ""});
            QVERIFY(!f.Talkable());
            f.Broadcast("SetMic", {"ann"});
            QVERIFY(!f.Talkable());
            QTest::mouseClick(f.window->RaiseHandButton, Qt::LeftButton);
            QCOMPARE(f.p.Sent(), QStringList{"SetHand[ann|Lobby|General]"});
        }
    }

    void pushToTalkInAutoVoiceOnlyCaptures()
    {
        // Granted under admin voice, then the room turns to auto voice: the key starts
        // the capture without asking again, and stops it with the release request.
        Floor f;
        QVERIFY(f.Start());
        f.Broadcast("SetVoiceType", {"2", "Lobby", "", ""});
        f.Broadcast("SetMic", {"ann"});
        f.Broadcast("SetVoiceType", {"3", "Lobby", "", ""});
        QVERIFY(f.Talkable());
        f.p.Sent();
        Q_EMIT f.p.client->res->PushToTalkPressed();
        QVERIFY(f.p.Sent().isEmpty());
        QVERIFY(f.Capturing());
        QCOMPARE(f.Hint(), QString("Stop"));
        Q_EMIT f.p.client->res->PushToTalkPressed();
        QCOMPARE(f.p.Sent(), AnnStops);
        QVERIFY(!f.Capturing());
        QVERIFY(!f.Talkable());
    }

    void pushToTalkActsOnTheCurrentWindow()
    {
        Floor f;
        QVERIFY(f.Start());
        f.Broadcast("SetVoiceType", {"1", "Lobby", "", ""});

        Q_EMIT f.p.client->res->PushToTalkPressed();
        QCOMPARE(f.p.Sent(), AnnTalks);
        QVERIFY(f.Capturing());
        QCOMPARE(f.Hint(), QString("Stop"));
        Q_EMIT f.p.client->res->PushToTalkPressed();
        QCOMPARE(f.p.Sent(), AnnStops);
        QVERIFY(!f.Capturing());
        QCOMPARE(f.Hint(), QString("Voice"));

        // Another room's window is current: its button (no mode yet) is off, nothing goes.
        TChatForm *second = f.p.Join("Quiet");
        QVERIFY(second);
        QCOMPARE(f.p.rooms->CurrentWindow(), second);
        f.p.Sent();
        Q_EMIT f.p.client->res->PushToTalkPressed();
        QVERIFY(f.p.Sent().isEmpty());
        QVERIFY(!f.Capturing());
    }

    void everyWindowIsVisited()
    {
        Floor f;
        QVERIFY(f.Start());
        TChatForm *second = f.p.Join("Quiet");
        QVERIFY(second);
        for (const char *name : {"bob", "eve"})
            f.p.Arrive(name, "Quiet", "0");
        QVERIFY(f.p.Handled());

        // The floor rows name no room: each window handles them once.
        f.Broadcast("SetHand", {"bob"});
        QVERIFY(f.Marked("bob", &RoomUser::Hand));
        QVERIFY(second->Users().Find("bob")->Hand);
        f.Broadcast("SetMic", {"eve"});
        QCOMPARE(second->Users().Names().first(), QString("eve"));
        QVERIFY(!f.window->Users().Find("eve"));

        // A mode message changes only its room's window; the role text is kept anyway.
        f.Broadcast("SetVoiceType", {"2", "Quiet", "Room Super Admin", ""});
        QCOMPARE(second->State().VoiceMode, QString("2"));
        QCOMPARE(f.window->State().VoiceMode, QString());
        QCOMPARE(f.window->ModerationItem("Voice Type")->text(), QString("Voice Type"));
        QCOMPARE(f.p.rooms->Floor().RoomRoleText, QString("Room Super Admin"));
    }

    void adminItems_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("adminFlag");
        QTest::addColumn<bool>("rights");

        QTest::newRow("member") << "0" << "0" << false;
        QTest::newRow("room admin") << "0" << "1" << true;
        QTest::newRow("level 2") << "2" << "0" << true;
    }

    void adminItems()
    {
        QFETCH(QString, level);
        QFETCH(QString, adminFlag);
        QFETCH(bool, rights);

        Floor f;
        QVERIFY(f.Start(level, adminFlag));
        // Selecting bob with a click on his row.
        RoomUserView *view = f.window->UserList;
        const QModelIndex bob = f.window->Users().index(f.window->Users().RowOf("bob"), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(bob).center());
        QCOMPARE(f.window->State().SelectedUser.Name, QString("bob"));

        f.window->VoiceTypeMenu->actions().at(2)->trigger(); // "Auto Voice"
        f.window->ModerationItem("Remove All Hands")->trigger();
        f.window->ModerationItem("Remove Mic")->trigger();
        f.window->ModerationItem("Give Mic")->trigger();
        const QStringList expected = {"SetVoiceType[3|Lobby]", "RemoveAllHand[Lobby]", "DelMic[bob|Lobby|General]",
                                      "SetMic[bob|Lobby|General]"};
        QCOMPARE(f.p.Sent(), rights ? expected : QStringList{});
        QCOMPARE(f.window->ModerationItem("Voice Type")->text(),
                 rights ? QString("Voice type \"Auto voice\"") : QString("Voice Type"));
        QCOMPARE(f.window->VoiceTypeMenu->actions().at(0)->text(), QString("Allow Mic"));
        QCOMPARE(f.window->VoiceTypeMenu->actions().at(1)->text(), QString("Red Dot New User"));
    }
};

QTEST_MAIN(TestRoomFloor)
#include "tst_roomfloor.moc"
