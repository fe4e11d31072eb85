/*
 * Tests the room's user list without opening a window. RoomUserRules decides who is listed from
 * the viewer's level, the member's level and invisibility, and builds a row from an arrival under
 * the viewer's own room restrictions. RoomUserModel keeps the rows ordered as adds, grants,
 * releases and hand changes happen: the microphone holder first, raised hands next in the order
 * they were raised, then everyone else. RoomUserRowPainter turns one row into draw steps, which
 * Describe prints as text lines so they can be compared as string lists. User builds the rows from
 * short mark strings.
 */
#include "RoomUserModel.h"
#include "RoomUserRowPainter.h"
#include "RoomUserRules.h"

#include <QTest>

// Needed so RoomUser can be a QTest data column and read with QFETCH.
Q_DECLARE_METATYPE(RoomUser)

// The room's user list without a window: who is listed, in which order the rows stand,
// and what each row draws.
class TestRoomWindowList : public QObject
{
    Q_OBJECT

    // A row from a compact mark text: "m" microphone, "h" hand, "s" speaking, "w" webcam.
    static RoomUser User(const QString &name, const QString &marks = {})
    {
        RoomUser user;
        user.Name = name;
        // Level "0" gives a plain name with no "@" prefix, drawn in the row's colour.
        user.Level = "0";
        // Any letter other than m, h, s and w is ignored. For example, "mh" sets Mic and Hand and
        // nothing else.
        user.Mic = marks.contains('m');
        user.Hand = marks.contains('h');
        user.Speaking = marks.contains('s');
        user.Webcam = marks.contains('w');
        return user;
    }

    // One line per step.
    static QStringList Describe(const QList<RoomUserDrawStep> &steps)
    {
        // Fixed formats: "picture X Y Name", "flag X Y number", and "text X Y text #rrggbb font"
        // with " bold" appended when bold. For example: "text 40 0 ann #000000 Tahoma bold".
        QStringList lines;
        for (const RoomUserDrawStep &s : steps) {
            switch (s.StepKind) {
            case RoomUserDrawStep::Kind::Picture:
                lines << QString("picture %1 %2 %3").arg(s.X).arg(s.Y).arg(PictureName(s.Picture));
                break;
            case RoomUserDrawStep::Kind::Flag:
                lines << QString("flag %1 %2 %3").arg(s.X).arg(s.Y).arg(s.FlagNumber);
                break;
            case RoomUserDrawStep::Kind::Text:
                // The four strings are passed in a single arg call, which fills %3 to %6 in one
                // pass, so a "%" inside the user's text is never substituted again.
                lines << QString("text %1 %2 %3 %4 %5%6")
                             .arg(s.X)
                             .arg(s.Y)
                             .arg(s.Text, s.Colour.name(), s.FontName, s.Bold ? " bold" : "");
                break;
            }
        }
        return lines;
    }

    static QString PictureName(TResForm::Picture picture)
    {
        using P = TResForm::Picture;
        switch (picture) {
        case P::TextOff: return "TextOff";
        case P::VideoON: return "VideoON";
        case P::VideoOFF: return "VideoOFF";
        case P::VoiceON: return "VoiceON";
        case P::VoiceOFF: return "VoiceOFF";
        case P::MicImg: return "MicImg";
        case P::HandImg: return "HandImg";
        // Pictures without a case print their numeric value, so an unexpected picture still shows
        // up readably in a failed comparison.
        default: return QString::number(int(picture));
        }
    }

private Q_SLOTS:
    void visibilityFollowsLevels_data()
    {
        QTest::addColumn<QString>("ownLevel");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("invisible");
        QTest::addColumn<bool>("listed");

        // Levels are strings, as they arrive from the server, and an empty level is its own case.
        // A visible member is always listed. An invisible one is listed for viewers at level 0, at
        // level 3 up to an invisible 3, and at level 4 up to an invisible 4. It is missed by
        // levels 1 and 2 when the member is 3 or 4, and by level 2 when the member has no level.
        QTest::newRow("visible member, any level") << "0" << "4" << false << true;
        QTest::newRow("level 0 sees an invisible 2") << "0" << "2" << true << true;
        QTest::newRow("level 2 misses an invisible 3") << "2" << "3" << true << false;
        QTest::newRow("level 1 misses an invisible 4") << "1" << "4" << true << false;
        QTest::newRow("level 2 misses an invisible member of no level") << "2" << "" << true << false;
        QTest::newRow("level 3 sees an invisible 3") << "3" << "3" << true << true;
        QTest::newRow("level 4 sees an invisible 3") << "4" << "3" << true << true;
        QTest::newRow("level 3 misses an invisible 4") << "3" << "4" << true << false;
        QTest::newRow("level 3 sees an invisible 0") << "3" << "0" << true << true;
        QTest::newRow("level 4 sees an invisible 4") << "4" << "4" << true << true;
    }

