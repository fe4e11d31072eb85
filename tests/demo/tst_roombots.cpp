/*
 * Integration tests that run RoomBot members against a real server process. Before each test, init
 * starts a fresh ServerProcess with three accounts and a Music/Jazz directory that includes a
 * locked room. The bots then run with shortened timing, and a TestClient logged in as alice joins
 * the room to watch them. The tests cover parsing the tab-separated bot list, two bots joining and
 * talking, a refused bot giving up for good, a bot rejoining after a server restart, and a webcam
 * bot whose JPEG frames alice receives over a BlobClient video link.
 */
#include "BlobClient.h"
#include "RoomBot.h"
#include "RoomBotList.h"
#include "RoomBotWebcam.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QSignalSpy>
#include <QTest>

#include <turbojpeg.h>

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
    // Already queued ChatOnLine messages are dropped first, so only the answer to this request is
    // counted.
    client.TakeAll(u"ChatOnLine");
    client.Send(u"GetChatUsers", {room});
    // If Sync fails, the empty list makes the caller's comparison fail instead of hanging.
    if (!client.Sync())
        return {};
    QStringList names;
    // Each ChatOnLine carries a member name in field 1 and a room in field 2; only lines for the
    // asked room count, and sorting keeps the comparison independent of arrival order.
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
    void aWebcamMemberPublishesATestPattern();

private:
    std::unique_ptr<RoomBot> Bot(const QString &name, const QString &password, const QString &room = kRoom,
                                 bool webcam = false)
    {
        // The bot connects to the text port of this test's own server on the local host, with the
        // webcam choice carried in its account.
        return std::make_unique<RoomBot>(RoomBotAccount{name, password, kCategory, room, webcam},
                                         QStringLiteral("127.0.0.1"), m_server->TextPort(), QuickTiming());
    }
    // A member of the service who joins the room as a client does and watches it.
    std::unique_ptr<TestClient> Watcher()
    {
        auto client = std::make_unique<TestClient>(m_server->TextPort());
        // Returns nullptr when login or joining fails, so every caller checks the result with
        // QVERIFY.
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
    // init runs before every test, so each test gets a new server and the previous one is
    // destroyed when the pointer is replaced.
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
        // On failure the message shows the command and the admin tool's error output.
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
    // The password keeps its blanks as written, while the name, category and room are trimmed.
    QTest::newRow("CR LF lines, blanks around fields kept out of names")
        << "bob \t pw\t Music \t Jazz Lounge \r\n"
        << QStringList{"bob/ pw/Music/Jazz Lounge"} << 0;
    QTest::newRow("a missing field") << "bob\tpw\tMusic\tJazz\ncarol\tpw\tGames\n" << QStringList{} << 2;
    QTest::newRow("an empty field") << "bob\tpw\t\tJazz\n" << QStringList{} << 1;
    // An optional fifth field "webcam" sets Webcam; any other fifth field, such as "extra", is an
    // error on that line.
    QTest::newRow("a member with a webcam") << "bob\tpw\tMusic\tJazz\twebcam\ncarol\tx\tGames\tChess\n"
                                            << QStringList{"bob/pw/Music/Jazz/webcam", "carol/x/Games/Chess"} << 0;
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
        parsed << a.Name + u'/' + a.Password + u'/' + a.Category + u'/' + a.Room + (a.Webcam ? "/webcam" : "");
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
    // Both bots must be in the room before alice joins, so the member list below is complete.
    QTRY_VERIFY(bob->InRoom() && carol->InRoom());

    std::unique_ptr<TestClient> alice = Watcher();
    QVERIFY(alice);
    // alice is counted too, because Watcher joined her to the same room.
    QCOMPARE(PresentMembers(*alice, kRoom), (QStringList{"alice", "bob", "carol"}));

    // Each member's lines reach the room as the room window composes them.
    QSet<QString> heardFrom;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const WireMessage &m : alice->TakeAll(u"ChatMsg")) {
                // Messages from anyone but bob are checked against carol's spy; a message counts
                // only when field 3 equals MessageHtml of the sender and some line that bot
                // emitted through Said.
                const QSignalSpy &said = m.Field(2) == u"bob" ? bobSaid : carolSaid;
                bool known = false;
                for (const QList<QVariant> &line : said)
                    known = known || m.Field(3) == RoomBot::MessageHtml(m.Field(2), line.at(0).toString());
                if (m.Field(1) == kRoom && known)
                    heardFrom << m.Field(2);
            }
            // The check is retried for up to 10 seconds until both bots have been heard in kRoom.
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
    // The bot must emit GaveUp exactly once, with a reason that starts with the row's text.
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

    // After the restart the bot must log in and join again by itself, so Joined fires a second
    // time within 10 seconds.
    QVERIFY(m_server->Restart());
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, 10000);
    std::unique_ptr<TestClient> alice = Watcher();
    QVERIFY(alice);
    // bob appears once in the fresh server's room, next to alice.
    QCOMPARE(PresentMembers(*alice, kRoom), (QStringList{"alice", "bob"}));
}

