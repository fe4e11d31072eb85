#include "RoomBot.h"
#include "RoomBotList.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kCategory = QStringLiteral("Music");
const QString kRoom = QStringLiteral("Jazz Corner");

// Short pauses, so that a test sees several lines and a retry in a few seconds.
RoomBot::Timing QuickTiming()
{
    RoomBot::Timing timing;
    timing.FirstLineMs = 50;
    timing.MinGapMs = 100;
    timing.MaxGapMs = 200;
    timing.RetryMs = 300;
    return timing;
}

// The names of the members a GetChatUsers answer lists.
QStringList PresentMembers(TestClient &client, const QString &room)
{
    client.TakeAll(u"ChatOnLine");
    client.Send(u"GetChatUsers", {room});
    if (!client.Sync())
        return {};
    QStringList names;
    for (const WireMessage &m : client.TakeAll(u"ChatOnLine"))
        if (m.Field(2) == room)
            names << m.Field(1);
    names.sort();
    return names;
}

} // namespace

class RoomBotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void parsesTheList_data();
    void parsesTheList();
    void membersSitInTheRoomAndTalk();
    void aRefusedMemberStopsForGood_data();
    void aRefusedMemberStopsForGood();
    void aMemberComesBackAfterTheServerRestarts();

private:
    std::unique_ptr<RoomBot> Bot(const QString &name, const QString &password, const QString &room = kRoom)
    {
        return std::make_unique<RoomBot>(RoomBotAccount{name, password, kCategory, room},
                                         QStringLiteral("127.0.0.1"), m_server->TextPort(), QuickTiming());
    }
    // A member of the service who joins the room as a client does and watches it.
    std::unique_ptr<TestClient> Watcher()
    {
        auto client = std::make_unique<TestClient>(m_server->TextPort());
        const std::optional<WireMessage> login = client->LogIn(QStringLiteral("alice"), QStringLiteral("alice-pw1"));
        if (!login || login->Field(1) != u"OK")
            return nullptr;
        client->Send(u"JoinRoom", {QStringLiteral("alice"), kCategory, kRoom, {}, QStringLiteral("0"), {}});
        if (!client->Next(u"RJoinRoom"))
            return nullptr;
        return client;
    }

    std::unique_ptr<ServerProcess> m_server;
};

void RoomBotsTest::init()
{
    m_server = std::make_unique<ServerProcess>();
    for (const char *name : {"alice", "bob", "carol"})
        QVERIFY(m_server->AddAccount(QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral("-pw1")));
    const QList<QStringList> directory{
        {"category", "add", kCategory},
        {"subcategory", "add", kCategory, "Jazz"},
        {"room", "add", kRoom, "--subcategory", "Jazz"},
        {"room", "add", "Secret Garden", "--subcategory", "Jazz", "--lock", "sesame"},
    };
    for (const QStringList &command : directory) {
        const ServerProcess::Result result = m_server->Admin(command);
        QVERIFY2(result.ExitCode == 0, qPrintable(command.join(u' ') + u'\n' + result.Err));
    }
    QVERIFY(m_server->Start());
}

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

void RoomBotsTest::membersSitInTheRoomAndTalk()
{
    std::unique_ptr<RoomBot> bob = Bot(QStringLiteral("bob"), QStringLiteral("bob-pw1"));
    std::unique_ptr<RoomBot> carol = Bot(QStringLiteral("carol"), QStringLiteral("carol-pw1"));
    QSignalSpy bobSaid(bob.get(), &RoomBot::Said);
    QSignalSpy carolSaid(carol.get(), &RoomBot::Said);
    bob->Start();
    carol->Start();
    QTRY_VERIFY(bob->InRoom() && carol->InRoom());

    std::unique_ptr<TestClient> alice = Watcher();
    QVERIFY(alice);
    QCOMPARE(PresentMembers(*alice, kRoom), (QStringList{"alice", "bob", "carol"}));

    // Each member's lines reach the room as the room window composes them.
    QSet<QString> heardFrom;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const WireMessage &m : alice->TakeAll(u"ChatMsg")) {
                const QSignalSpy &said = m.Field(2) == u"bob" ? bobSaid : carolSaid;
                bool known = false;
                for (const QList<QVariant> &line : said)
                    known = known || m.Field(3) == RoomBot::MessageHtml(m.Field(2), line.at(0).toString());
                if (m.Field(1) == kRoom && known)
                    heardFrom << m.Field(2);
            }
            return heardFrom.size() == 2;
        }(),
        10000);
}

void RoomBotsTest::aRefusedMemberStopsForGood_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("reason");

    QTest::newRow("wrong password") << "wrong-pw" << kRoom << "login refused";
    QTest::newRow("no such room") << "bob-pw1" << "Nowhere" << "joining Nowhere refused";
    QTest::newRow("locked room") << "bob-pw1" << "Secret Garden" << "joining Secret Garden refused";
}

void RoomBotsTest::aRefusedMemberStopsForGood()
{
    QFETCH(QString, password);
    QFETCH(QString, room);
    QFETCH(QString, reason);

    std::unique_ptr<RoomBot> bob = Bot(QStringLiteral("bob"), password, room);
    QSignalSpy gaveUp(bob.get(), &RoomBot::GaveUp);
    bob->Start();
    QTRY_COMPARE(gaveUp.count(), 1);
    QVERIFY2(gaveUp.at(0).at(0).toString().startsWith(reason), qPrintable(gaveUp.at(0).at(0).toString()));
    // A bot that tried again would be refused again after its pause.
    QTest::qWait(4 * QuickTiming().RetryMs);
    QCOMPARE(gaveUp.count(), 1);
    QVERIFY(!bob->InRoom());
}

void RoomBotsTest::aMemberComesBackAfterTheServerRestarts()
{
    std::unique_ptr<RoomBot> bob = Bot(QStringLiteral("bob"), QStringLiteral("bob-pw1"));
    QSignalSpy joined(bob.get(), &RoomBot::Joined);
    bob->Start();
    QTRY_COMPARE(joined.count(), 1);

    QVERIFY(m_server->Restart());
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, 10000);
    std::unique_ptr<TestClient> alice = Watcher();
    QVERIFY(alice);
    QCOMPARE(PresentMembers(*alice, kRoom), (QStringList{"alice", "bob"}));
}

QTEST_GUILESS_MAIN(RoomBotsTest)
#include "tst_roombots.moc"