    void visibilityFollowsLevels()
    {
        QFETCH(QString, ownLevel);
        QFETCH(QString, level);
        QFETCH(bool, invisible);
        QFETCH(bool, listed);
        QCOMPARE(RoomUserRules::Lists(ownLevel, level, invisible), listed);
    }

    void arrivalRowTakesTheOwnRestrictions_data()
    {
        QTest::addColumn<QString>("ownRestrictions");
        QTest::addColumn<QString>("restrictions");
        QTest::addColumn<QString>("roomAdmin");
        QTest::addColumn<QStringList>("flags"); // text, video, voice, all

        // Flags are text, video, voice, all. A four-character own text forces its set flags on the
        // row. A shorter own text forces nothing. A room admin ("1") is never forced. A member
        // text of only two characters fills only text and video, leaving voice and all empty.
        QTest::newRow("none anywhere") << "0000" << "0000" << "0" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("the member's own") << "0000" << "0110" << "0" << QStringList{"0", "1", "1", "0"};
        QTest::newRow("own text and voice forced") << "1010" << "0000" << "0" << QStringList{"1", "0", "1", "0"};
        QTest::newRow("short own text forces nothing") << "111" << "0000" << "0" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("a room admin is never forced") << "1111" << "0000" << "1" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("a short member text fills what it has") << "0000" << "01" << "0" << QStringList{"0", "1", "", ""};
    }

    void arrivalRowTakesTheOwnRestrictions()
    {
        QFETCH(QString, ownRestrictions);
        QFETCH(QString, restrictions);
        QFETCH(QString, roomAdmin);
        QFETCH(QStringList, flags);

        RoomArrival arrival;
        arrival.Name = "ann";
        arrival.RoomAdmin = roomAdmin;
        arrival.Level = "1";
        arrival.Restrictions = restrictions;
        // Hand, Mic and Colour arrive as strings and become bool and int in the row; FlagIndex
        // stays text.
        arrival.Hand = "1";
        arrival.Mic = "0";
        arrival.Colour = "255";
        arrival.FlagIndex = "276";
        const RoomUser row = RoomUserRules::RowOf(arrival, RoomRestrictions::FromText(ownRestrictions));
        QCOMPARE((QStringList{row.TextFlag, row.VideoFlag, row.VoiceFlag, row.AllFlag}), flags);
        QVERIFY(row.Hand);
        QVERIFY(!row.Mic);
        QCOMPARE(row.Colour, 255);
        QCOMPARE(row.FlagIndex, QString("276"));
    }

    void ownPrivateRoomNameIsNoRow()
    {
        // True only in the first case: both room names are equal and the name is more than the
        // user's name alone. A different second name, or a room name that is just the user's name,
        // gives false.
        QVERIFY(RoomUserRules::IsOwnPrivateRoomName("annMy Private Room", "annMy Private Room", "ann"));
        QVERIFY(!RoomUserRules::IsOwnPrivateRoomName("annMy Private Room", "Lobby", "ann"));
        QVERIFY(!RoomUserRules::IsOwnPrivateRoomName("ann", "ann", "ann"));
    }

    // Each case: the rows already there, then the arrival; the names in list order.
    void arrivalKeepsTheOrder_data()
    {
        QTest::addColumn<QList<RoomUser>>("present");
        QTest::addColumn<RoomUser>("arrival");
        QTest::addColumn<QStringList>("order");

        // Rows already present: the microphone holder, two hands in the order they were raised,
        // then two plain rows.
        const QList<RoomUser> mixed = {User("mic", "m"), User("h1", "h"), User("h2", "h"), User("a"), User("b")};
        QTest::newRow("plain arrival at the end") << mixed << User("new") << QStringList{"mic", "h1", "h2", "a", "b", "new"};
        // A raised hand joins the end of the hand queue, before the plain rows.
        QTest::newRow("raised hand after the hands")
            << mixed << User("new", "h") << QStringList{"mic", "h1", "h2", "new", "a", "b"};
        QTest::newRow("hand with no microphone holder")
            << QList<RoomUser>{User("h1", "h"), User("a")} << User("new", "h") << QStringList{"h1", "new", "a"};
        QTest::newRow("hand with no one else") << QList<RoomUser>{} << User("new", "h") << QStringList{"new"};
        // With no hands present, a raised hand goes to the front, ahead of the plain rows.
        QTest::newRow("hand behind plain rows only")
            << QList<RoomUser>{User("a"), User("b")} << User("new", "h") << QStringList{"new", "a", "b"};
        // A microphone holder goes ahead of the hands.
        QTest::newRow("microphone holder first")
            << QList<RoomUser>{User("h1", "h"), User("a")} << User("new", "m") << QStringList{"new", "h1", "a"};
    }

