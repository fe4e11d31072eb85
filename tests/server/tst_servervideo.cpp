#include "BlobClient.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("secret1");
const QString kCategory = QStringLiteral("Chad");

// A member logged in from an address of its own, with the video links it opens from
// the same address.
struct Member
{
    std::unique_ptr<TestClient> Text;
    QString Address;
    QString Name() const { return Text->View.OwnName; }
};

// A webcam frame as the client sends it: the picture, then the sender's name padded
// with blanks to 16 bytes.
QByteArray Frame(const QByteArray &picture, const QString &name)
{
    return picture + name.toUtf8().leftJustified(16, ' ');
}

// One server with its members and rooms; the tests that need other settings make their
// own.
class VideoServer
{
public:
    explicit VideoServer(double watchSeconds, const QString &restrictions = QStringLiteral("0000"))
    {
        m_server.SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
        m_server.SetSetting(QStringLiteral("video/watch_seconds"), watchSeconds);
        m_server.SetSetting(QStringLiteral("client/restrictions"), restrictions);
    }

    bool Start()
    {
        return m_server.Admin({"category", "add", "Africa"}).ExitCode == 0 &&
               m_server.Admin({"subcategory", "add", "Africa", kCategory}).ExitCode == 0 && m_server.Start();
    }

    ServerProcess &Process() { return m_server; }

    // level 1 (Plus) may watch three webcams at once, level 0 (Basic) one.
    Member NewMember(const QString &base, int level = 0)
    {
        Member member;
        const int n = ++m_round;
        member.Address = QStringLiteral("127.0.%1.%2").arg(n / 250).arg(n % 250 + 2);
        const QStringList names = m_server.ImportAccounts({base}, QString::number(n), kPassword);
        if (names.isEmpty() ||
            (level > 0 && m_server.Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0))
            return member;
        member.Text = std::make_unique<TestClient>(m_server.TextPort());
        member.Text->LocalAddress = member.Address;
        if (!member.Text->LogInWithList(names.first(), kPassword))
            member.Text.reset();
        return member;
    }

    QString NewRoom()
    {
        const QString room = QStringLiteral("Cams %1").arg(++m_round);
        return m_server.Admin({"room", "add", room, "--subcategory", kCategory}).ExitCode == 0 ? room : QString();
    }

    bool Join(Member &member, const QString &room)
    {
        TestClient &client = *member.Text;
        const bool joined = QTest::qWaitFor([&] {
            client.Send(u"JoinRoom", {client.View.OwnName, kCategory, room, QString(), QStringLiteral("0"), QString()});
            return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
        });
        client.Clear();
        return joined;
    }

    // A video link from the member's address whose first blob is that message, bound.
    std::unique_ptr<BlobClient> Link(const Member &member, QStringView command, const QStringList &fields,
                                     int receiveBuffer = 0)
    {
        auto link = std::make_unique<BlobClient>();
        if (!link->Connect(m_server.VideoPort(), member.Address, receiveBuffer))
            return nullptr;
        link->Name(command, fields);
        return m_server.WaitForLog(QStringLiteral("%1 bound").arg(PeerText(*link))) ? std::move(link) : nullptr;
    }
    std::unique_ptr<BlobClient> RoomLink(const Member &member, const QString &room, int receiveBuffer = 0)
    {
        return Link(member, u"SetRoom", {room, member.Name()}, receiveBuffer);
    }

    static QString PeerText(const BlobClient &link)
    {
        return QStringLiteral("peer=%1:%2").arg(link.Socket.localAddress().toString()).arg(link.Socket.localPort());
    }

    // Sends the blob and closes the link, and waits until the server has seen it close:
    // the blob has then been handled, relayed or not.
    bool SendLast(BlobClient &link, const QByteArray &blob)
    {
        const QString peer = PeerText(link);
        link.Send(blob);
        link.Socket.disconnectFromHost();
        return m_server.WaitForLog(peer + QStringLiteral(" disconnected"), 10000);
    }

