#include "RoomBot.h"
#include "RoomBotList.h"

#include <QTest>

class RoomBotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesTheList_data();
    void parsesTheList();
};

void RoomBotsTest::parsesTheList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("members"); // name/password/category/room
    QTest::addColumn<int>("errorLine");       // 0: no error

    QTest::newRow("two members, comment and blank lines")
        << "# demo members\nbob\tpw 1\tMusic\tJazz Lounge\n\n  \ncarol\tx\tGames\tBoard Games\n"
        << QStringList{"bob/pw 1/Music/Jazz Lounge", "carol/x/Games/Board Games"} << 0;
    QTest::newRow("CR LF lines, blanks around fields kept out of names")
        << "bob \t pw\t Music \t Jazz Lounge \r\n"
        << QStringList{"bob/ pw/Music/Jazz Lounge"} << 0;
    QTest::newRow("a missing field") << "bob\tpw\tMusic\tJazz\ncarol\tpw\tGames\n" << QStringList{} << 2;
    QTest::newRow("an empty field") << "bob\tpw\t\tJazz\n" << QStringList{} << 1;
    QTest::newRow("a field too many") << "bob\tpw\tMusic\tJazz\textra\n" << QStringList{} << 1;
    QTest::newRow("blanks instead of tabs") << "bob pw Music Jazz\n" << QStringList{} << 1;
}

void RoomBotsTest::parsesTheList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, members);
    QFETCH(int, errorLine);

    const RoomBotList list = RoomBotList::Parse(text);
    QStringList parsed;
    for (const RoomBotAccount &a : list.Accounts)
        parsed << a.Name + u'/' + a.Password + u'/' + a.Category + u'/' + a.Room;
    QCOMPARE(parsed, members);
    if (errorLine == 0)
        QVERIFY2(list.Error.isEmpty(), qPrintable(list.Error));
    else
        QVERIFY2(list.Error.startsWith(QStringLiteral("line %1:").arg(errorLine)), qPrintable(list.Error));
}

QTEST_GUILESS_MAIN(RoomBotsTest)
#include "tst_roombots.moc"