    void arrivalKeepsTheOrder()
    {
        QFETCH(QList<RoomUser>, present);
        QFETCH(RoomUser, arrival);
        QFETCH(QStringList, order);

        RoomUserModel model;
        for (const RoomUser &user : present)
            model.Add(user);
        model.Add(arrival);
        QCOMPARE(model.Names(), order);
        QCOMPARE(model.rowCount(), order.size());
    }

    void floorChangesKeepTheOrder()
    {
        RoomUserModel model;
        for (const char *name : {"a", "b", "c", "d"})
            model.Add(User(name));

        // c raises before a, so c leads the queue and a follows it; b and d keep their places
        // after the hands.
        QVERIFY(model.SetHand("c", true));
        QVERIFY(model.SetHand("a", true));
        QCOMPARE(model.Names(), (QStringList{"c", "a", "b", "d"}));

        // The microphone goes to the first hand: it leads with its hand lowered, the
        // other hand stays first in the queue.
        model.Grant("c");
        QCOMPARE(model.Names(), (QStringList{"c", "a", "b", "d"}));
        QVERIFY(model.Find("c")->Mic);
        QVERIFY(!model.Find("c")->Hand);
        QCOMPARE(model.FirstHand()->Name, QString("a"));
        // Returns true only while someone holds the microphone, and sets that holder's Speaking
        // mark.
        QVERIFY(model.MarkHolderSpeaking());
        QVERIFY(model.Find("c")->Speaking);

        // It passes to d (no hand): c loses microphone and speaking and goes among the
        // others; a is still first in the queue.
        model.Grant("d");
        // d moves to the front. c drops in right after b, among the plain rows, keeping a as the
        // only hand.
        QCOMPARE(model.Names(), (QStringList{"d", "a", "b", "c"}));
        QVERIFY(!model.Find("c")->Mic);
        QVERIFY(!model.Find("c")->Speaking);
        QVERIFY(!model.Find("d")->Speaking);

        // b raises after a; lowering a sends it to the end.
        QVERIFY(model.SetHand("b", true));
        QVERIFY(model.SetHand("a", false));
        QCOMPARE(model.Names(), (QStringList{"d", "b", "c", "a"}));

        // The release puts the holder right after the last hand, cleared.
        QVERIFY(model.Release("d"));
        QCOMPARE(model.Names(), (QStringList{"b", "d", "c", "a"}));
        QVERIFY(!model.AnyHolder());
        // With no holder left there is no one to mark, so false is returned.
        QVERIFY(!model.MarkHolderSpeaking());

        // Clearing the hands keeps the places; a release with no hand goes to the end.
        model.ClearHands();
        QVERIFY(!model.AnyHandRaised());
        QCOMPARE(model.Names(), (QStringList{"b", "d", "c", "a"}));
        // Granting c moves it to the front. Releasing it with no hands raised puts it at the end,
        // giving b, d, a, c.
        model.Grant("c");
        QVERIFY(model.Release("c"));
        QCOMPARE(model.Names(), (QStringList{"b", "d", "a", "c"}));
        // Unknown names return false and change nothing.
        QVERIFY(!model.Release("nobody"));
        QVERIFY(!model.SetHand("nobody", true));
    }

    void removeAndMarks()
    {
        RoomUserModel model;
        model.Add(User("a"));
        model.Add(User("b"));
        QVERIFY(model.SetWebcam("b", true));
        QVERIFY(model.Find("b")->Webcam);
        QVERIFY(model.SetColour("a", 0x0000FF));
        QCOMPARE(model.Find("a")->Colour, 0x0000FF);
        QVERIFY(!model.SetColour("zed", 1));
        QVERIFY(model.Remove("a"));
        // The second removal finds nothing and returns false.
        QVERIFY(!model.Remove("a"));
        QCOMPARE(model.Names(), QStringList{"b"});
    }