    // The member publishes in the room; every member listed sees the mark.
    bool Publish(Member &publisher, const QString &room, const QList<Member *> &seeing)
    {
        publisher.Text->Send(u"VCapON", {publisher.Name(), room, kCategory});
        return std::all_of(seeing.cbegin(), seeing.cend(), [&](Member *member) {
            const std::optional<WireMessage> mark = member->Text->Next(u"VCapON");
            return mark && mark->Field(1) == publisher.Name() && mark->Field(2) == room;
        });
    }

    // The viewer asks to watch the publisher, and the server has handled it.
    static bool Watch(Member &viewer, const Member &publisher)
    {
        viewer.Text->Send(u"VCapFrom", {viewer.Name(), publisher.Name(), QStringLiteral("3")});
        return viewer.Text->Sync();
    }

private:
    ServerProcess m_server;
    int m_round = 0;
};

} // namespace

class TestServerVideo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bindingRefusals_data();
    void bindingRefusals();
    void roomFramesGoToWatchersOnly();
    void watchLapsesUnlessRenewed();
    void watchRepeatsAreNotCountedAsRequests();
    void conversationFramesGoToThePeer();
    void barredVideoIsNotPublished();
    void slowViewerGetsTheNewestFrame();

private:
    std::unique_ptr<VideoServer> m_server; // watches last a minute: nothing lapses by accident
};

void TestServerVideo::initTestCase()
{
    m_server = std::make_unique<VideoServer>(60);
    QVERIFY(m_server->Start());
}

void TestServerVideo::bindingRefusals_data()
{
    QTest::addColumn<QString>("first");      // the first blob: "room", "conversation", or raw text
    QTest::addColumn<QString>("named");      // who the first blob names as own: "self", "other", "unknown peer"
    QTest::addColumn<bool>("fromElsewhere"); // the link comes from another address than the login
    QTest::addColumn<bool>("inRoom");
    QTest::addColumn<bool>("bound");

    QTest::newRow("room, in it, same address") << "room" << "self" << false << true << true;
    QTest::newRow("room, not in it") << "room" << "self" << false << false << false;
    QTest::newRow("room, from another address") << "room" << "self" << true << true << false;
    QTest::newRow("room, in the name of another in it") << "room" << "other" << false << true << false;
    QTest::newRow("conversation, same address") << "conversation" << "self" << false << false << true;
    QTest::newRow("conversation, from another address") << "conversation" << "self" << true << false << false;
    QTest::newRow("conversation in another's name") << "conversation" << "other" << false << false << false;
    QTest::newRow("conversation with nobody") << "conversation" << "unknown peer" << false << false << false;
    QTest::newRow("the voice port's conversation word") << "PrivateSound" << "self" << false << false << false;
    QTest::newRow("first blob names nothing") << "hello" << "self" << false << true << false;
}

void TestServerVideo::bindingRefusals()
{
    QFETCH(QString, first);
    QFETCH(QString, named);
    QFETCH(bool, fromElsewhere);
    QFETCH(bool, inRoom);
    QFETCH(bool, bound);

    VideoServer &server = *m_server;
    const QString room = server.NewRoom();
    Member member = server.NewMember("binder");
    Member other = server.NewMember("other");
    QVERIFY(member.Text && other.Text);
    if (inRoom)
        QVERIFY(server.Join(member, room) && server.Join(other, room));
    const QString address = fromElsewhere ? other.Address : member.Address;
    const QString own = named == u"other" ? other.Name() : member.Name();
    const QString peer = named == u"unknown peer" ? QStringLiteral("nobody") : named == u"other" ? member.Name()
                                                                                                 : other.Name();

    BlobClient link;
    QVERIFY(link.Connect(server.Process().VideoPort(), address));
    if (first == u"room")
        link.Name(u"SetRoom", {room, own});
    else if (first == u"conversation")
        link.Name(u"PrivateVideo", {own, peer});
    else if (first == u"PrivateSound")
        link.Name(u"PrivateSound", {own, peer});
    else
        link.Send(first.toUtf8());
    const QString peerText = VideoServer::PeerText(link) + u' ';
    QVERIFY(server.Process().WaitForLog(peerText + (bound ? "bound" : "refused")));
    if (!bound)
        QVERIFY(link.WaitClosed());
    QCOMPARE(link.Gone(), !bound);
}

