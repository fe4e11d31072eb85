/*
 * Data-driven Qt tests for the room directory rules. Each _data slot builds a table of named rows,
 * and the slot after it fetches one row at a time and compares a single DirectoryRules function's
 * result with the expected column. The rules cover which child a server sub-category falls under,
 * the shape of the fixed category tree, visibility by user level, password prompts, rating images,
 * room colours and the join request sent from the list. User levels are passed as strings
 * throughout. The tests share no state.
 */
#include "DirectoryRules.h"

#include <QTest>

using namespace DirectoryRules;

class TestRoomDirectoryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A server's sub-category lands on the first child whose text it contains; the test
    // is case-sensitive and in the children's order.
    void subCategoryChild_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<int>("child");
        QTest::newRow("equal text") << "Africa" << "Ghana" << 3;
        QTest::newRow("longer name") << "Africa" << "Ghana Accra Lounge" << 3;
        // Child 12 is reached here even though the name holds more text than the child's own, so
        // the match is containment, not equality.
        QTest::newRow("Other inside a longer name") << "Africa" << "Other African Rooms" << 12;
        // Expecting 2 rather than a later child shows the search stops at the first child whose
        // text the name contains.
        QTest::newRow("an earlier child wins") << "Art & Entertainment" << "Other Music" << 2;
        QTest::newRow("no child's text") << "Africa" << "Antarctica" << -1;
        QTest::newRow("letter case counts") << "Africa" << "other rooms" << -1;
        QTest::newRow("a category without children") << "Favorites" << "Favorites" << -1;
    }
    void subCategoryChild()
    {
        QFETCH(QString, category);
        QFETCH(QString, serverName);
        QFETCH(int, child);
        // The list stays empty when no top-level text equals the row's category, as for Favorites,
        // so SubCategoryChild must then return -1.
        QStringList children;
        for (const CategoryNode &node : CategoryTree())
            if (node.text == category)
                children = node.children;
        // -1 stands for "no child matched".
        QCOMPARE(SubCategoryChild(children, serverName), child);
    }

    // The fixed tree: "Favorites" first and alone, every other category with children,
    // and no top-level text twice (matching by text would find only the first).
    void categoryTreeShape()
    {
        const QList<CategoryNode> &tree = CategoryTree();
        // Favorites must sit at index 0 with no children, since the loop below starts after it.
        QCOMPARE(tree.first().text, FavoritesText());
        QVERIFY(tree.first().children.isEmpty());
        QSet<QString> seen;
        // Starting at 1 leaves Favorites out of both the children check and the duplicate check.
        for (qsizetype i = 1; i < tree.size(); ++i) {
            // The QVERIFY2 message carries the category text, so a failure names the offending
            // category.
            QVERIFY2(!tree.at(i).children.isEmpty(), qPrintable(tree.at(i).text));
            QVERIFY2(!seen.contains(tree.at(i).text), qPrintable(tree.at(i).text));
            seen.insert(tree.at(i).text);
        }
    }

    void visibilityByLevel_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("result");
        // Sub-categories: staff and private ones need level 2.
        QTest::newRow("staff sub-category, level 1") << "keep" << "Staff Help" << "1" << false;
        QTest::newRow("staff sub-category, level 2") << "keep" << "Staff Help" << "2" << true;
        // Lower-case "private" blocks level 0 just as "Staff Help" blocks level 1, so the word
        // counts in either letter case here.
        QTest::newRow("private in small letters, level 0") << "keep" << "my private rooms" << "0" << false;
        QTest::newRow("private sub-category, level 4") << "keep" << "Private Rooms" << "4" << true;
        QTest::newRow("plain sub-category, level 0") << "keep" << "Ghana" << "0" << true;
        // An empty level denies even where level 2 would allow, so a missing level acts like a low
        // one.
        QTest::newRow("no level yet") << "keep" << "Staff Help" << "" << false;
        // The public private category goes below level 3.
        QTest::newRow("public private, level 1") << "remove" << "Public private Rooms" << "1" << true;
        QTest::newRow("public private, level 2") << "remove" << "Public private Rooms" << "2" << true;
        // Removal is "below 3": levels 1 and 2 remove, 3 keeps.
        QTest::newRow("public private, level 3") << "remove" << "Public private Rooms" << "3" << false;
        QTest::newRow("other category, level 0") << "remove" << "Music" << "0" << false;
        // Only the "Public private" category is removed; "private" alone leaves the category in
        // place.
        QTest::newRow("private alone is not enough") << "remove" << "Private Rooms" << "0" << false;
        // Staff rooms are listed from level 2.
        QTest::newRow("staff room, level 1") << "list" << "Staff Lounge" << "1" << false;
        // "Bigstaffroom" at level 0 is hidden, so "staff" inside a word still counts as a staff
        // room.
        QTest::newRow("staff inside a word, level 0") << "list" << "Bigstaffroom" << "0" << false;
        QTest::newRow("staff room, level 2") << "list" << "Staff Lounge" << "2" << true;
        QTest::newRow("private room is listed") << "list" << "Private Corner" << "0" << true;
        // The Invisible box from level 3.
        QTest::newRow("invisible, level 2") << "invisible" << "" << "2" << false;
        QTest::newRow("invisible, level 3") << "invisible" << "" << "3" << true;
    }
    void visibilityByLevel()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, level);
        QFETCH(bool, result);
        // The rule column chooses the function; any other value falls through to OffersInvisible,
        // which ignores the text column.
        if (rule == u"keep")
            QCOMPARE(KeepsSubCategory(text, level), result);
        else if (rule == u"remove")
            QCOMPARE(RemovesCategory(text, level), result);
        else if (rule == u"list")
            QCOMPARE(ListsRoom(text, level), result);
        else
            QCOMPARE(OffersInvisible(level), result);
    }

    void asksPassword_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("asks");
        // A locked room ("1") asks for a password at levels 0 to 2 and not from 3; addRow builds
        // each row name from the level.
        for (const char *level : {"0", "1", "2"})
            QTest::addRow("locked, level %s", level) << "1" << level << true;
        for (const char *level : {"3", "4"})
            QTest::addRow("locked, level %s", level) << "1" << level << false;
        QTest::newRow("open room") << "0" << "0" << false;
        // An empty lock field never asks.
        QTest::newRow("no lock field") << "" << "0" << false;
    }
    void asksPassword()
    {
        QFETCH(QString, lock);
        QFETCH(QString, level);
        QFETCH(bool, asks);
        QCOMPARE(AsksPassword(lock, level), asks);
    }

    void ratingImage_data()
    {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<int>("image");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("G") << "G" << 0;
        QTest::newRow("R") << "R" << 1;
        QTest::newRow("X") << "X" << 2;
        // The comparison is case-sensitive: "g" is not "G", and, like "PG", gets image 2 along
        // with "X".
        QTest::newRow("small g is another rating") << "g" << 2;
        QTest::newRow("PG") << "PG" << 2;
    }
    void ratingImage()
    {
        QFETCH(QString, rating);
        QFETCH(int, image);
        QCOMPARE(RatingImage(rating), image);
    }

    void roomColour_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QColor>("colour");
        // The value is a decimal integer with red in the lowest byte: 255 is 0x0000FF, giving red,
        // and 16711680 is 0xFF0000, giving blue.
        QTest::newRow("red in the lowest byte") << "255" << true << QColor(255, 0, 0);
        QTest::newRow("blue in the third") << "16711680" << true << QColor(0, 0, 255);
        QTest::newRow("black") << "0" << true << QColor(0, 0, 0);
        QTest::newRow("not a number") << "red" << false << QColor();
        QTest::newRow("empty") << "" << false << QColor();
        // A negative value gives no colour at all rather than a clamped one.
        QTest::newRow("a system colour") << "-16777208" << false << QColor();
    }
    void roomColour()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QFETCH(QColor, colour);
        // An empty optional marks an invalid value, so the colour is compared only when one is
        // expected.
        const std::optional<QColor> result = RoomColour(value);
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(*result, colour);
    }

    void listJoin_data()
    {
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<bool>("invisible");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("sub-category, level 0")
            << false << false << "0" << "JoinCatRoom" << QStringList{"alice", "17", "Lobby", "", "0", ""};
        QTest::newRow("favourites send 0")
            << true << false << "1" << "JoinCatRoomF" << QStringList{"alice", "0", "Lobby", "", "0", ""};
        QTest::newRow("invisible, level 3")
            << false << true << "3" << "JoinCatRoom" << QStringList{"alice", "17", "Lobby", "", "Inv", ""};
        // Only this row, invisible at level 4, fills the sixth field; the level 3 invisible row
        // leaves it empty.
        QTest::newRow("high level from 4") << true << true << "4" << "JoinCatRoomF"
                                           << QStringList{"alice", "0", "Lobby", "", "Inv", "High Level User Join"};
    }
    void listJoin()
    {
        QFETCH(bool, favourites);
        QFETCH(bool, invisible);
        QFETCH(QString, level);
        QFETCH(QString, command);
        QFETCH(QStringList, fields);
        // Every row joins as "alice" to room 17, "Lobby", so only the flags and level vary.
        const JoinRequest join = ListJoin(QStringLiteral("alice"), favourites, 17, QStringLiteral("Lobby"), invisible, level);
        QCOMPARE(join.command, command);
        QCOMPARE(join.fields, fields);
    }
};

// Only rule functions are tested, so a GUI-less main suffices.
QTEST_GUILESS_MAIN(TestRoomDirectoryRules)
#include "tst_roomdirectoryrules.moc"