    void rowDrawsItsMarks_data()
    {
        QTest::addColumn<RoomUser>("user");
        QTest::addColumn<QStringList>("steps");

        // A row with no marks draws only the bold name, in black, at x 40, y 0, in the font that
        // was passed in.
        const QString plainName = "text 40 0 ann #000000 Tahoma bold";

        QTest::newRow("plain member") << User("ann") << QStringList{plainName};

        RoomUser textBarred = User("ann");
        textBarred.TextFlag = "1";
        // A set text flag draws the TextOff dot at x 0, ahead of every other step.
        QTest::newRow("red dot for text") << textBarred << QStringList{"picture 0 2 TextOff", plainName};

        RoomUser videoBarred = User("ann", "w");
        videoBarred.VideoFlag = "1";
        // A barred video also draws the TextOff dot, and VideoOFF replaces the webcam's VideoON at
        // x 9.
        QTest::newRow("video barred beats the webcam")
            << videoBarred << QStringList{"picture 0 2 TextOff", "picture 9 2 VideoOFF", plainName};

        QTest::newRow("webcam") << User("ann", "w") << QStringList{"picture 9 2 VideoON", plainName};

        RoomUser voiceBarred = User("ann", "mh");
        voiceBarred.VoiceFlag = "1";
        QTest::newRow("voice barred beats microphone and hand")
            << voiceBarred << QStringList{"picture 0 2 TextOff", "picture 9 2 VoiceOFF", plainName};

        // A microphone draws VoiceON while silent and MicImg while speaking. A hand alone is drawn
        // at y 0 instead of y 2.
        QTest::newRow("microphone, silent") << User("ann", "mh") << QStringList{"picture 9 2 VoiceON", plainName};
        QTest::newRow("microphone, talking") << User("ann", "ms") << QStringList{"picture 9 2 MicImg", plainName};
        QTest::newRow("hand, drawn higher") << User("ann", "h") << QStringList{"picture 9 0 HandImg", plainName};
        // With a webcam at x 9, the hand moves on to x 18.
        QTest::newRow("webcam and hand")
            << User("ann", "wh") << QStringList{"picture 9 2 VideoON", "picture 18 0 HandImg", plainName};

        RoomUser allBarredOnly = User("ann");
        allBarredOnly.AllFlag = "1";
        // Unlike the other three flags, the all-media flag alone adds no dot.
        QTest::newRow("all-media flag alone draws no dot") << allBarredOnly << QStringList{plainName};

        RoomUser flagged = User("ann");
        flagged.FlagIndex = "276";
        // A numeric flag index draws at x 10 and leaves the name at x 40. "x12" is drawn as flag
        // 0, while "murmel" and a blank index draw no flag.
        QTest::newRow("flag") << flagged << QStringList{"flag 10 2 276", plainName};
        flagged.FlagIndex = "x12";
        QTest::newRow("flag index not a number") << flagged << QStringList{"flag 10 2 0", plainName};
        flagged.FlagIndex = "murmel";
        QTest::newRow("murmel draws no flag") << flagged << QStringList{plainName};
        flagged.FlagIndex = "  ";
        QTest::newRow("blank draws no flag") << flagged << QStringList{plainName};

        RoomUser crowded = User("ann", "wm");
        crowded.FlagIndex = "36";
        // With two pictures at x 9 and x 18, the flag moves to x 35 and the name to x 58.
        QTest::newRow("the name moves past a full row of marks")
            << crowded
            << QStringList{"picture 9 2 VideoON", "picture 18 2 VoiceON", "flag 35 2 36",
                           "text 58 0 ann #000000 Tahoma bold"};
    }

    void rowDrawsItsMarks()
    {
        QFETCH(RoomUser, user);
        QFETCH(QStringList, steps);
        QCOMPARE(Describe(RoomUserRowPainter::Draw(user, "Tahoma")), steps);
    }

    void nameShowsLevelAndAdmin_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("roomAdmin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");

        // Name colour 0x0000FF is red in the server's byte order; 0xFF0000 is blue.
        QTest::newRow("level 0") << "0" << "0" << "ann" << "#0000ff";
        QTest::newRow("level 1 room admin") << "1" << "1" << "@ann" << "#0000ff";
        QTest::newRow("no level, room admin") << "" << "1" << "@ann" << "#0000ff";
        QTest::newRow("level 2") << "2" << "0" << "@ann" << "#0000ff";
        QTest::newRow("level 4") << "4" << "0" << "@ann" << "#0000ff";
        QTest::newRow("level 3 is red") << "3" << "0" << "@ann" << "#ff0000";
    }

    void nameShowsLevelAndAdmin()
    {
        QFETCH(QString, level);
        QFETCH(QString, roomAdmin);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        RoomUser user = User("ann");
        user.Level = level;
        user.RoomAdmin = roomAdmin;
        user.Colour = 0xFF0000;
        const QList<RoomUserDrawStep> steps = RoomUserRowPainter::Draw(user, "Arial");
        // With no marks and no flag, the name's text step is the only step.
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps.last().Text, text);
        QCOMPARE(steps.last().Colour.name(), colour);
    }
};

// No widget is created, since the painter only returns steps, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(TestRoomWindowList)
#include "tst_roomwindowlist.moc"