void TestServerVideo::roomFramesGoToWatchersOnly()
{
    VideoServer &server = *m_server;
    const QString room = server.NewRoom();
    Member cam = server.NewMember("cam");       // publishes; watched by two
    Member other = server.NewMember("othercam"); // publishes; its frames are the markers
    Member watcher = server.NewMember("watcher", 1); // may watch both
    Member second = server.NewMember("second");
    Member idle = server.NewMember("idle"); // watches only the other publisher
    QVERIFY(cam.Text && other.Text && watcher.Text && second.Text && idle.Text);
    for (Member *member : {&cam, &other, &watcher, &second, &idle})
        QVERIFY(server.Join(*member, room));
    auto camLink = server.RoomLink(cam, room);
    auto otherLink = server.RoomLink(other, room);
    auto watcherLink = server.RoomLink(watcher, room);
    auto secondLink = server.RoomLink(second, room);
    auto idleLink = server.RoomLink(idle, room);
    QVERIFY(camLink && otherLink && watcherLink && secondLink && idleLink);

    // Publishing marks the member for everyone in the room, itself included; a member
    // coming later asks for the marks.
    QVERIFY(server.Publish(cam, room, {&cam, &other, &watcher, &second, &idle}));
    QVERIFY(server.Publish(other, room, {&cam, &other, &watcher, &second, &idle}));
    Member late = server.NewMember("late");
    QVERIFY(late.Text && server.Join(late, room));
    late.Text->Send(u"GetVideoUsers", {room, late.Name()});
    QVERIFY(late.Text->Sync());
    QStringList marked;
    for (const WireMessage &mark : late.Text->TakeAll(u"VCapON"))
        marked << mark.Field(1) + u'@' + mark.Field(2);
    QCOMPARE(marked, (QStringList{cam.Name() + u'@' + room, other.Name() + u'@' + room}));

    // Only the members who watch the publisher get its frames; a watch of oneself or
    // of a member who does not publish is refused.
    for (Member *viewer : {&watcher, &second})
        QVERIFY(VideoServer::Watch(*viewer, cam));
    for (Member *viewer : {&watcher, &idle, &cam})
        QVERIFY(VideoServer::Watch(*viewer, other));
    QVERIFY(VideoServer::Watch(cam, cam));
    QVERIFY(VideoServer::Watch(idle, late));
    QVERIFY(server.Process().WaitForLog(QStringLiteral("refused: VCapFrom \"%1\": nobody").arg(late.Name())));
    // A basic member watches one webcam at a time.
    QVERIFY(VideoServer::Watch(idle, cam));
    QVERIFY(server.Process().WaitForLog(QStringLiteral("refused: VCapFrom \"%1\": the member's rank").arg(cam.Name())));
    const QByteArray one = Frame("picture one", cam.Name());
    camLink->Send(one);
    QVERIFY(watcherLink->WaitFor(one) && secondLink->WaitFor(one));

    // A frame whose trailer names someone else is dropped and logged; the link stays.
    camLink->Send(Frame("forged", watcher.Name()));
    QVERIFY(server.Process().WaitForLog(QStringLiteral("dropped: a frame of %1 naming \"%2\"").arg(cam.Name(), watcher.Name())));
    const QByteArray two = Frame("picture two", cam.Name());
    camLink->Send(two);
    QVERIFY(watcherLink->WaitFor(two) && secondLink->WaitFor(two));

    // The other publisher's frame comes after all that on every link it goes to: a
    // member who does not watch cam has nothing else, and cam never had its own.
    const QByteArray marker = Frame("marker", other.Name());
    otherLink->Send(marker);
    for (BlobClient *link : {idleLink.get(), camLink.get(), watcherLink.get()})
        QVERIFY(link->WaitFor(marker));
    QCOMPARE(idleLink->Blobs, QList<QByteArray>{marker});
    QCOMPARE(camLink->Blobs, QList<QByteArray>{marker});
    QCOMPARE(watcherLink->Blobs, (QList<QByteArray>{one, two, marker}));
    QCOMPARE(secondLink->Blobs, (QList<QByteArray>{one, two}));
    QVERIFY(otherLink->Blobs.isEmpty());

    // VCapOFF takes the mark away, and the frames sent after it go nowhere.
    cam.Text->Send(u"VCapOFF", {cam.Name(), room, kCategory});
    const std::optional<WireMessage> off = watcher.Text->Next(u"VCapOFF");
    QVERIFY(off && off->Field(1) == cam.Name() && off->Field(2) == room);
    QVERIFY(server.SendLast(*camLink, Frame("after off", cam.Name())));
    const QByteArray marker2 = Frame("marker two", other.Name());
    otherLink->Send(marker2);
    QVERIFY(watcherLink->WaitFor(marker2));
    QCOMPARE(watcherLink->Blobs, (QList<QByteArray>{one, two, marker, marker2}));

    // A publisher that leaves the room stops publishing there.
    other.Text->Send(u"ExitRoom", {other.Name(), kCategory, room, "0"});
    const std::optional<WireMessage> gone = watcher.Text->Next(u"VCapOFF");
    QVERIFY(gone && gone->Field(1) == other.Name());
    QVERIFY(otherLink->WaitClosed());
}

