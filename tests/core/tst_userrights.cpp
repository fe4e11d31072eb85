/*
 * Table-driven tests for SetUserRights, the three limit checks and ApplyServerFlags. SetUserRights
 * fills an AUserDataPer from an id, an account type, a name and a colour, and the ranks rows check
 * which colour is kept and which rank name, limits and topAdmin flag follow from it. The limits
 * rows set rights the same way and then compare MayOpenRooms, MayViewWebcams and MayHaveContacts
 * for one count. serverFlags reads a flag string into a RestrictionSwitches that starts with text
 * and video barred.
 */
#include "RestrictionSwitches.h"
#include "UserRights.h"

#include <QTest>

class TestUserRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ranks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<quint32>("kept"); // colour after correction
        QTest::addColumn<QString>("rank");
        // The expected limits are -1 for the Help and Sales rows, -2 for Co-Admin and 0 for Full
        // and Top Admin, next to the positive limits of the member ranks.
        QTest::addColumn<int>("rooms");
        QTest::addColumn<int>("webcams");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<bool>("topAdmin");
        QTest::newRow("basic keeps basic")
            << 0 << 0x000000u << 0x000000u << "Basic" << 1 << 1 << 250 << false;
        // A basic account (type 0) whose colour is not in the rank table falls back to 0x000000
        // and stays Basic with limits 1, 1 and 250.
        QTest::newRow("basic with colour outside the table")
            << 0 << 0x123456u << 0x000000u << "Basic" << 1 << 1 << 250 << false;
        QTest::newRow("basic cannot wear staff colour")
            << 0 << 0x0000ADu << 0x000000u << "Basic" << 1 << 1 << 250 << false;
        QTest::newRow("member plus") << 1 << 0xFF0000u << 0xFF0000u << "Plus" << 3 << 3 << 1000 << false;
        QTest::newRow("member extream")
            << 1 << 0x008000u << 0x008000u << "Extream" << 3 << 3 << 1000 << false;
        QTest::newRow("member extream second colour")
            << 1 << 0xFF00FFu << 0xFF00FFu << "Extream" << 3 << 3 << 1000 << false;
        QTest::newRow("member vip") << 1 << 0xFF0080u << 0xFF0080u << "VIP User" << 5 << 3 << 1500 << false;
        QTest::newRow("member gold") << 1 << 0x00D5FFu << 0x00D5FFu << "Gold User" << 10 << 10 << 2500
                                     << false;
        // A member (type 1) sent the basic colour 0x000000 is lifted to 0xFF0000 and gets the Plus
        // rank and limits.
        QTest::newRow("member with basic colour becomes plus")
            << 1 << 0x000000u << 0xFF0000u << "Plus" << 3 << 3 << 1000 << false;
        QTest::newRow("member cannot wear staff colour")
            << 1 << 0x0000ACu << 0xFF0000u << "Plus" << 3 << 3 << 1000 << false;
        QTest::newRow("staff help") << 2 << 0x0000A9u << 0x0000A9u << "Help" << -1 << -1 << -1 << false;
        QTest::newRow("staff shared colour is sales")
            << 2 << 0x0000AAu << 0x0000AAu << "Sales" << -1 << -1 << -1 << false;
        QTest::newRow("staff with member colour becomes help")
            << 2 << 0xFF0000u << 0x0000A9u << "Help" << -1 << -1 << -1 << false;
        // Type 2 with a staff colour above Help keeps it and becomes Top Admin with topAdmin true,
        // while type 2 with a member colour is reset to Help.
        QTest::newRow("staff keeps a higher staff colour")
            << 2 << 0x0000ADu << 0x0000ADu << "Top Admin" << 0 << 0 << 0 << true;
        QTest::newRow("co-admin") << 3 << 0x000000u << 0x0000ABu << "Co-Admin" << -2 << -2 << -2 << false;
        QTest::newRow("full admin") << 4 << 0xFF0000u << 0x0000ACu << "Full Admin" << 0 << 0 << 0 << false;
        QTest::newRow("top admin") << 5 << 0x000000u << 0x0000ADu << "Top Admin" << 0 << 0 << 0 << true;
        // An unknown type (9) keeps a colour from the table and takes that colour's rank and
        // limits, here Gold with 10, 10 and 2500.
        QTest::newRow("unknown type keeps a known colour")
            << 9 << 0x00D5FFu << 0x00D5FFu << "Gold User" << 10 << 10 << 2500 << false;
    }
    void ranks()
    {
        QFETCH(int, type);
        QFETCH(quint32, colour);
        QFETCH(quint32, kept);
        QFETCH(QString, rank);
        QFETCH(int, rooms);
        QFETCH(int, webcams);
        QFETCH(int, contacts);
        QFETCH(bool, topAdmin);
        AUserDataPer rights;
        // topAdmin is set first so that each row expecting false proves SetUserRights clears it
        // instead of leaving the old value.
        rights.topAdmin = true; // left over from an earlier login
        SetUserRights(rights, 12, type, "ann", colour);
        QCOMPARE(rights.userId, 12);
        QCOMPARE(rights.name, QString("ann"));
        QCOMPARE(rights.accountType, type);
        QCOMPARE(rights.colour, kept);
        QCOMPARE(rights.rankName, rank);
        QCOMPARE(rights.roomLimit, rooms);
        QCOMPARE(rights.webcamLimit, webcams);
        QCOMPARE(rights.contactLimit, contacts);
        QCOMPARE(rights.topAdmin, topAdmin);
    }

    void colourOfNoRankKeepsTheLimits()
    {
        AUserDataPer rights;
        SetUserRights(rights, 1, 1, "ann", RankColor::Gold);
        // The second call uses unknown type 9 and a colour outside the table: the rank reverts to
        // Basic and the colour is kept, but the Gold limits from the first call stay at 10 rooms
        // and 2500 contacts.
        SetUserRights(rights, 1, 9, "ann", 0x123456);
        QCOMPARE(rights.rankName, QString("Basic"));
        QCOMPARE(rights.colour, 0x123456u);
        QCOMPARE(rights.roomLimit, 10);
        QCOMPARE(rights.contactLimit, 2500);
    }

    void limits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("rooms");
        QTest::addColumn<bool>("webcams");
        QTest::addColumn<bool>("contacts");
        // Limits are inclusive: basic allows 1 room and 1 webcam, so a count of 2 fails both, and
        // 250 contacts pass while 251 fail.
        QTest::newRow("basic at its limits") << 0 << 0u << 1 << true << true << true;
        QTest::newRow("basic above its room limit") << 0 << 0u << 2 << false << false << true;
        QTest::newRow("basic contacts at limit") << 0 << 0u << 250 << false << false << true;
        QTest::newRow("basic contacts above limit") << 0 << 0u << 251 << false << false << false;
        // VIP has a room limit of 5 but a webcam limit of 3, so a count of 5 passes rooms and
        // fails webcams.
        QTest::newRow("vip five rooms, three webcams") << 1 << RankColor::Vip << 5 << true << false << true;
        QTest::newRow("gold ten") << 1 << RankColor::Gold << 10 << true << true << true;
        QTest::newRow("gold eleven") << 1 << RankColor::Gold << 11 << false << false << true;
        // Staff and admin types, whose limits are negative or zero in the ranks table, pass every
        // check even at a count of 100000.
        QTest::newRow("help has no limits") << 2 << RankColor::Help << 100000 << true << true << true;
        QTest::newRow("co-admin has no limits") << 3 << 0u << 100000 << true << true << true;
        QTest::newRow("full admin has no limits") << 4 << 0u << 100000 << true << true << true;
    }
    void limits()
    {
        QFETCH(int, type);
        QFETCH(quint32, colour);
        QFETCH(int, count);
        QFETCH(bool, rooms);
        QFETCH(bool, webcams);
        QFETCH(bool, contacts);
        AUserDataPer rights;
        SetUserRights(rights, 1, type, "ann", colour);
        QCOMPARE(MayOpenRooms(rights, count), rooms);
        QCOMPARE(MayViewWebcams(rights, count), webcams);
        QCOMPARE(MayHaveContacts(rights, count), contacts);
    }

    void serverFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("switches"); // text, video, voice, media as 0/1
        QTest::newRow("all barred") << "1111"
                                    << "1111";
        QTest::newRow("in order") << "1010"
                                  << "1010";
        // Only the character '1' bars a switch; any other character such as 'x' or '2' clears it,
        // so "1x20" turns the starting 1100 into 1000.
        QTest::newRow("only 1 bars") << "1x20"
                                     << "1000";
        QTest::newRow("longer text") << "010111"
                                     << "0101";
        // Text shorter than four characters leaves all four switches as they started (1100);
        // characters after the fourth are ignored, as "010111" gives 0101.
        QTest::newRow("short text changes nothing") << "000"
                                                    << "1100";
        QTest::newRow("empty changes nothing") << ""
                                               << "1100";
    }
    void serverFlags()
    {
        QFETCH(QString, flags);
        QFETCH(QString, switches);
        // Text and video start barred, so the rows that change nothing expect 1100.
        RestrictionSwitches s{true, true, false, false};
        ApplyServerFlags(flags, s);
        // The four flags are joined as digits in text, video, voice, media order to match the
        // layout of the switches column.
        const QString result = QString::number(s.textBarred) + QString::number(s.videoBarred) +
                               QString::number(s.voiceBarred) + QString::number(s.mediaBarred);
        QCOMPARE(result, switches);
    }
};

QTEST_GUILESS_MAIN(TestUserRights)
#include "tst_userrights.moc"