void RoomBotsTest::aWebcamMemberPublishesATestPattern()
{
    std::unique_ptr<TestClient> alice = Watcher();
    QVERIFY(alice);
    RoomBot::Timing timing = QuickTiming();
    // Frames every 50 ms let several distinct frames arrive quickly.
    timing.WebcamFrameMs = 50;
    RoomBot bob(RoomBotAccount{"bob", "bob-pw1", kCategory, kRoom, true}, QStringLiteral("127.0.0.1"),
                m_server->TextPort(), timing);
    bob.Start();

    // The room learns that bob publishes; alice watches him over her own video link.
    const std::optional<WireMessage> mark = alice->Next(u"VCapON");
    QVERIFY2(mark, qPrintable(m_server->Log()));
    QCOMPARE(mark->Field(1), QStringLiteral("bob"));
    QCOMPARE(mark->Field(2), kRoom);
    BlobClient video;
    QVERIFY(video.Connect(m_server->VideoPort(), QStringLiteral("127.0.0.1")));
    // The video link registers alice in kRoom before she asks for bob's video.
    video.Name(u"SetRoom", {kRoom, QStringLiteral("alice")});
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The request is sent again on each try, each time waiting up to 100 ms for a blob to
            // arrive on the video link.
            alice->Send(u"VCapFrom", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("3")});
            return QTest::qWaitFor([&] { return !video.Blobs.isEmpty(); }, 100);
        }(),
        10000);

    // A frame is a 160 x 120 JPEG picture and bob's name as its trailer.
    const QByteArray frame = video.Blobs.first();
    QVERIFY(frame.endsWith(RoomBotWebcam::Trailer(QStringLiteral("bob"))));
    // The trailer is the name padded with blanks to 16 bytes, so chopped(16) leaves only the JPEG
    // data.
    QCOMPARE(RoomBotWebcam::Trailer(QStringLiteral("bob")), QByteArray("bob") + QByteArray(13, ' '));
    const QByteArray picture = frame.chopped(16);
    // The unique_ptr with tjDestroy frees the decoder on every exit, including a failed QCOMPARE.
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    // Only the JPEG header is read to get the size; 0 means it parsed.
    QCOMPARE(tjDecompressHeader3(decoder.get(), reinterpret_cast<const unsigned char *>(picture.constData()),
                                 static_cast<unsigned long>(picture.size()), &width, &height, &subsampling,
                                 &colourspace),
             0);
    QCOMPARE(QSize(width, height), QSize(160, 120));
    QVERIFY(bob.Publishing());

    // The pattern moves: the next frames differ from the first.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            alice->Send(u"VCapFrom", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("3")});
            // Any received blob that differs from the first frame shows the pattern moves.
            return std::any_of(video.Blobs.cbegin(), video.Blobs.cend(), [&](const QByteArray &b) { return b != frame; });
        }(),
        10000);
}

QTEST_GUILESS_MAIN(RoomBotsTest)
#include "tst_roombots.moc"