void TestServerVideo::watchLapsesUnlessRenewed()
{
    // Watches of two seconds: the renewing viewer asks far more often than that.
    VideoServer server(2);
    QVERIFY(server.Start());
    const QString room = server.NewRoom();
    Member cam = server.NewMember("cam");
    Member renewing = server.NewMember("renewing");
    Member once = server.NewMember("once");
    QVERIFY(cam.Text && renewing.Text && once.Text);
    for (Member *member : {&cam, &renewing, &once})
        QVERIFY(server.Join(*member, room));
    auto camLink = server.RoomLink(cam, room);
    auto renewingLink = server.RoomLink(renewing, room);
    auto onceLink = server.RoomLink(once, room);
    QVERIFY(camLink && renewingLink && onceLink);
    QVERIFY(server.Publish(cam, room, {&renewing, &once}));
    QVERIFY(VideoServer::Watch(renewing, cam) && VideoServer::Watch(once, cam));

    // Frames flow while one viewer renews and the other does not, until the server
    // finds the other's watch lapsed.
    const QString lapsed = QStringLiteral("%1 no longer watches %2").arg(once.Name(), cam.Name());
    int n = 0;
    QVERIFY(QTest::qWaitFor([&] {
        renewing.Text->Send(u"VCapFrom", {renewing.Name(), cam.Name(), QStringLiteral("3")});
        const QByteArray frame = Frame("frame " + QByteArray::number(++n), cam.Name());
        camLink->Send(frame);
        renewingLink->WaitFor(frame, 200);
        return server.Process().Log().contains(lapsed);
    }, 20000));
    QVERIFY(!server.Process().Log().contains(QStringLiteral("%1 no longer watches").arg(renewing.Name())));
    const QByteArray after = Frame("after the lapse", cam.Name());
    camLink->Send(after);
    QVERIFY(renewingLink->WaitFor(after));

    // Asking again starts a new watch; what was sent in between never arrives.
    QVERIFY(VideoServer::Watch(once, cam));
    QByteArray again;
    QVERIFY(QTest::qWaitFor([&] {
        again = Frame("again " + QByteArray::number(++n), cam.Name());
        camLink->Send(again);
        return onceLink->WaitFor(again, 200);
    }, 10000));
    QVERIFY(!onceLink->Blobs.contains(after));
    QVERIFY(onceLink->Blobs.contains(Frame("frame 1", cam.Name())));
}

void TestServerVideo::watchRepeatsAreNotCountedAsRequests()
{
    // Ten seconds of a viewer window's repeats at once, 500 requests, each in a frame
    // of its own as the client sends them: more than the request budget's burst (200),
    // within the watch budget's.
    VideoServer &server = *m_server;
    const QString room = server.NewRoom();
    Member cam = server.NewMember("cam");
    Member viewer = server.NewMember("viewer");
    QVERIFY(cam.Text && viewer.Text);
    QVERIFY(server.Join(cam, room) && server.Join(viewer, room));
    auto camLink = server.RoomLink(cam, room);
    auto viewerLink = server.RoomLink(viewer, room);
    QVERIFY(camLink && viewerLink);
    QVERIFY(server.Publish(cam, room, {&viewer}));
    for (int i = 0; i < 500; ++i)
        viewer.Text->Send(u"VCapFrom", {viewer.Name(), cam.Name(), QStringLiteral("3")});
    QVERIFY(viewer.Text->Sync());
    const QByteArray frame = Frame("still watching", cam.Name());
    camLink->Send(frame);
    QVERIFY(viewerLink->WaitFor(frame));
    QVERIFY(viewer.Text->Connected());
}

void TestServerVideo::conversationFramesGoToThePeer()
{
    VideoServer &server = *m_server;
    Member cam = server.NewMember("pcam");
    Member peer = server.NewMember("ppeer");
    Member third = server.NewMember("pthird");
    QVERIFY(cam.Text && peer.Text && third.Text);
    auto peerLink = server.Link(peer, u"PrivateVideo", {peer.Name(), cam.Name()});
    auto thirdLink = server.Link(third, u"PrivateVideo", {third.Name(), cam.Name()});
    auto camToThird = server.Link(cam, u"PrivateVideo", {cam.Name(), third.Name()});
    QVERIFY(peerLink && thirdLink && camToThird);

    // Before PrivVCapON nothing is relayed.
    auto early = server.Link(cam, u"PrivateVideo", {cam.Name(), peer.Name()});
    QVERIFY(early);
    QVERIFY(server.SendLast(*early, Frame("too early", cam.Name())));

    auto camLink = server.Link(cam, u"PrivateVideo", {cam.Name(), peer.Name()});
    QVERIFY(camLink);
    cam.Text->Send(u"PrivVCapON", {cam.Name(), peer.Name()});
    const std::optional<WireMessage> on = peer.Text->Next(u"PrivVCapON");
    QVERIFY(on);
    QCOMPARE(on->Field(1), cam.Name());
    const QByteArray one = Frame("to the peer", cam.Name());
    camLink->Send(one);
    QVERIFY(peerLink->WaitFor(one));
    QCOMPARE(peerLink->Blobs, QList<QByteArray>{one});

    // The third member of the story gets frames only from the link for its own
    // conversation, once published to.
    cam.Text->Send(u"PrivVCapON", {cam.Name(), third.Name()});
    QVERIFY(third.Text->Next(u"PrivVCapON"));
    const QByteArray marker = Frame("to the third", cam.Name());
    camToThird->Send(marker);
    QVERIFY(thirdLink->WaitFor(marker));
    QCOMPARE(thirdLink->Blobs, QList<QByteArray>{marker});

    // PrivVCapOFF tells the peer; a publisher whose connection closes tells its peers.
    cam.Text->Send(u"PrivVCapOFF", {cam.Name(), peer.Name()});
    const std::optional<WireMessage> off = peer.Text->Next(u"PrivVCapOFF");
    QVERIFY(off && off->Field(1) == cam.Name());
    const QString camName = cam.Name();
    cam.Text.reset();
    const std::optional<WireMessage> dropped = third.Text->Next(u"PrivVCapOFF");
    QVERIFY(dropped && dropped->Field(1) == camName);
    QVERIFY(camToThird->WaitClosed());
}

void TestServerVideo::barredVideoIsNotPublished()
{
    // The site bars video ("0100"): nobody publishes, in rooms or in conversations.
    VideoServer server(60, QStringLiteral("0100"));
    QVERIFY(server.Start());
    const QString room = server.NewRoom();
    Member cam = server.NewMember("cam");
    Member viewer = server.NewMember("viewer");
    QVERIFY(cam.Text && viewer.Text);
    QVERIFY(server.Join(cam, room) && server.Join(viewer, room));
    auto camLink = server.RoomLink(cam, room);
    auto viewerLink = server.RoomLink(viewer, room);
    auto privateLink = server.Link(cam, u"PrivateVideo", {cam.Name(), viewer.Name()});
    auto viewerPrivate = server.Link(viewer, u"PrivateVideo", {viewer.Name(), cam.Name()});
    QVERIFY(camLink && viewerLink && privateLink && viewerPrivate);

    cam.Text->Send(u"VCapON", {cam.Name(), room, kCategory});
    cam.Text->Send(u"PrivVCapON", {cam.Name(), viewer.Name()});
    QVERIFY(cam.Text->Sync());
    QVERIFY(VideoServer::Watch(viewer, cam));
    viewer.Text->Send(u"GetVideoUsers", {room, viewer.Name()});
    QVERIFY(viewer.Text->Sync());
    QVERIFY(viewer.Text->TakeAll(u"VCapON").isEmpty());
    QVERIFY(viewer.Text->TakeAll(u"PrivVCapON").isEmpty());
    QVERIFY(server.Process().WaitForLog("refused: VCapON in room " + room + ", video barred"));

    // Frames sent anyway go nowhere.
    QVERIFY(server.SendLast(*camLink, Frame("barred", cam.Name())));
    QVERIFY(server.SendLast(*privateLink, Frame("barred too", cam.Name())));
    QVERIFY(viewerLink->Blobs.isEmpty() && viewerPrivate->Blobs.isEmpty());
}

void TestServerVideo::slowViewerGetsTheNewestFrame()
{
    VideoServer &server = *m_server;
    const QString room = server.NewRoom();
    Member cam = server.NewMember("cam");
    Member fast = server.NewMember("fast");
    Member slow = server.NewMember("slow");
    QVERIFY(cam.Text && fast.Text && slow.Text);
    for (Member *member : {&cam, &fast, &slow})
        QVERIFY(server.Join(*member, room));
    auto camLink = server.RoomLink(cam, room);
    auto fastLink = server.RoomLink(fast, room);
    auto slowLink = server.RoomLink(slow, room, 4096);
    QVERIFY(camLink && fastLink && slowLink);
    QVERIFY(server.Publish(cam, room, {&fast, &slow}));
    QVERIFY(VideoServer::Watch(fast, cam) && VideoServer::Watch(slow, cam));

    // 8 MB of frames of 8,000 bytes while the slow viewer takes nothing in; each is
    // waited for at the fast viewer, so that it keeps up whatever the system buffers.
    slowLink->Paused = true;
    constexpr int kFrames = 1000;
    const auto frame = [&](int n) {
        QByteArray picture(8000, char('a' + n % 26));
        picture.replace(0, 8, QByteArray::number(n).rightJustified(8, '0'));
        return Frame(picture, cam.Name());
    };
    for (int n = 0; n < kFrames; ++n) {
        camLink->Send(frame(n));
        QVERIFY(fastLink->WaitFor(frame(n)));
    }

    // The slow viewer reads again: it gets frames in order, far fewer than were sent,
    // and the newest of them last.
    slowLink->Paused = false;
    slowLink->Read();
    QVERIFY(slowLink->WaitFor(frame(kFrames - 1), 20000));
    QVERIFY(!slowLink->Gone());
    QList<int> numbers;
    for (const QByteArray &received : std::as_const(slowLink->Blobs))
        numbers << received.left(8).toInt();
    QVERIFY(std::is_sorted(numbers.cbegin(), numbers.cend()));
    QVERIFY(!numbers.isEmpty());
    QCOMPARE(numbers.last(), kFrames - 1);
    QVERIFY2(numbers.size() < kFrames / 2,
             qPrintable(QStringLiteral("the slow viewer got %1 of %2").arg(numbers.size()).arg(kFrames)));
}

QTEST_GUILESS_MAIN(TestServerVideo)
#include "tst_servervideo.moc"
